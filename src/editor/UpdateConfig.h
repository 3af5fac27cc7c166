// The update check's configuration for a product, built from its record in the maker's records.
// Plain values; nothing here starts a check or touches the network.
#pragma once

#include "brand/OrvaneProductInfo.h"
#include "update/OrvaneUpdateDocument.h"

namespace Tolvin
{
// The slug as identifier; the product's own update and release-notes addresses where set, otherwise
// ones on the company site (siteAddress); `currentVersion` as the running version.
OrvaneUpdate::ProductConfig updateConfigFor (const OrvaneProductInfo::Product& product,
                                             const juce::String& currentVersion);
}
