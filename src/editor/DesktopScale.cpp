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
    // Read afresh for each editor, so that one opened after the desktop's scale changed follows it.
    if (wrapper != juce::AudioProcessor::wrapperType_Standalone &&
        wrapper != juce::AudioProcessor::wrapperType_Undefined)
        return static_cast<float> (juce::getDesktopScaleForPluginEditors());
#endif
    return 1.0f;
}
}
