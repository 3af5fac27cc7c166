// tolvin-sine-error: the generators' own sine against the exact one, over every float phase in 0 … 1
// (about 1.07e9 of them; about three minutes). Prints the worst absolute error and where it is, for
// the sine and for the Vinyl wobble, whose second harmonic takes a rounded phase of its own. Absolute,
// not in units in the last place: near the sine's zeros those units shrink without bound.
#include "dsp/kernels/Kernels.h"
#include "dsp/TolvinEngine.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;

struct Worst
{
    double error = 0.0, at = 0.0;

    void note (double e, float phase)
    {
        if (e > error)
        {
            error = e;
            at = phase;
        }
    }
};
}

int main()
{
    using namespace Tolvin;
    Worst sine, wobble;
    for (float phase = 0.0f; phase <= 1.0f; phase = std::nextafter (phase, 2.0f))
    {
        const double exact = std::sin (kTwoPi * phase);
        const float ours = Kernels::Baseline::sineOfPhase (phase);
        sine.note (std::abs (ours - exact), phase);

        if (phase < 1.0f)
        {
            const double x = kTwoPi * phase;
            using namespace DriftEngine::Detail;
            const double exactWobble =
                (std::sin (x) + kVinylSecondHarmonic * std::sin (2.0 * x - kTwoPi / 4.0)) / kVinylNormaliser *
                kVinylWobble;
            const float oursWobble = DriftEngine::vinylWobble (phase);
            wobble.note (std::abs (oursWobble - exactWobble), phase);
        }
    }

    // In units of 2^-24, the spacing of floats just below 1, where the sine is largest.
    constexpr double kUnit = 1.0 / (1 << 24);
    std::printf ("sine:   worst error %.3g (%.2f units of 2^-24) at phase %.9g\n", sine.error,
                 sine.error / kUnit, sine.at);
    std::printf ("wobble: worst error %.3g (%.2f units of 2^-24) at phase %.9g\n", wobble.error,
                 wobble.error / kUnit, wobble.at);
    return 0;
}
