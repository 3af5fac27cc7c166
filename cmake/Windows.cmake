# Windows with MinGW-w64 (cmake/toolchains/x86_64-w64-mingw32.cmake). Debian's framework package has its
# bundled image and audio codecs removed and expects system libraries: zlib comes from the MinGW
# package, libpng and libjpeg from TOLVIN_WINDOWS_LIBRARIES. The plug-in reads no FLAC or Ogg, so
# those readers stay out rather than being cross-built too. libcurl, the update check's transport,
# comes from TOLVIN_WINDOWS_LIBRARIES as well.
if (NOT MINGW)
    return ()
endif ()

set (TOLVIN_WINDOWS_LIBRARIES "" CACHE PATH "libpng, libjpeg and libcurl built for the target (scripts/windows-libraries.sh)")
if (NOT EXISTS "${TOLVIN_WINDOWS_LIBRARIES}/include/jpegint.h")
    message (FATAL_ERROR "TOLVIN_WINDOWS_LIBRARIES (${TOLVIN_WINDOWS_LIBRARIES}) holds no libjpeg with its "
                         "internal header; make windows builds it")
endif ()
list (APPEND CMAKE_PREFIX_PATH "${TOLVIN_WINDOWS_LIBRARIES}")

# What the tree runs under Wine (the tests, and the build's own preset writer) runs in a prefix of the
# tree's own, quiet, and without Mono and Gecko, which nothing here needs; the scripts get the same
# settings from the tree's tolvin-env.sh (cmake/BuildEnvironment.cmake).
set (TOLVIN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set (TOLVIN_WINEDEBUG "-all")
set (TOLVIN_WINEDLLOVERRIDES "mscoree,mshtml=")
set (TOLVIN_WINE_ENVIRONMENT
     "WINEPREFIX=${TOLVIN_WINE_PREFIX};WINEDEBUG=${TOLVIN_WINEDEBUG};WINEDLLOVERRIDES=${TOLVIN_WINEDLLOVERRIDES}")
set (ZLIB_USE_STATIC_LIBS ON)
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)
find_package (CURL CONFIG REQUIRED)

# For a target that compiles the framework's modules (and everything linking it): the image and zlib
# libraries, and static runtimes, so the binaries need no MinGW DLL beside them, only the system's own.
function (tolvin_windows_system_libraries target)
    target_link_libraries (${target} PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    target_include_directories (${target} SYSTEM PRIVATE "${TOLVIN_WINDOWS_LIBRARIES}/include")
    target_compile_definitions (${target} PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
    target_link_options (${target} PUBLIC -static -static-libgcc -static-libstdc++)
endfunction ()
