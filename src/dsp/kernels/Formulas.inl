// One build of the formulas (Kernels.h): the lane operations, then each formula.
#include "dsp/kernels/Lanes.inl"
#include "dsp/kernels/Motion.inl"
#include "dsp/kernels/Read.inl"
#include "dsp/kernels/Sine.inl"
