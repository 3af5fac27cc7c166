// The pipeline's four motion generators advanced side by side, one per lane of a four-float vector in
// the order Tape A, Tape B, Vinyl A, Vinyl B: the same steps as stepTape and stepVinyl, lane by lane.
// Elementwise float arithmetic rounds exactly as the scalar code does, so the results are identical.
// Audio thread: no allocation; a lane's random draw happens where the scalar code would make it.
#pragma once

#include "dsp/TolvinCore.h"
#include "dsp/TolvinEngine.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#if TOLVIN_VECTOR_EXTENSIONS
#define TOLVIN_MOTION_BANK 1

namespace Tolvin::DriftEngine::Bank
{
// The core's four-float vector helpers, under the names the generators use.
using Float4 = CoreDetail::Vec4;
using Mask4 = CoreDetail::Int4;
using Lanes = std::array<float, 4>; // one value per generator, in bank order
using CoreDetail::any;
using CoreDetail::select;
using CoreDetail::splat;

// DriftSine::sineOfPhase in four lanes: the same operations lane by lane, so the same bits.
forcedinline Float4 sineOfPhase (Float4 phase) noexcept
{
    using namespace DriftSine::Detail;
    const Mask4 secondHalf = phase >= splat (kHalf);
    const Float4 y = select (secondHalf, phase - kHalf, phase);
    const Float4 r = select (y > splat (kQuarter), kHalf - y, y);
    const Float4 s = quarterWave (r);
    return select (secondHalf, -s, s);
}

// phase += increment; 1 is taken off once where it reached 1 (x − 0 is x, so other lanes keep theirs).
forcedinline Float4 advanced (Float4 phase, Float4 increment) noexcept
{
    const Float4 one = splat (1.0f);
    phase += increment;
    return phase - (Float4) ((phase >= one) & (Mask4) one);
}

// The lanes in `which` move on to a new segment: to becomes a fresh draw from each generator's own
// lane. Rare (once per cycle of the lane), so kept out of line.
__attribute__ ((noinline)) inline Float4 drawWhere (Float4 to, Mask4 which,
                                                    std::array<MotionChannelState, 4>& states,
                                                    NoiseLane MotionChannelState::*lane) noexcept
{
    for (int j = 0; j < 4; ++j)
        if (which[j] != 0)
            to[j] = (states[(size_t) j].*lane).drawBipolar();
    return to;
}

// One lane of every generator. `last` holds +infinity where NoiseLane's lastPhase holds −1 (not sampled
// since the reset): then "phase < last" alone says when a lane moves on, as "lastPhase < 0 or phase <
// lastPhase" does for phases in 0 … 1.
struct LaneSet
{
    Float4 last, from, to;

    static LaneSet gather (std::array<MotionChannelState, 4>& states, NoiseLane MotionChannelState::*lane,
                           Float4 phases, Mask4 active) noexcept
    {
        LaneSet set;
        for (int j = 0; j < 4; ++j)
        {
            const auto& l = states[(size_t) j].*lane;
            set.last[j] = l.lastPhase < 0.0f ? std::numeric_limits<float>::infinity() : l.lastPhase;
            set.from[j] = l.from;
            set.to[j] = l.to;
        }
        // A lane that does not run keeps its phase, and last = phase never moves it on.
        set.last = select (active, set.last, phases);
        return set;
    }

    void scatter (std::array<MotionChannelState, 4>& states, NoiseLane MotionChannelState::*lane,
                  Mask4 active) const noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            if (active[j] == 0)
                continue;
            auto& l = states[(size_t) j].*lane;
            l.lastPhase = last[j] == std::numeric_limits<float>::infinity() ? -1.0f : last[j];
            l.from = from[j];
            l.to = to[j];
        }
    }

    forcedinline Mask4 movesOn (Float4 phase) const noexcept { return phase < last; }

    void moveOn (Mask4 which, std::array<MotionChannelState, 4>& states,
                 NoiseLane MotionChannelState::*lane) noexcept
    {
        from = select (which, to, from);
        to = drawWhere (to, which, states, lane);
    }

    forcedinline Float4 sample (Float4 phase) noexcept
    {
        last = phase;
        return from + (to - from) * phase;
    }

    // What sample leaves behind, without the value.
    forcedinline void pass (Float4 phase) noexcept { last = phase; }
};

// Advances the bank by `count` samples and writes each sample's terms (without `terms`, nothing reads
// them: the state advances alone). Stream B's generators run only when activeB; Vinyl never reads or
// changes the speed lane. `increments` holds one entry per sample, or one for the whole batch when
// `steady`.
template<bool steady, bool terms>
forcedinline void advance (std::array<MotionChannelState, 4>& states, bool activeB,
                           const Increments* increments, size_t count, Lanes* cycleOut, Lanes* wanderOut,
                           Lanes* flutterOut) noexcept
{
    using namespace Detail;
    const Mask4 all = activeB ? Mask4{ -1, -1, -1, -1 } : Mask4{ -1, 0, -1, 0 };
    const Mask4 tapes = Mask4{ -1, -1, 0, 0 };
    const Mask4 runningTapes = tapes & all;

    // A generator that does not run advances by 0 (x + 0 is x): its phases stand still.
    const Float4 allRun = (Float4) (all & (Mask4) splat (1.0f));
    const Float4 tapesRun = (Float4) (runningTapes & (Mask4) splat (1.0f));
    struct Steps
    {
        Float4 speed, cycle, wander, flutter;
    };
    auto stepsAt = [&] (size_t i)
    {
        const Increments& inc = increments[i];
        return Steps{ splat (inc.speed) * tapesRun, splat (inc.cycle) * allRun, splat (inc.wander) * allRun,
                      splat (inc.flutter) * allRun };
    };
    const Steps fixed = stepsAt (0);

    auto gather = [&states] (float MotionChannelState::*field) {
        return Float4{ states[0].*field, states[1].*field, states[2].*field, states[3].*field };
    };
    Float4 cycle = gather (&MotionChannelState::cyclePhase);
    Float4 wanderPhase = gather (&MotionChannelState::wanderPhase);
    Float4 flutterPhase = gather (&MotionChannelState::flutterPhase);
    Float4 speedPhase = gather (&MotionChannelState::speedPhase);
    LaneSet wander = LaneSet::gather (states, &MotionChannelState::wander, wanderPhase, all);
    LaneSet flutter = LaneSet::gather (states, &MotionChannelState::flutter, flutterPhase, all);
    LaneSet speed = LaneSet::gather (states, &MotionChannelState::speed, speedPhase, runningTapes);

    const Float4 zero = splat (0.0f), one = splat (1.0f), depth = splat (kTapeSpeedDepth);
    for (size_t i = 0; i < count; ++i)
    {
        const Steps step = steady ? fixed : stepsAt (i);

        // Each lane is sampled at its phase before that phase advances, so every move-on of the sample
        // can be settled first.
        const Mask4 speedMoves = speed.movesOn (speedPhase);
        const Mask4 wanderMoves = wander.movesOn (wanderPhase);
        const Mask4 flutterMoves = flutter.movesOn (flutterPhase);
        if (any (speedMoves | wanderMoves | flutterMoves))
        {
            speed.moveOn (speedMoves, states, &MotionChannelState::speed);
            wander.moveOn (wanderMoves, states, &MotionChannelState::wander);
            flutter.moveOn (flutterMoves, states, &MotionChannelState::flutter);
        }

        // Tape: the wobble advances by max (0, (1 + kTapeSpeedDepth · s) × cycle increment), s from the
        // speed lane.
        // Vinyl: by the cycle increment itself.
        const Float4 s = speed.sample (speedPhase);
        speedPhase = advanced (speedPhase, step.speed);
        Float4 tapeIncrement = (one + depth * s) * step.cycle;
        tapeIncrement = (Float4) ((zero < tapeIncrement) & (Mask4) tapeIncrement);
        cycle = advanced (cycle, select (tapes, tapeIncrement, step.cycle));

        if constexpr (terms)
        {
            const Float4 w = wander.sample (wanderPhase);
            const Float4 f = flutter.sample (flutterPhase);
            std::memcpy (cycleOut[i].data(), &cycle, sizeof (Float4));
            std::memcpy (wanderOut[i].data(), &w, sizeof (Float4));
            std::memcpy (flutterOut[i].data(), &f, sizeof (Float4));
        }
        else
        {
            wander.pass (wanderPhase);
            flutter.pass (flutterPhase);
        }
        wanderPhase = advanced (wanderPhase, step.wander);
        flutterPhase = advanced (flutterPhase, step.flutter);
    }

    for (int j = 0; j < 4; ++j)
    {
        if (all[j] == 0)
            continue;
        auto& state = states[(size_t) j];
        state.cyclePhase = cycle[j];
        state.wanderPhase = wanderPhase[j];
        state.flutterPhase = flutterPhase[j];
        if (runningTapes[j] != 0)
            state.speedPhase = speedPhase[j];
    }
    wander.scatter (states, &MotionChannelState::wander, all);
    flutter.scatter (states, &MotionChannelState::flutter, all);
    speed.scatter (states, &MotionChannelState::speed, runningTapes);
}
}
#else
#define TOLVIN_MOTION_BANK 0
#endif
