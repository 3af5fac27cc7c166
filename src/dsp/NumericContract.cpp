/*
 * Compiled out of line, so callers get this file's build flags.
 */
#include "dsp/NumericContract.h"

namespace Tolvin::NumericContract
{
float multiplyThenAdd (float a, float b, float c) noexcept
{
    return a * b + c;
}
}
