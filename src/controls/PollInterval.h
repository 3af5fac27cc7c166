// The period of the editor's polling timers: the faceplate's and each card's. One value, so the
// whole editor follows its parameters at the same rate.
#pragma once

namespace Tolvin
{
constexpr int kPollIntervalMs = 33;
}
