// The maker's shared records: its company texts and addresses, a product's names and addresses,
// and what an about panel shows. Plain values; nothing here draws or does input or output.
#pragma once

#include <juce_core/juce_core.h>

namespace OrvaneProductInfo
{
// Fixed when the plug-in is loaded. The developer name and the three addresses are build
// settings (ORVANE_DEVELOPER_NAME, ORVANE_WEBSITE_BASE_URL, ORVANE_WEBSITE_DISPLAY,
// ORVANE_SUPPORT_EMAIL), so a rebrand needs no code change.
struct Company
{
    static const juce::String name;
    static const juce::String legalName;
    static const juce::String developerName;
    static const juce::String websiteBaseUrl; // "https://…/": every product address hangs below it
    static const juce::String websiteDisplay; // bare domain as shown to the user
    static const juce::String supportEmail;
};

struct Product
{
    juce::String slug; // lower case with hyphens, used in addresses
    juce::String displayName;
    juce::String tagline;
    juce::String pageUrl;         // empty: productPageUrl() builds it
    juce::String releaseNotesUrl; // empty: the update check builds it
    juce::String updateUrl;       // empty: the update check builds it

    // pageUrl if set (unchecked), otherwise siteAddress ({}, ".html").
    juce::String productPageUrl() const;

    // An address of this product on the company site: base address + folder + slug + suffix, joined
    // as they are. The base already ends in "/", so a folder is given as "name/".
    juce::String siteAddress (const juce::String& folder, const juce::String& suffix) const;

    bool operator== (const Product&) const = default;
};
}

namespace OrvaneAbout
{
struct Content
{
    OrvaneProductInfo::Product product;
    juce::String version; // without a leading "v"
    bool hasUpdate = false;
    juce::String latestVersion;  // without a leading "v"
    juce::String productPageUrl; // empty: product.productPageUrl()
    juce::String title;          // empty: the product's display name in capitals
    int copyrightYear = 0;
};
}
