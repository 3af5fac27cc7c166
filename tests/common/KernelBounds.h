// The largest gain the band-limited read can apply: its kernel's largest absolute row sum. Every
// output sample is a convex blend of an exact dry delay and one such read, so for inputs within ±1
// no output sample may exceed it.
#pragma once

#include "dsp/TolvinCore.h"

#include <algorithm>
#include <cmath>

namespace TolvinTest
{
inline float largestKernelGain()
{
    Tolvin::DriftCore core;
    core.prepare (48000.0, 100.0f, 1);
    float largest = 0.0f;
    for (int phase = 0; phase <= Tolvin::DriftCore::numPhases; ++phase)
    {
        float sum = 0.0f;
        for (int tap = 0; tap < Tolvin::DriftCore::numTaps; ++tap)
            sum += std::abs (core.getTableCoefficient (phase, tap));
        largest = std::max (largest, sum);
    }
    return largest;
}
}
