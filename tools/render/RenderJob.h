// tolvin-render's work: sets up the processor from the options, renders a file through it and
// saves or lists what was asked for. Message thread only (the processor's parameter tree needs it).
#pragma once

#include "RenderOptions.h"

#include <iosfwd>

namespace TolvinRender
{
namespace ExitCode
{
    inline constexpr int ok = 0;
    inline constexpr int failed = 1; // a file or a setting could not be used
    inline constexpr int usage = 2;  // the command line itself is wrong
}

// Where the tool talks to the user. Errors and warnings go to err, one line each.
struct Console
{
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false;       // only when err is a terminal
    double progressDelayMs = 1000.0; // short renders finish before a bar would help
};

// Runs the whole tool on the arguments after the program name; returns the exit status.
int run (const juce::StringArray& args, Console& console);

// Deletes an unfinished output file when the process is interrupted. Call once from main.
void installInterruptCleanup();
}
