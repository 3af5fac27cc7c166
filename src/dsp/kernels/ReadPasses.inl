// DriftCore::readWriteBlock's loop, compiled once per kernel build (KernelBuilds.inl) as a nested
// struct of DriftCore named by TOLVIN_KERNEL. The vector builds read four samples at a time, forming
// each read's products Wide taps at a time; the plain code reads one at a time. Every build does the
// same lane operations in the same order, so they give the same bits.

struct DriftCore::TOLVIN_KERNEL
{
    // A read and then a write, one sample: the plain code, and the vector loop's way round a group
    // it cannot take four at a time.
    TOLVIN_KERNEL_TARGET static forcedinline void
    readWriteOne (const DriftCore& core, float* samples, int& writeIndex, float delay, float& io) noexcept
    {
        const float x = io;
        io = core.interpolate (samples, writeIndex, delay);
        store (samples, core.bufferLength, writeIndex, x);
    }

#if TOLVIN_VECTOR_EXTENSIONS
    using Vec4 = Kernels::Vec4;
    using Mask4 = Kernels::Mask4;
    static constexpr int kFour = readGroup;
    static_assert (kFour == 4, "one read per lane of a four-float vector");

    // One read's four partial sums: the row blended with the next times the taps. A weight of 0 blends
    // the row with 0 × its neighbour, which is the row itself: no branch needed.
    TOLVIN_KERNEL_TARGET static forcedinline Vec4 terms (const DriftCore& core, const float* taps, int row,
                                                         float weight) noexcept
    {
        using namespace Kernels::TOLVIN_KERNEL;
        const BlendedProducts products{ core.interpolationTable[(size_t) row].data(),
                                        core.interpolationTable[(size_t) row + 1].data(), taps, 1.0f - weight,
                                        weight };
        return partialSums<Wide> (products);
    }

    // Four reads' sums at once, lane k holding read k's: the same additions as sumOf, after a
    // transpose.
    TOLVIN_KERNEL_TARGET static forcedinline Vec4 sumsOf (Vec4 a, Vec4 b, Vec4 c, Vec4 d) noexcept
    {
        const Vec4 lane0 = __builtin_shufflevector (__builtin_shufflevector (a, b, 0, 4, 1, 5),
                                                    __builtin_shufflevector (c, d, 0, 4, 1, 5), 0, 1, 4, 5);
        const Vec4 lane1 = __builtin_shufflevector (__builtin_shufflevector (a, b, 0, 4, 1, 5),
                                                    __builtin_shufflevector (c, d, 0, 4, 1, 5), 2, 3, 6, 7);
        const Vec4 lane2 = __builtin_shufflevector (__builtin_shufflevector (a, b, 2, 6, 3, 7),
                                                    __builtin_shufflevector (c, d, 2, 6, 3, 7), 0, 1, 4, 5);
        const Vec4 lane3 = __builtin_shufflevector (__builtin_shufflevector (a, b, 2, 6, 3, 7),
                                                    __builtin_shufflevector (c, d, 2, 6, 3, 7), 2, 3, 6, 7);
        return Kernels::TOLVIN_KERNEL::pairwiseSum (lane0, lane1, lane2, lane3);
    }

    // Four samples: the four reads first, then the four writes, which gives the same results as long
    // as no read reaches a sample written in the same four, that is, every whole delay is at least
    // smallestGroupedDelay. Returns false, having done nothing, otherwise.
    TOLVIN_KERNEL_TARGET static forcedinline bool
    readFour (const DriftCore& core, float* samples, int& writeIndex, const float* delays, float* io) noexcept
    {
        using namespace Kernels::TOLVIN_KERNEL;
        const int length = core.bufferLength;

        // Where each read lands, four lanes at once: interpolate's formula.
        const auto at = readPositionOf (load<Vec4> (delays), (float) minimumDelay,
                                        (float) (length - guardSamples), (float) numPhases);
        const Mask4 whole = at.whole, phase = at.row;
        const Vec4 weight = at.weight;
        if (any (whole < smallestGroupedDelay))
            return false;

        // firstTap for the four lanes at once: lane k reads before the k-th write.
        const Mask4 lengths{ length, length, length, length };
        const int newestFirst = length - 1 - centreTap - writeIndex;
        Mask4 first = (Mask4{ newestFirst, newestFirst - 1, newestFirst - 2, newestFirst - 3 } + whole);
        first -= (first >= lengths) & lengths;

        // Written out, so that the four sums stay in registers.
        const Vec4 sum0 = terms (core, samples + first[0], phase[0], weight[0]);
        const Vec4 sum1 = terms (core, samples + first[1], phase[1], weight[1]);
        const Vec4 sum2 = terms (core, samples + first[2], phase[2], weight[2]);
        const Vec4 sum3 = terms (core, samples + first[3], phase[3], weight[3]);

        const Vec4 in = load<Vec4> (io);
        Kernels::TOLVIN_KERNEL::store (io, sumsOf (sum0, sum1, sum2, sum3));
        writeFour (samples, length, writeIndex, in);
        return true;
    }

    // The four writes go to four slots going down; one reversed store when they neither wrap nor
    // reach the mirrored slots.
    TOLVIN_KERNEL_TARGET static forcedinline void writeFour (float* samples, int length, int& writeIndex,
                                                             Vec4 in) noexcept
    {
        int next = writeIndex;
        const int top = length - 1 - next;
        if (next + kFour <= length && top - (kFour - 1) >= kMirror)
        {
            const Vec4 reversed{ in[3], in[2], in[1], in[0] };
            std::memcpy (samples + top - (kFour - 1), &reversed, sizeof (reversed));
            next += kFour;
            if (next == length)
                next = 0;
        }
        else
        {
            for (int k = 0; k < kFour; ++k)
                store (samples, length, next, in[k]);
        }
        writeIndex = next;
    }

    TOLVIN_KERNEL_TARGET static void readWriteBlock (DriftCore& core, int channel, const float* delays,
                                                     float* io, int numSamples) noexcept
    {
        auto& ch = core.channels[(size_t) channel];
        float* const samples = ch.buffer.data();
        int writeIndex = ch.writeIndex;
        for (int i = 0; i < numSamples;)
        {
            if (i + kFour <= numSamples && readFour (core, samples, writeIndex, delays + i, io + i))
            {
                i += kFour;
                continue;
            }
            for (const int end = std::min (numSamples, i + kFour); i < end; ++i)
                readWriteOne (core, samples, writeIndex, delays[i], io[i]);
        }
        ch.writeIndex = writeIndex;
    }
#else
    static void readWriteBlock (DriftCore& core, int channel, const float* delays, float* io,
                                int numSamples) noexcept
    {
        auto& ch = core.channels[(size_t) channel];
        float* const samples = ch.buffer.data();
        int writeIndex = ch.writeIndex;
        for (int i = 0; i < numSamples; ++i)
            readWriteOne (core, samples, writeIndex, delays[i], io[i]);
        ch.writeIndex = writeIndex;
    }
#endif
};
