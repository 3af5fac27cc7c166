// tolvin-vst3-presets: writes the factory presets as VST3 preset files into the folder it is given
// (the build runs it; the install rules and the packages take the files from there).
#include "processor/Vst3Presets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr int kUsageError = 2;
}

int main (int argc, char* argv[])
{
    // The processor's parameter tree posts updates through the message manager.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    if (argc != 2)
    {
        std::cerr << "usage: tolvin-vst3-presets <folder>\n";
        return kUsageError;
    }

    const auto folder =
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (const auto written = Tolvin::Vst3Presets::writeAll (folder); written.failed())
    {
        std::cerr << "tolvin-vst3-presets: " << written.getErrorMessage() << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
