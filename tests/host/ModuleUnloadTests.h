// The unload test runs a host that loads the VST3 module itself, in a child copy of this program that
// has never loaded the plug-in, so that the module's last reference goes with the host's.
#pragma once

namespace ModuleUnload
{
// In a child run (asked for on the command line): loads the built VST3 with the system's loader,
// opens its editor until its update check waits on a stalling proxy, deletes the instance, unloads
// the module, and does it all again; prints what it measured and ends. Does nothing in an ordinary
// run; `argv[0]` is how the program starts itself again.
void runChildIfAsked (int argc, char** argv);
}
