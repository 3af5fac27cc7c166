#include "brand/TolvinProductInfo.h"

namespace
{
constexpr int kCopyrightYear = 2026;
}

namespace TolvinProductInfo
{
OrvaneProductInfo::Product product()
{
    OrvaneProductInfo::Product p;
    p.slug = "the-tolvin";
    p.displayName = "The Tolvin";
    p.tagline = "Creative Drift Processor";
    return p;
}

OrvaneAbout::Content aboutContent()
{
    OrvaneAbout::Content c;
    c.product = product();
    // The project version, the same text the update check compares against.
    c.version = JucePlugin_VersionString;
    c.copyrightYear = kCopyrightYear;
    return c;
}
}
