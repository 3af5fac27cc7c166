# Cross build for 64-bit ARM Linux from a Debian x86-64 machine: Debian's aarch64 cross compilers and
# its multiarch :arm64 libraries (scripts/install-deps.sh --arm64), with everything the build or the
# tests run executed under qemu-user. Included by the -gcc and -clang files, which pick the compiler.
# Configure with -DJUCE_DIR pointing at the build machine's JUCE package: its CMake files and juceaide
# (a build tool, so it runs natively) serve any target.
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)
set (TOLVIN_CROSS_TRIPLE aarch64-linux-gnu)
set (CMAKE_LIBRARY_ARCHITECTURE ${TOLVIN_CROSS_TRIPLE})

set (CMAKE_FIND_ROOT_PATH /usr/${TOLVIN_CROSS_TRIPLE} /usr/lib/${TOLVIN_CROSS_TRIPLE})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The target's pkg-config files only, so no x86-64 library is ever linked.
set (ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TOLVIN_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set (ENV{PKG_CONFIG_PATH} "")

# qemu-user against the multiarch :arm64 libraries; the script says why not the cross sysroot's.
get_filename_component (TOLVIN_AARCH64_RUN "${CMAKE_CURRENT_LIST_DIR}/../../scripts/aarch64-run.sh" ABSOLUTE)
set (CMAKE_CROSSCOMPILING_EMULATOR "${TOLVIN_AARCH64_RUN}")
