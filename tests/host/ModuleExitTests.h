// The exit test runs a host in a child copy of this program, which quits with the plug-in loaded,
// so that how fast the process ends, and with what status, can be watched from outside.
#pragma once

namespace ModuleExit
{
// In a child run (asked for on the command line): loads the built VST3, opens its editor until its
// update check waits on the parent's loopback proxy, then quits without unloading anything. Never
// returns then. Does nothing in an ordinary run; `argv[0]` is how the program starts itself again.
void runChildIfAsked (int argc, char** argv);
}
