# The drift DSP as a library of its own, built under the numeric contract.
#
# It sees only the juce_core and juce_audio_basics headers and its own folders (src/dsp, src/common):
# its include path is made of build-tree links to just those, so a GUI or processor include in the
# DSP fails to build. The framework modules' sources still compile once, in the shared-code library
# that links this one; linking the framework's module targets here would compile them a second time.
set (TOLVIN_DSP_INCLUDE_DIR "${CMAKE_BINARY_DIR}/dsp-include")
file (MAKE_DIRECTORY "${TOLVIN_DSP_INCLUDE_DIR}/framework" "${TOLVIN_DSP_INCLUDE_DIR}/own")
foreach (module IN ITEMS juce_core juce_audio_basics)
    file (CREATE_LINK "${TOLVIN_JUCE_MODULES_DIR}/${module}" "${TOLVIN_DSP_INCLUDE_DIR}/framework/${module}"
          SYMBOLIC)
endforeach ()
foreach (folder IN ITEMS dsp common)
    file (CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/src/${folder}" "${TOLVIN_DSP_INCLUDE_DIR}/own/${folder}" SYMBOLIC)
endforeach ()

file (GLOB_RECURSE TOLVIN_DSP_SOURCES CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/src/dsp/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/src/dsp/*.h"
      "${CMAKE_CURRENT_SOURCE_DIR}/src/dsp/*.inl")
add_library (tolvin_dsp STATIC ${TOLVIN_DSP_SOURCES})
tolvin_our_sources (${TOLVIN_DSP_SOURCES})
target_include_directories (tolvin_dsp PRIVATE "${TOLVIN_DSP_INCLUDE_DIR}/own")
target_include_directories (tolvin_dsp SYSTEM PRIVATE "${TOLVIN_DSP_INCLUDE_DIR}/framework")
target_compile_definitions (tolvin_dsp
    PRIVATE
        $<TARGET_PROPERTY:juce::juce_core,INTERFACE_COMPILE_DEFINITIONS>
        $<TARGET_PROPERTY:juce::juce_audio_basics,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries (tolvin_dsp PRIVATE juce::juce_recommended_config_flags)
# Linked into the plug-in's loadable modules, like the shared-code library, and built as it is.
set_target_properties (tolvin_dsp PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# The numeric contract (src/dsp/NumericContract.h): the DSP's output must not depend on the compiler,
# so no multiply and add may be contracted into a fused multiply-add (GCC contracts by default in GNU
# mode, clang within an expression; aarch64 always has the instruction) and nothing may use
# fast-math. PUBLIC, because the DSP's per-sample code is inline and compiles wherever its headers
# are included: the shared-code library, the tools and the tests' plain reference.
if (MSVC)
    target_compile_options (tolvin_dsp PUBLIC /fp:precise)
else ()
    target_compile_options (tolvin_dsp PUBLIC -ffp-contract=off -fno-fast-math)
endif ()

# The AVX2 build of the read and the motion keeps eight-float vectors on the stack, which 64-bit
# Windows aligns to 16 bytes only, while GCC there still moves them with aligned instructions; the
# assembler makes every such move an unaligned one (as fast on aligned data, and the same bits).
if (MINGW)
    target_compile_options (tolvin_dsp PRIVATE -Wa,-muse-unaligned-vector-move)
endif ()

# The plain code that compilers without GCC's vector extensions take (MSVC among them), built here
# so that it is tested: make test-portable.
option (TOLVIN_PORTABLE_DSP "Build the DSP's plain code instead of its vector code" OFF)
if (TOLVIN_PORTABLE_DSP)
    target_compile_definitions (tolvin_dsp PUBLIC TOLVIN_PORTABLE_DSP=1)
endif ()
