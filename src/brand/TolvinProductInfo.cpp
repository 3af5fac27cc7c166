#include "brand/TolvinProductInfo.h"

#ifndef TOLVIN_COPYRIGHT_YEAR
#error "The copyright year comes from the build (cmake/BrandSettings.cmake)"
#endif

namespace TolvinProductInfo
{
OrvaneProductInfo::Product product()
{
    OrvaneProductInfo::Product p;
    p.slug = "the-tolvin";
    p.displayName = JucePlugin_Name; // the build's product name (cmake/BrandSettings.cmake)
    p.tagline = "Creative Drift Processor";
    return p;
}

OrvaneAbout::Content aboutContent()
{
    OrvaneAbout::Content c;
    c.product = product();
    // The project version, the same text the update check compares against.
    c.version = JucePlugin_VersionString;
    c.copyrightYear = TOLVIN_COPYRIGHT_YEAR;
    return c;
}
}
