// The scale an editor applies itself when its host gives none, so that it opens at the size the
// rest of the desktop is drawn at.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tolvin
{
// The desktop's scale on Linux for a plug-in's editor in a host: the framework scales a standalone
// app's windows itself, and a plug-in's never. 1 elsewhere, where the framework's windows follow the
// screen's scale already; without a display; and for an editor no wrapper made (the tools', the
// tests'), which is drawn at its own size.
float editorDesktopScale (juce::AudioProcessor::WrapperType wrapper);
}
