# Cross build for 64-bit Windows from a Debian x86-64 machine: Debian's MinGW-w64 compilers in their
# POSIX-threads flavour (std::thread needs it), the target's libraries from /usr/x86_64-w64-mingw32
# (zlib) and from TOLVIN_WINDOWS_LIBRARIES (libpng and libjpeg, which scripts/windows-libraries.sh
# builds from Debian's sources), and whatever the build or the tests run executed under Wine.
# Configure with -DJUCE_DIR pointing at the build machine's JUCE package: its CMake files and juceaide
# (a build tool, so it runs natively) serve any target.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)
set (TOLVIN_CROSS_TRIPLE x86_64-w64-mingw32)

set (CMAKE_C_COMPILER ${TOLVIN_CROSS_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${TOLVIN_CROSS_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${TOLVIN_CROSS_TRIPLE}-windres)

# Only the target's headers and libraries: the build machine's libpng must never be found.
set (CMAKE_FIND_ROOT_PATH /usr/${TOLVIN_CROSS_TRIPLE})
if (TOLVIN_WINDOWS_LIBRARIES)
    list (APPEND CMAKE_FIND_ROOT_PATH "${TOLVIN_WINDOWS_LIBRARIES}")
endif ()
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set (CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
