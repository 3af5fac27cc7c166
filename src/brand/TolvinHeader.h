// The brand strip across the top of the faceplate: the maker's logo at the left, the product title
// centred on the whole width. Takes no mouse clicks; the faceplate puts its own button over the logo.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OrvaneBrandHeader final : public juce::Component
{
public:
    explicit OrvaneBrandHeader (const juce::String& title);
    ~OrvaneBrandHeader() override;

    void paint (juce::Graphics&) override;

    // The maker's logo, decoded from the embedded PNG on first use and shared by every header.
    // Invalid if the data does not decode; then no logo is drawn. Message thread.
    static const juce::Image& getCanonicalLogoImage();

    // Where the logo is drawn, in this component's coordinates; empty when there is no logo.
    juce::Rectangle<float> getLogoBounds() const;

private:
    const juce::Image& chosenLogo() const;

    juce::Image logo; // a header's own logo; the canonical one is drawn while this is invalid
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneBrandHeader)
};
