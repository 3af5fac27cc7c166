// Includes the file named by TOLVIN_KERNEL_FILE once per build of the kernels: as Baseline, for the
// instruction set every CPU of the target has (one lane wide in the plain code), and where the target
// has the AVX2 path once more as Avx2, compiled for AVX2. In each, TOLVIN_KERNEL names the build,
// TOLVIN_KERNEL_TARGET is its functions' attribute and TOLVIN_KERNEL_WIDE its widest lane type.
#define TOLVIN_KERNEL Baseline
#define TOLVIN_KERNEL_TARGET
#if TOLVIN_VECTOR_EXTENSIONS
#define TOLVIN_KERNEL_WIDE Vec4
#else
#define TOLVIN_KERNEL_WIDE float
#endif
#include TOLVIN_KERNEL_FILE
#undef TOLVIN_KERNEL
#undef TOLVIN_KERNEL_TARGET
#undef TOLVIN_KERNEL_WIDE

#if TOLVIN_AVX2_PATH
#define TOLVIN_KERNEL Avx2
#define TOLVIN_KERNEL_TARGET TOLVIN_AVX2_TARGET
#define TOLVIN_KERNEL_WIDE Vec8
#include TOLVIN_KERNEL_FILE
#undef TOLVIN_KERNEL
#undef TOLVIN_KERNEL_TARGET
#undef TOLVIN_KERNEL_WIDE
#endif

#undef TOLVIN_KERNEL_FILE
