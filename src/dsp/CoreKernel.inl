// DriftCore::readWriteBlock's loop, compiled once per vector path (KernelBuilds.inl), with
// TOLVIN_KERNEL naming the nested struct to define, TOLVIN_KERNEL_TARGET its instruction set and
// TOLVIN_KERNEL_WIDE set for the AVX2 build. Both builds do the same lane operations in the same
// order, so they give the same bits; the wide one forms two groups of four taps per instruction.

struct DriftCore::TOLVIN_KERNEL
{
    using Vec4 = CoreDetail::Vec4;
    using Int4 = CoreDetail::Int4;
    static constexpr int kFour = readGroup;
    static_assert (kFour == 4, "one read per lane of a four-float vector");

#if TOLVIN_KERNEL_WIDE
    // Taps first … first + 7 of the blended kernel times the taps, as the baseline forms two of its
    // groups of four.
    TOLVIN_KERNEL_TARGET static forcedinline __m256 eightTerms (const float* k0, const float* k1,
                                                                const float* taps, __m256 keep,
                                                                __m256 weight) noexcept
    {
        const __m256 blended = _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (k0), keep),
                                              _mm256_mul_ps (_mm256_loadu_ps (k1), weight));
        return _mm256_mul_ps (blended, _mm256_loadu_ps (taps));
    }

    // DriftCore::blendedTerms: the groups of four added in the same order, lane by lane.
    TOLVIN_KERNEL_TARGET static forcedinline Vec4 terms (const DriftCore& core, const float* taps, int row,
                                                         float weight) noexcept
    {
        const float* k0 = core.interpolationTable[(size_t) row].data();
        const float* k1 = core.interpolationTable[(size_t) row + 1].data();
        const __m256 keep = _mm256_set1_ps (1.0f - weight), w = _mm256_set1_ps (weight);
        const __m256 first = eightTerms (k0, k1, taps, keep, w);
        const __m256 second = eightTerms (k0 + 8, k1 + 8, taps + 8, keep, w);
        Vec4 acc = (Vec4) _mm256_castps256_ps128 (first);
        acc += (Vec4) _mm256_extractf128_ps (first, 1);
        acc += (Vec4) _mm256_castps256_ps128 (second);
        acc += (Vec4) _mm256_extractf128_ps (second, 1);
        return acc;
    }
#else
    static forcedinline Vec4 terms (const DriftCore& core, const float* taps, int row, float weight) noexcept
    {
        return core.blendedTerms (taps, row, weight);
    }
#endif

    // Four samples: the four reads first, then the four writes, which gives the same results as long
    // as no read reaches a sample written in the same four, that is, every whole delay is at least
    // smallestGroupedDelay. Returns false, having done nothing, otherwise.
    TOLVIN_KERNEL_TARGET static forcedinline bool
    readFour (const DriftCore& core, float* samples, int& writeIndex, const float* delays, float* io) noexcept
    {
        using namespace CoreDetail;
        const int length = core.bufferLength;

        // The fractional arithmetic of interpolate, four lanes at once: the same operations per lane.
        // A delay that is not finite (d − d is not 0) reads at minimumDelay, as there.
        const Vec4 d = load (delays);
        const Vec4 lower = splat ((float) minimumDelay), upper = splat ((float) (length - guardSamples));
        const Vec4 clamped =
            select ((d - d) != Vec4{}, lower, select (d < lower, lower, select (upper < d, upper, d)));
        const Int4 whole = __builtin_convertvector(clamped, Int4);
        if (any (whole < smallestGroupedDelay))
            return false;

        const Vec4 x = (clamped - __builtin_convertvector(whole, Vec4)) * (float) numPhases;
        const Int4 phase = __builtin_convertvector(x, Int4);
        const Vec4 weight = x - __builtin_convertvector(phase, Vec4);

        // firstTap for the four lanes at once: lane k reads before the k-th write.
        const Int4 lengths{ length, length, length, length };
        const int newestFirst = length - 1 - centreTap - writeIndex;
        Int4 first = (Int4{ newestFirst, newestFirst - 1, newestFirst - 2, newestFirst - 3 } + whole);
        first -= (first >= lengths) & lengths;

        // A weight of 0 blends the row with 0 × its neighbour, which is the row itself: no branch needed.
        // Written out, so that the four sums stay in registers.
        const Vec4 sum0 = terms (core, samples + first[0], phase[0], weight[0]);
        const Vec4 sum1 = terms (core, samples + first[1], phase[1], weight[1]);
        const Vec4 sum2 = terms (core, samples + first[2], phase[2], weight[2]);
        const Vec4 sum3 = terms (core, samples + first[3], phase[3], weight[3]);

        const Vec4 in = load (io);
        const Vec4 out = horizontalSums (sum0, sum1, sum2, sum3);
        std::memcpy (io, &out, sizeof (out));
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
            {
                const float x = io[i];
                io[i] = core.interpolate (samples, writeIndex, delays[i]);
                store (samples, core.bufferLength, writeIndex, x);
            }
        }
        ch.writeIndex = writeIndex;
    }
};
