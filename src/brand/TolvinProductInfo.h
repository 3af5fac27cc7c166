// This product's entries in the maker's records.
#pragma once

#include "brand/OrvaneProductInfo.h"

namespace TolvinProductInfo
{
// A fresh record on every call.
OrvaneProductInfo::Product product();

// What the about overlay shows. Never reports an update: the overlay keeps its first copy for the
// whole process, so an update found later could not reach it anyway.
OrvaneAbout::Content aboutContent();
}
