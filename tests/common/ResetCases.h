// Settings a reset is checked at, by the pipeline's tests and the processor's alike: the defaults,
// everything at full with a part mix, and a slow bypassed setting.
#pragma once

#include "common/ParameterTable.h"

namespace TolvinTest
{
inline constexpr Tolvin::DriftParams kResetCases[] = {
    {},
    { .amount = 100.0f,
      .mode = Tolvin::DriftMode::tape,
      .rateHz = 3.0f,
      .flutter = 100.0f,
      .stereo = 100.0f,
      .mix = 40.0f },
    { .amount = 60.0f,
      .mode = Tolvin::DriftMode::vinyl,
      .rateHz = 0.3f,
      .flutter = 20.0f,
      .stereo = 80.0f,
      .mix = 100.0f,
      .bypass = true },
};
}
