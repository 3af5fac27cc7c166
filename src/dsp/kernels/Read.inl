// The interpolated read's arithmetic: sixteen taps times a kernel row (or the blend of two neighbouring
// rows), summed in four partial sums and then pairwise, in one order whatever the width that forms
// the products. Part of each kernel build (Kernels.h).

namespace Tolvin::Kernels::TOLVIN_KERNEL
{
// The whole samples of each lane, and back: truncation, which is floor for the positive values a read
// position holds. An int for one lane, a mask-typed vector of ints for four.
TOLVIN_KERNEL_TARGET forcedinline int wholeOf (float x) noexcept
{
    return (int) x;
}
TOLVIN_KERNEL_TARGET forcedinline float floatOf (int whole) noexcept
{
    return (float) whole;
}
#if TOLVIN_VECTOR_EXTENSIONS
TOLVIN_KERNEL_TARGET forcedinline Mask4 wholeOf (Vec4 x) noexcept
{
    return __builtin_convertvector(x, Mask4);
}
TOLVIN_KERNEL_TARGET forcedinline Vec4 floatOf (Mask4 whole) noexcept
{
    return __builtin_convertvector(whole, Vec4);
}
#endif

// Where a read at delay d lands in the line: d limited to lowest … highest (a delay that is not finite,
// d − d ≠ 0, reads at lowest), its whole samples, the kernel row of its fraction among `phases` rows,
// and the weight of the way towards the next row. lowest is at least 1, so the whole part is floor
// and d − whole is exact and below 1: the row is below `phases`.
template<typename L>
struct ReadPosition
{
    decltype (wholeOf (L{})) whole, row;
    L weight;
};

template<typename L>
TOLVIN_KERNEL_TARGET forcedinline ReadPosition<L> readPositionOf (L d, float lowest, float highest,
                                                                  float phases) noexcept
{
    const L lower = splat<L> (lowest), upper = splat<L> (highest);
    const L clamped = select ((d - d) != L{}, lower, select (d < lower, lower, select (upper < d, upper, d)));
    const auto whole = wholeOf (clamped);
    const L x = (clamped - floatOf (whole)) * phases;
    const auto row = wholeOf (x);
    return { whole, row, x - floatOf (row) };
}

// Products of taps offset … offset + lanes − 1 with one kernel row.
struct RowProducts
{
    const float* row;
    const float* taps;

    template<typename L>
    TOLVIN_KERNEL_TARGET forcedinline L at (int offset) const noexcept
    {
        return load<L> (row + offset) * load<L> (taps + offset);
    }
};

// The same with the row blended with the next, weight of the way towards it.
struct BlendedProducts
{
    const float* row;
    const float* next;
    const float* taps;
    float keep, weight; // keep is 1 − weight

    template<typename L>
    TOLVIN_KERNEL_TARGET forcedinline L at (int offset) const noexcept
    {
        return (load<L> (row + offset) * keep + load<L> (next + offset) * weight) * load<L> (taps + offset);
    }
};

// The sixteen products in four partial sums: lane l adds taps l, l + 4, l + 8 and l + 12, in that
// order, starting from its first product (starting from +0 instead would turn a sum of −0 products
// into +0). L is the width the products are formed at.
template<typename L, typename Products>
TOLVIN_KERNEL_TARGET forcedinline Quad partialSums (const Products& products) noexcept
{
    if constexpr (lanesOf<L> == 1)
    {
        Quad sums;
        for (size_t l = 0; l < 4; ++l)
            sums[l] = products.template at<float> ((int) l);
        for (size_t m = 4; m < 16; m += 4)
            for (size_t l = 0; l < 4; ++l)
                sums[l] += products.template at<float> ((int) (m + l));
        return sums;
    }
    else if constexpr (lanesOf<L> == 4)
    {
        Quad sums = products.template at<L> (0);
        sums += products.template at<L> (4);
        sums += products.template at<L> (8);
        sums += products.template at<L> (12);
        return sums;
    }
    else
    {
        const L first = products.template at<L> (0), second = products.template at<L> (8);
        Quad sums = __builtin_shufflevector (first, first, 0, 1, 2, 3);
        sums += __builtin_shufflevector (first, first, 4, 5, 6, 7);
        sums += __builtin_shufflevector (second, second, 0, 1, 2, 3);
        sums += __builtin_shufflevector (second, second, 4, 5, 6, 7);
        return sums;
    }
}

// The four partial sums added pairwise, lanes 0 and 2 first: one read's result.
template<typename L>
TOLVIN_KERNEL_TARGET forcedinline L pairwiseSum (L lane0, L lane1, L lane2, L lane3) noexcept
{
    return (lane0 + lane2) + (lane1 + lane3);
}

TOLVIN_KERNEL_TARGET forcedinline float sumOf (const Quad& sums) noexcept
{
    return pairwiseSum (sums[0], sums[1], sums[2], sums[3]);
}
}
