// Includes the kernel file named by TOLVIN_KERNEL_FILE once per vector build: plainly, with
// TOLVIN_KERNEL naming it Baseline, and where the target has the AVX2 path once more, compiled for
// AVX2 and named Avx2, with TOLVIN_KERNEL_WIDE set. The plain code (no vector extensions) has no
// kernel build.
#if TOLVIN_VECTOR_EXTENSIONS
#define TOLVIN_KERNEL Baseline
#define TOLVIN_KERNEL_TARGET
#define TOLVIN_KERNEL_WIDE 0
#include TOLVIN_KERNEL_FILE
#undef TOLVIN_KERNEL
#undef TOLVIN_KERNEL_TARGET
#undef TOLVIN_KERNEL_WIDE
#endif

#if TOLVIN_AVX2_PATH
#define TOLVIN_KERNEL Avx2
#define TOLVIN_KERNEL_TARGET TOLVIN_AVX2_TARGET
#define TOLVIN_KERNEL_WIDE 1
#include TOLVIN_KERNEL_FILE
#undef TOLVIN_KERNEL
#undef TOLVIN_KERNEL_TARGET
#undef TOLVIN_KERNEL_WIDE
#endif

#undef TOLVIN_KERNEL_FILE
