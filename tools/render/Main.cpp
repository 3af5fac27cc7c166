// tolvin-render: renders audio files through The Tolvin without a host.
#include "RenderJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The processor's parameter tree posts updates through the message manager.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    for (auto i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    TolvinRender::installInterruptCleanup();
    TolvinRender::Console console{ std::cout, std::cerr, ::isatty (STDERR_FILENO) != 0 };
    return TolvinRender::run (args, console);
}
