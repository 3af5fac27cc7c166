// The maker's and this product's records.
#include "brand/OrvaneProductInfo.h"
#include "brand/TolvinProductInfo.h"

#include <gtest/gtest.h>

namespace
{
using OrvaneProductInfo::Company;
using OrvaneProductInfo::Product;

// Checks the maker's constants and this product's record, from which the links are put together.
// productPageUrl returns pageUrl when that is filled and otherwise joins base address, slug and
// ".html" as plain text, so the form of the base address matters to each built link. The about
// content carries the same product record.
struct PageUrlCase
{
    const char* what;
    const char* slug;
    const char* pageUrl;
    juce::String expected;
};

TEST (ProductInfo, ProductPageUrlUsesPageUrlOrBuildsOneBelowTheBase)
{
    // The slug goes in untouched: "/odd/" after a base that ends in a slash gives a double slash.
    const PageUrlCase cases[] = {
        { "built from the slug", "the-tolvin", "", Company::websiteBaseUrl + "the-tolvin.html" },
        { "no slash added or removed", "/odd/", "", Company::websiteBaseUrl + "/odd/.html" },
        { "empty slug", "", "", Company::websiteBaseUrl + ".html" },
        { "page address wins", "the-tolvin", "https://elsewhere.example/p", "https://elsewhere.example/p" },
        { "page address is not checked", "the-tolvin", "not an address", "not an address" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Product p;
        p.slug = c.slug;
        p.pageUrl = c.pageUrl;
        EXPECT_EQ (p.productPageUrl(), c.expected);
    }
}

TEST (ProductInfo, BuildSettingsHaveTheFormsTheAddressesRelyOn)
{
    // configure rejects other base addresses; the rest must hold for the links to work
    EXPECT_TRUE (Company::websiteBaseUrl.startsWith ("https://"));
    // The slug is appended directly, so without this slash it would run into the host name.
    EXPECT_TRUE (Company::websiteBaseUrl.endsWith ("/"));
    EXPECT_FALSE (Company::websiteDisplay.contains ("://"));
    EXPECT_FALSE (Company::websiteDisplay.endsWith ("/"));
    EXPECT_TRUE (Company::supportEmail.containsChar ('@'));
    // The names are the build's settings, never text of the code's own.
    EXPECT_EQ (Company::name, juce::String::fromUTF8 (ORVANE_COMPANY_NAME));
    EXPECT_EQ (Company::legalName, juce::String::fromUTF8 (ORVANE_LEGAL_NAME));
    EXPECT_EQ (Company::developerName, juce::String::fromUTF8 (ORVANE_DEVELOPER_NAME));
}

TEST (ProductInfo, ProductIsThisProductsRecordAndTheSameEveryCall)
{
    const auto p = TolvinProductInfo::product();
    EXPECT_EQ (p.slug, "the-tolvin");
    EXPECT_EQ (p.displayName, "The Tolvin");
    EXPECT_EQ (p.tagline, "Creative Drift Processor");
    // Left empty so that the page address is built from the slug, as expected below.
    EXPECT_TRUE (p.pageUrl.isEmpty());
    EXPECT_TRUE (p.releaseNotesUrl.isEmpty());
    EXPECT_TRUE (p.updateUrl.isEmpty());
    EXPECT_EQ (p.productPageUrl(), Company::websiteBaseUrl + "the-tolvin.html");

    EXPECT_EQ (TolvinProductInfo::product(), p);

    // Changing one field of a copy shows that equality takes updateUrl into account.
    auto changed = p;
    changed.updateUrl = "https://orvane-audio.example/u.json";
    EXPECT_FALSE (changed == p);
}

TEST (ProductInfo, AboutContentNeverReportsAnUpdate)
{
    // The empty productPageUrl makes the overlay fall back to the product's own page address.
    const auto c = TolvinProductInfo::aboutContent();
    EXPECT_FALSE (c.hasUpdate);
    EXPECT_TRUE (c.latestVersion.isEmpty());
    EXPECT_EQ (c.product, TolvinProductInfo::product());
    EXPECT_EQ (c.version, JucePlugin_VersionString); // the project version in CMakeLists.txt
    EXPECT_TRUE (c.productPageUrl.isEmpty());
    EXPECT_TRUE (c.title.isEmpty());
    EXPECT_EQ (c.copyrightYear, TOLVIN_COPYRIGHT_YEAR);
}
}
