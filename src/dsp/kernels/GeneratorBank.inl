// The pipeline's four motion generators advanced side by side, one per lane of a four-float vector in
// the order Tape A, Tape B, Vinyl A, Vinyl B: the steps of advanceTape and advanceVinyl (TolvinEngine.h),
// lane by lane, with the same formulas, so the same bits. A lane's random draw happens where the
// scalar code would make it. Part of MotionPasses.inl, in the vector builds.

namespace Bank
{
using States = std::array<DriftEngine::MotionChannelState, 4>;
using Lane = DriftEngine::NoiseLane DriftEngine::MotionChannelState::*;

// The lanes in `which` move on to a new segment: to becomes a fresh draw from each generator's own
// lane. Rare (once per cycle of the lane), so kept out of line.
TOLVIN_KERNEL_TARGET __attribute__ ((noinline)) inline Vec4 drawWhere (Vec4 to, Mask4 which, States& states,
                                                                       Lane lane) noexcept
{
    for (int j = 0; j < 4; ++j)
        if (which[j] != 0)
            to[j] = (states[(size_t) j].*lane).drawBipolar();
    return to;
}

// One random lane of every generator, `last` as lastReadPhase gives it.
struct LaneSet
{
    Vec4 last, from, to;

    // A lane that does not run keeps its phase, and last = phase never moves it on.
    TOLVIN_KERNEL_TARGET static LaneSet gather (const States& states, Lane lane, Vec4 phases,
                                                Mask4 active) noexcept
    {
        LaneSet set;
        for (int j = 0; j < 4; ++j)
        {
            const auto& l = states[(size_t) j].*lane;
            set.last[j] = l.lastPhase;
            set.from[j] = l.from;
            set.to[j] = l.to;
        }
        set.last = select (active, lastReadPhase (set.last), phases);
        return set;
    }

    TOLVIN_KERNEL_TARGET void scatter (States& states, Lane lane, Mask4 active) const noexcept
    {
        const Vec4 kept = keptLastPhase (last);
        for (int j = 0; j < 4; ++j)
        {
            if (active[j] == 0)
                continue;
            auto& l = states[(size_t) j].*lane;
            l.lastPhase = kept[j];
            l.from = from[j];
            l.to = to[j];
        }
    }

    TOLVIN_KERNEL_TARGET forcedinline void moveOn (Mask4 which, States& states, Lane lane) noexcept
    {
        from = select (which, to, from);
        to = drawWhere (to, which, states, lane);
    }

    TOLVIN_KERNEL_TARGET forcedinline Vec4 sample (Vec4 phase) noexcept
    {
        last = phase;
        return segmentValue (from, to, phase);
    }

    // What sample leaves behind, without the value.
    TOLVIN_KERNEL_TARGET forcedinline void pass (Vec4 phase) noexcept { last = phase; }
};

// One sample's phase increments, lane by lane; 0 for a generator that does not run.
struct Steps
{
    Vec4 speed, cycle, wander, flutter;

    TOLVIN_KERNEL_TARGET static forcedinline Steps at (const DriftEngine::Increments& inc, Vec4 allRun,
                                                       Vec4 tapesRun) noexcept
    {
        return { splat<Vec4> (inc.speed) * tapesRun, splat<Vec4> (inc.cycle) * allRun,
                 splat<Vec4> (inc.wander) * allRun, splat<Vec4> (inc.flutter) * allRun };
    }
};

TOLVIN_KERNEL_TARGET forcedinline Vec4 gatherField (const States& states,
                                                    float DriftEngine::MotionChannelState::*field) noexcept
{
    return Vec4{ states[0].*field, states[1].*field, states[2].*field, states[3].*field };
}

// Advances the bank by `count` samples and writes each sample's terms (without `terms`, nothing reads
// them: the state advances alone). Stream B's generators run only when activeB; Vinyl never reads or
// changes the speed lane. `increments` holds one entry per sample, or one for the whole batch when
// `steady`.
template<bool steady, bool terms>
TOLVIN_KERNEL_TARGET forcedinline void
advance (States& states, bool activeB, const DriftEngine::Increments* increments, size_t count,
         MotionBatch::TermRow& cycleOut, MotionBatch::TermRow& wanderOut,
         MotionBatch::TermRow& flutterOut) noexcept
{
    using DriftEngine::MotionChannelState;
    const Mask4 all = activeB ? Mask4{ -1, -1, -1, -1 } : Mask4{ -1, 0, -1, 0 };
    const Mask4 tapes = Mask4{ -1, -1, 0, 0 };
    const Mask4 runningTapes = tapes & all;

    // A generator that does not run advances by 0 (x + 0 is x): its phases stand still.
    const Vec4 zero = splat<Vec4> (0.0f), one = splat<Vec4> (1.0f);
    const Vec4 allRun = select (all, one, zero), tapesRun = select (runningTapes, one, zero);
    const Steps fixed = Steps::at (increments[0], allRun, tapesRun);

    Vec4 cycle = gatherField (states, &MotionChannelState::cyclePhase);
    Vec4 wanderPhase = gatherField (states, &MotionChannelState::wanderPhase);
    Vec4 flutterPhase = gatherField (states, &MotionChannelState::flutterPhase);
    Vec4 speedPhase = gatherField (states, &MotionChannelState::speedPhase);
    LaneSet wander = LaneSet::gather (states, &MotionChannelState::wander, wanderPhase, all);
    LaneSet flutter = LaneSet::gather (states, &MotionChannelState::flutter, flutterPhase, all);
    LaneSet speed = LaneSet::gather (states, &MotionChannelState::speed, speedPhase, runningTapes);

    for (size_t i = 0; i < count; ++i)
    {
        const Steps step = steady ? fixed : Steps::at (increments[i], allRun, tapesRun);

        // Each lane is sampled at its phase before that phase advances, so every move-on of the sample
        // can be settled first.
        const Mask4 speedMoves = movesOn (speedPhase, speed.last);
        const Mask4 wanderMoves = movesOn (wanderPhase, wander.last);
        const Mask4 flutterMoves = movesOn (flutterPhase, flutter.last);
        if (any (speedMoves | wanderMoves | flutterMoves))
        {
            speed.moveOn (speedMoves, states, &MotionChannelState::speed);
            wander.moveOn (wanderMoves, states, &MotionChannelState::wander);
            flutter.moveOn (flutterMoves, states, &MotionChannelState::flutter);
        }

        // Tape's wobble steps as its speed lane says; Vinyl's by the cycle increment itself.
        const Vec4 s = speed.sample (speedPhase);
        speedPhase = advancedPhase (speedPhase, step.speed);
        const Vec4 tapeStep = tapeCycleIncrement (s, step.cycle, DriftEngine::Detail::kTapeSpeedDepth);
        cycle = advancedPhase (cycle, select (tapes, tapeStep, step.cycle));

        if constexpr (terms)
        {
            const Vec4 w = wander.sample (wanderPhase);
            const Vec4 f = flutter.sample (flutterPhase);
            store (cycleOut[i].data(), cycle);
            store (wanderOut[i].data(), w);
            store (flutterOut[i].data(), f);
        }
        else
        {
            wander.pass (wanderPhase);
            flutter.pass (flutterPhase);
        }
        wanderPhase = advancedPhase (wanderPhase, step.wander);
        flutterPhase = advancedPhase (flutterPhase, step.flutter);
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
