// The scale an editor applies itself when its host gives none, so that it opens at the size the
// rest of the desktop is drawn at.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tolvin
{
// The desktop's scale on Linux for a plug-in's editor: the framework scales a standalone app's
// windows itself, and a plug-in's never. 1 elsewhere, where the framework's windows follow the
// screen's scale already, and without a display.
float editorDesktopScale (juce::AudioProcessor::WrapperType wrapper);
}
