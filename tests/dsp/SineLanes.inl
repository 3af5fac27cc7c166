// The sine tests' pass, built once per kernel build (KernelBuilds.inl): the sine and the second
// harmonic's phase of every phase, the build's widest lanes at a time, for as many as fill them.

namespace SineLanes::TOLVIN_KERNEL
{
TOLVIN_KERNEL_TARGET inline FormedSines form (const std::vector<float>& phases)
{
    using namespace Tolvin::Kernels::TOLVIN_KERNEL;
    constexpr size_t lanes = Tolvin::Kernels::lanesOf<Wide>;
    FormedSines f{ phases.size() - phases.size() % lanes, std::vector<float> (phases.size()),
                   std::vector<float> (phases.size()) };
    for (size_t i = 0; i < f.count; i += lanes)
    {
        const Wide p = load<Wide> (phases.data() + i);
        store (f.sines.data() + i, sineOfPhase (p));
        store (f.harmonicPhases.data() + i, secondHarmonicPhase (p));
    }
    return f;
}
}
