#include "DesktopScale.h"

#if JUCE_LINUX
namespace juce
{
// Added to the framework by a fix of the build's own (cmake/FrameworkFixes.cmake): the scale its
// standalone windows would take from the desktop's settings, read afresh.
double getDesktopScaleForPluginEditors();
}
#endif

namespace Tolvin
{
float editorDesktopScale ([[maybe_unused]] juce::AudioProcessor::WrapperType wrapper)
{
#if JUCE_LINUX
    if (wrapper != juce::AudioProcessor::wrapperType_Standalone)
    {
        // Read once a process: each read may ask the desktop's settings programs.
        static const auto scale = static_cast<float> (juce::getDesktopScaleForPluginEditors());
        return scale;
    }
#endif
    return 1.0f;
}
}
