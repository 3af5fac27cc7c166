// tolvin-sine-error: the generators' own sine against the exact one, over every float phase in 0 … 1
// (about 1.07e9 of them; some tens of seconds). Prints the worst absolute error, where it is, and the
// worst distance in units in the last place from the correctly rounded sine; then the same for the
// Vinyl wobble, whose second harmonic takes a rounded phase of its own.
#include "dsp/DriftSine.h"
#include "dsp/TolvinEngine.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;

struct Worst
{
    double error = 0.0, at = 0.0;
    double ulps = 0.0, ulpsAt = 0.0;

    void note (double error_, double ulps_, float phase)
    {
        if (error_ > error)
        {
            error = error_;
            at = phase;
        }
        if (ulps_ > ulps)
        {
            ulps = ulps_;
            ulpsAt = phase;
        }
    }
};

// Distance from the exact value's nearest float, in that float's units in the last place.
double ulpsFrom (float ours, double exact)
{
    const float rounded = (float) exact;
    const double ulp = (double) std::nextafter (std::abs (rounded), 2.0f) - std::abs (rounded);
    return std::abs ((double) ours - (double) rounded) / ulp;
}
}

int main()
{
    using namespace Tolvin;
    Worst sine, wobble;
    for (float phase = 0.0f; phase <= 1.0f; phase = std::nextafter (phase, 2.0f))
    {
        const double exact = std::sin (kTwoPi * phase);
        const float ours = DriftSine::sineOfPhase (phase);
        sine.note (std::abs (ours - exact), ulpsFrom (ours, exact), phase);

        if (phase < 1.0f)
        {
            const double x = kTwoPi * phase;
            using namespace DriftEngine::Detail;
            const double exactWobble =
                (std::sin (x) + kVinylSecondHarmonic * std::sin (2.0 * x - kTwoPi / 4.0)) / kVinylNormaliser *
                kVinylWobble;
            const float oursWobble = DriftEngine::vinylWobble (phase);
            wobble.note (std::abs (oursWobble - exactWobble), ulpsFrom (oursWobble, exactWobble), phase);
        }
    }

    std::printf ("sine:   worst error %.3g at phase %.9g; worst %.2f ulp from the correctly rounded sine "
                 "(phase %.9g)\n",
                 sine.error, sine.at, sine.ulps, sine.ulpsAt);
    std::printf ("wobble: worst error %.3g at phase %.9g; worst %.2f ulp from the correctly rounded value "
                 "(phase %.9g)\n",
                 wobble.error, wobble.at, wobble.ulps, wobble.ulpsAt);
    return 0;
}
