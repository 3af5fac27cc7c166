# 64-bit ARM Linux with clang, using the GCC cross toolchain's C++ library and binutils.
include ("${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake")
set (CMAKE_C_COMPILER clang)
set (CMAKE_CXX_COMPILER clang++)
set (CMAKE_C_COMPILER_TARGET ${TOLVIN_CROSS_TRIPLE})
set (CMAKE_CXX_COMPILER_TARGET ${TOLVIN_CROSS_TRIPLE})
