// Drives the signal path as the processor does, without the processor: one pipeline prepared for a
// channel count, rate and block size, values as the processor's parameters hold them, blocks of
// audio with denormals flushed. Figures taken through the processor come out the same here
// (tests/processor/ProcessorPathTests.cpp holds the two to that).
#pragma once

#include "common/ParameterTable.h"
#include "common/Signals.h"
#include "dsp/TolvinPipeline.h"

#include <algorithm>
#include <vector>

namespace TolvinTest
{
using Params = Tolvin::DriftPipeline::Params;

// A value as the framework's parameter leaves it: the host's plain value goes to the normalised one
// and back, snapped to the step (percentages to 0.1) and through the skew (Speed). The parameter
// stores that, and the processor reads it back through the normalised value once more.
inline float heldByParameter (const Tolvin::ParamSpec& spec, float value)
{
    if (spec.kind != Tolvin::ParamKind::continuous)
        return value;

    // The framework computes this at run time with the platform's maths library; a value the
    // compiler folds at build time is correctly rounded and may differ in the last bit.
    const volatile float atRunTime = value;
    const juce::NormalisableRange<float> range (spec.min, spec.max, spec.step, spec.skew);
    const auto toNormalised = [&range] (float v) { return range.convertTo0to1 (range.snapToLegalValue (v)); };
    const auto fromNormalised = [&range] (float normalised)
    { return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised))); };
    const float stored = fromNormalised (toNormalised (atRunTime));
    return fromNormalised (toNormalised (stored));
}

// The snapshot the processor reads after a host sets every parameter to `given`.
inline Params heldByParameters (const Params& given)
{
    return Tolvin::paramsFrom (
        [&given] (Tolvin::ParamIndex index)
        { return heldByParameter (Tolvin::specOf (index), Tolvin::specOf (index).read (given)); });
}

class PipelineRig
{
public:
    PipelineRig (int channels, double sampleRate, int blockSize, const Params& initial = {})
        : params (heldByParameters (initial))
    {
        pipeline.prepare (sampleRate, blockSize, channels, params);
    }

    // Takes effect from the next block, as a parameter change does.
    void set (const Params& p) { params = heldByParameters (p); }
    const Params& current() const noexcept { return params; }

    // Processes `io` from `start` in one block of `length` samples and writes the result back.
    void processRange (Signal& io, int start, int length, bool hostBypassed = false)
    {
        std::vector<float*> pointers;
        for (auto& channel : io)
            pointers.push_back (channel.data() + start);
        juce::AudioBuffer<float> buffer (pointers.data(), (int) pointers.size(), length);
        juce::ScopedNoDenormals noDenormals;
        pipeline.process (buffer, params, hostBypassed);
    }

    // The whole signal in consecutive blocks of blockSize (the last one shorter).
    Signal render (Signal io, int blockSize, bool hostBypassed = false)
    {
        const int total = (int) io[0].size();
        for (int start = 0; start < total; start += blockSize)
            processRange (io, start, std::min (blockSize, total - start), hostBypassed);
        return io;
    }

    Tolvin::DriftPipeline pipeline;

private:
    Params params;
};
}
