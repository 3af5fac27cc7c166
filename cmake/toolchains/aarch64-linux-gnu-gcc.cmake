# 64-bit ARM Linux with Debian's GCC cross compiler.
include ("${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake")
set (CMAKE_C_COMPILER ${TOLVIN_CROSS_TRIPLE}-gcc)
set (CMAKE_CXX_COMPILER ${TOLVIN_CROSS_TRIPLE}-g++)
