/*
 * Turns a product record into the plain settings an update check needs, choosing between the
 * record's own addresses and ones derived through siteAddress.
 */
#include "editor/UpdateConfig.h"

namespace
{
const juce::String kUpdatesFolder{ "updates/" };
const juce::String kUpdateDocumentSuffix{ ".json" };
const juce::String kReleaseNotesSuffix{ "-release-notes.html" };
}

namespace Tolvin
{
OrvaneUpdate::ProductConfig updateConfigFor (const OrvaneProductInfo::Product& product,
                                             const juce::String& currentVersion)
{
    OrvaneUpdate::ProductConfig config;
    config.productId = product.slug;
    // Each address falls back on its own, so a record may set one and leave the other empty.
    config.updateUrl = product.updateUrl.isNotEmpty()
                           ? product.updateUrl
                           : product.siteAddress (kUpdatesFolder, kUpdateDocumentSuffix);
    config.releaseNotesUrl = product.releaseNotesUrl.isNotEmpty()
                                 ? product.releaseNotesUrl
                                 : product.siteAddress ({}, kReleaseNotesSuffix);
    config.currentVersion = currentVersion;
    return config;
}
}
