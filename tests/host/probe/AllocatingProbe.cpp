// A stand-in for a badly behaved plug-in: a loadable module whose process call allocates and frees,
// so the host test can prove that its allocation guard sees inside binaries it loads.
#include <cstdlib>
#include <memory>

#if defined(_WIN32)
#define TOLVIN_PROBE_EXPORT __declspec(dllexport)
#else
#define TOLVIN_PROBE_EXPORT __attribute__ ((visibility ("default")))
#endif

namespace
{
// Stores the allocations where the compiler cannot prove them unused and pair them away.
void* volatile escape = nullptr;
}

extern "C"
{
    TOLVIN_PROBE_EXPORT void tolvinProbeProcessWithNew (float* samples, int numSamples)
    {
        auto scratch = std::make_unique<float[]> (static_cast<std::size_t> (numSamples));
        escape = scratch.get();
        for (int i = 0; i < numSamples; ++i)
            scratch[static_cast<std::size_t> (i)] = samples[i];
    }

    TOLVIN_PROBE_EXPORT void tolvinProbeProcessWithMalloc (float* samples, int numSamples)
    {
        auto* scratch =
            static_cast<float*> (std::malloc (sizeof (float) * static_cast<std::size_t> (numSamples)));
        escape = scratch;
        for (int i = 0; i < numSamples && scratch != nullptr; ++i)
            scratch[i] = samples[i];
        std::free (scratch);
    }
}
