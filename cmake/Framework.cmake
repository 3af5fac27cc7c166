# The framework: where it is, how our targets see its headers, and how tools and tests link the
# plug-in's shared code and the framework's image libraries.

# Debian's package (or any installed JUCE, -DJUCE_DIR=…), or a source checkout given as
# -DTOLVIN_JUCE_SOURCE_DIR=… (how a macOS or Windows build gets it).
set (TOLVIN_JUCE_SOURCE_DIR "" CACHE PATH "A JUCE source checkout to build against instead of an installed JUCE")
if (TOLVIN_JUCE_SOURCE_DIR)
    add_subdirectory ("${TOLVIN_JUCE_SOURCE_DIR}" JUCE)
else ()
    find_package (JUCE CONFIG REQUIRED)
endif ()
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package (PkgConfig REQUIRED)
endif ()

# The module folder: the build-tree copies of framework sources start from it, and its headers are
# system headers for us, so their warnings stay out of our builds.
get_filename_component (TOLVIN_JUCE_MODULES_DIR "${JUCE_MODULES_DIR}" ABSOLUTE)
if (NOT TOLVIN_JUCE_MODULES_DIR OR NOT EXISTS "${TOLVIN_JUCE_MODULES_DIR}")
    set (TOLVIN_JUCE_MODULES_DIR /usr/share/juce/modules)
endif ()

function (tolvin_system_juce target)
    if (MSVC)
        target_compile_options (${target} PRIVATE "/external:I${TOLVIN_JUCE_MODULES_DIR}" /external:W0)
    else ()
        target_compile_options (${target} PRIVATE -isystem "${TOLVIN_JUCE_MODULES_DIR}")
    endif ()
endfunction ()

# The image libraries the framework's graphics code calls, for a target that compiles framework
# modules itself (the host tests, the hosted benchmark). The plug-in's targets get them from the
# framework, and whatever links the shared code gets them through it.
function (tolvin_link_image_libraries target)
    if (MINGW)
        tolvin_windows_system_libraries (${target})
    else ()
        target_link_libraries (${target} PRIVATE $<TARGET_NAME_IF_EXISTS:juce::pkgconfig_JUCE_IMG_LINUX_DEPS>)
    endif ()
endfunction ()

# Code that tests or tools compile against the shared-code library: its includes and definitions,
# without compiling the framework's module sources a second time.
function (tolvin_link_shared_code target)
    target_link_libraries (${target} PRIVATE TheTolvin)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:TheTolvin,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:TheTolvin,COMPILE_DEFINITIONS>)
    tolvin_system_juce (${target})
endfunction ()
