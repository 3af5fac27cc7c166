// The lifecycle test runs its scenario in a child copy of this program, so that how the process
// ends can be watched from outside.
#pragma once

namespace HostLifecycle
{
// In a child run (asked for on the command line): sends the process's HTTPS through the parent's
// loopback server and registers the scenario. Call before the framework starts and before any
// plug-in is loaded. Does nothing in an ordinary run.
void setUpChildIfAsked (int argc, char** argv);
}
