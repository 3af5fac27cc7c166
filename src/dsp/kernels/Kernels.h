// How the DSP is made fast. The algorithm lives in src/dsp (the core, the generators, the pipeline);
// this folder holds each of its formulas once, written for any number of lanes (one, four or eight)
// and built once per instruction set, and the passes that run them over many samples at once. Nothing
// here includes the algorithm's headers: the passes are compiled inside the algorithm's sources that
// include them.
//
// Which file to open for what:
//   VectorTypes.h       the vector types; which builds exist (TOLVIN_VECTOR_EXTENSIONS, TOLVIN_AVX2_PATH)
//   KernelBuilds.inl    how a file is built once per instruction set (Baseline, Avx2)
//   Lanes.inl           splat, select, load, store, any: what the formulas are written with
//   Sine.inl            the generators' sine and the Vinyl wobble's second-harmonic phase
//   Motion.inl          phase advance, random lanes, the Tape step, character values, crossfades, delays
//   Read.inl            the interpolated read's products and sums
//   SimdPath.h          which build runs: chosen once when a pipeline is prepared
//   GeneratorBank.inl   the four generators advanced side by side (the vector builds)
//   MotionPasses.inl    a batch's generators advanced and its delays formed
//   ReadPasses.inl      a block of interpolated reads and writes
//
// The scalar code (the generators in TolvinEngine.h, a single read in TolvinCore.h) calls the
// one-lane form: Kernels::Baseline::sineOfPhase (float) is the same definition as the eight-lane one.
#pragma once

#include "dsp/kernels/VectorTypes.h"

#include <juce_core/juce_core.h>

#define TOLVIN_KERNEL_FILE "dsp/kernels/Formulas.inl"
#include "dsp/kernels/KernelBuilds.inl"
