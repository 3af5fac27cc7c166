/*
 * Builds the shared company strings from the build's UTF-8 macros and joins them with a product's
 * slug into web addresses. The strings are set up during static initialisation, so another file's
 * static initialiser must not count on them being filled yet.
 */
#include "brand/OrvaneProductInfo.h"

#if !defined(ORVANE_COMPANY_NAME) || !defined(ORVANE_LEGAL_NAME) || !defined(ORVANE_DEVELOPER_NAME) ||       \
    !defined(ORVANE_WEBSITE_BASE_URL) || !defined(ORVANE_WEBSITE_DISPLAY) || !defined(ORVANE_SUPPORT_EMAIL)
#error "The maker's names and addresses come from the build (cmake/BrandSettings.cmake)"
#endif

namespace OrvaneProductInfo
{
const juce::String Company::name{ juce::CharPointer_UTF8 (ORVANE_COMPANY_NAME) };
const juce::String Company::legalName{ juce::CharPointer_UTF8 (ORVANE_LEGAL_NAME) };
const juce::String Company::developerName{ juce::CharPointer_UTF8 (ORVANE_DEVELOPER_NAME) };
const juce::String Company::websiteBaseUrl{ juce::CharPointer_UTF8 (ORVANE_WEBSITE_BASE_URL) };
const juce::String Company::websiteDisplay{ juce::CharPointer_UTF8 (ORVANE_WEBSITE_DISPLAY) };
const juce::String Company::supportEmail{ juce::CharPointer_UTF8 (ORVANE_SUPPORT_EMAIL) };

juce::String Product::productPageUrl() const
{
    // With no page set, the slug "the-tolvin" gives the base address followed by
    // "the-tolvin.html".
    return pageUrl.isNotEmpty() ? pageUrl : siteAddress ({}, ".html");
}

juce::String Product::siteAddress (const juce::String& folder, const juce::String& suffix) const
{
    return Company::websiteBaseUrl + folder + slug + suffix;
}
}
