// sin (2π · phase) for the motion generators, from additions and multiplications alone in a fixed
// order: the same bits from every compiler, library and CPU (each platform's sinf rounds its own way),
// and the same bits in every lane, however many are taken at once. Phase in cycles, 0 … 1; the
// argument is never rounded to radians, so no error comes from 2π. Worst error against the exact sine
// over every float phase in 0 … 1: 2.19e-7, under four times the spacing of floats near 1
// (tolvin-sine-error measures it; the sine tests hold it). Part of each kernel build (Kernels.h).

namespace Tolvin::Kernels::TOLVIN_KERNEL
{
namespace SineDetail
{
    // The Taylor series of sin (2π r) to r¹³, rounded to float: on 0 … 1/4 its truncation error is
    // below 7e-10, far under the float rounding of the evaluation.
    inline constexpr float kC1 = 6.28318548f, kC3 = -41.3417015f, kC5 = 81.6052475f, kC7 = -76.7058563f,
                           kC9 = 42.0586929f, kC11 = -15.0946426f, kC13 = 3.81995249f;
    inline constexpr float kHalf = 0.5f, kQuarter = 0.25f;

    // The odd polynomial on 0 … 1/4, Horner's order.
    template<typename L>
    TOLVIN_KERNEL_TARGET forcedinline L quarterWave (L r) noexcept
    {
        const L r2 = r * r;
        L p = splat<L> (kC13);
        p = p * r2 + kC11;
        p = p * r2 + kC9;
        p = p * r2 + kC7;
        p = p * r2 + kC5;
        p = p * r2 + kC3;
        p = p * r2 + kC1;
        return r * p;
    }
}

// sin (2π · phase) for phase in 0 … 1. The second half is the first negated, and each half mirrors
// about its quarter; both reductions are exact in float (Sterbenz), so only the polynomial rounds.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L sineOfPhase (L phase) noexcept
{
    using namespace SineDetail;
    const auto secondHalf = phase >= splat<L> (kHalf);
    const L y = select (secondHalf, phase - kHalf, phase);
    const L r = select (y > splat<L> (kQuarter), kHalf - y, y);
    const L s = quarterWave (r);
    return select (secondHalf, -s, s);
}

// The phase of sin (2x − π/2) for x = 2π · phase, brought back into 0 … 1: the Vinyl wobble's second
// harmonic, a quarter cycle late. 2 · phase is exact; the quarter's subtraction rounds at most once.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L secondHarmonicPhase (L phase) noexcept
{
    const L q = 2.0f * phase - SineDetail::kQuarter;
    return select (q < splat<L> (0.0f), q + 1.0f, select (q >= splat<L> (1.0f), q - 1.0f, q));
}
}
