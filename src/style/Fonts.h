// The editor's typefaces: the two embedded faces for all text, the platform's monospaced font for numbers.
#pragma once

#include "style/OrvaneTypography.h"

class Fonts final : public OrvaneTypography::TypefacePair
{
public:
    // The one instance, made on first call and kept until the plug-in is unloaded.
    static Fonts& get();

    // Needs no embedded face, so it works without get().
    static juce::Font monospace (float height);

private:
    Fonts();
};
