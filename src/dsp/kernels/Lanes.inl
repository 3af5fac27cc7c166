// The operations every formula is written with, for any lane type of the build: float (one lane), or
// a vector of four or eight. Part of each kernel build (Kernels.h).

namespace Tolvin::Kernels::TOLVIN_KERNEL
{
// The widest lanes of this build: eight for AVX2, four for the baseline, one in the plain code.
using Wide = TOLVIN_KERNEL_WIDE;

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L splat (float x) noexcept
{
    if constexpr (lanesOf<L> == 1)
        return x;
    else if constexpr (lanesOf<L> == 4)
        return L{ x, x, x, x };
    else
        return L{ x, x, x, x, x, x, x, x };
}

// a where `where` holds, else b: a comparison's result, a bool for one lane or a mask for several.
template<typename M, typename L>
TOLVIN_KERNEL_TARGET forcedinline L select (M where, L a, L b) noexcept
{
    if constexpr (lanesOf<L> == 1)
        return where ? a : b;
    else
        return (L) ((where & (M) a) | (~where & (M) b));
}

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L load (const float* p) noexcept
{
    L v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline void store (float* p, L v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// Whether any lane of a comparison's result holds.
template<typename M>
TOLVIN_KERNEL_TARGET forcedinline bool any (M m) noexcept
{
    if constexpr (std::is_same_v<M, bool>)
        return m;
#if TOLVIN_VECTOR_EXTENSIONS && defined(__SSE__)
    else if constexpr (sizeof (M) == sizeof (Mask4))
        return _mm_movemask_ps ((__m128) m) != 0;
#endif
    else
    {
        bool found = false;
        for (int k = 0; k < lanesOf<M>; ++k)
            found = found || m[k] != 0;
        return found;
    }
}
}
