// tolvin-render's work: sets up the processor from the options, renders a file through it and
// saves or lists what was asked for. Message thread only (the processor's parameter tree needs it).
#pragma once

#include "RenderAudioFiles.h"
#include "RenderConsole.h"
#include "RenderOptions.h"

namespace TolvinRender
{
namespace ExitCode
{
    inline constexpr int ok = 0;
    inline constexpr int failed = 1; // a file or a setting could not be used
    inline constexpr int usage = 2;  // the command line itself is wrong
}

// Runs the whole tool on the arguments after the program name; returns the exit status.
int run (const juce::StringArray& args, Console& console);
}
