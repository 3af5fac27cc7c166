# One test executable per area under tests/ (tests/dsp, tests/processor, …), each linking what ships:
# the shared-code library, or for the DSP tests the DSP library alone. tests/host judges the built
# binaries.

add_library (tolvin_test_support STATIC tests/common/TestMain.cpp)
tolvin_link_shared_code (tolvin_test_support)
target_include_directories (tolvin_test_support PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries (tolvin_test_support PUBLIC GTest::gtest tolvin_headless_ui)
tolvin_our_sources (tests/common/TestMain.cpp)

# The allocation guard replaces the global allocation functions of whichever executable links it.
add_library (tolvin_allocation_guard OBJECT tests/common/AllocationGuard.cpp)
target_include_directories (tolvin_allocation_guard PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests")
tolvin_our_sources (tests/common/AllocationGuard.cpp)

# The loopback HTTP server that tests answer the update check with; Winsock on Windows.
add_library (tolvin_loopback_server STATIC tests/common/LocalHttpServer.cpp)
tolvin_link_shared_code (tolvin_loopback_server)
target_include_directories (tolvin_loopback_server PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests")
if (WIN32)
    target_link_libraries (tolvin_loopback_server PUBLIC ws2_32)
endif ()
tolvin_our_sources (tests/common/LocalHttpServer.cpp)

# The DSP tests see and link only what the DSP library does (cmake/Dsp.cmake): its own folders and
# two framework modules, whose sources are compiled for them here, since the DSP library leaves those
# to the shared-code library. Nothing of the processor or the editor can be included or called.
add_library (tolvin_dsp_test_framework STATIC)
target_link_libraries (tolvin_dsp_test_framework
    PRIVATE juce::juce_core juce::juce_audio_basics juce::juce_recommended_config_flags)
# The DSP tests fetch nothing: no libcurl to link.
target_compile_definitions (tolvin_dsp_test_framework PRIVATE JUCE_USE_CURL=0)
# Under the numeric contract, as the framework's code is in the shared-code library.
target_compile_options (tolvin_dsp_test_framework PRIVATE $<TARGET_PROPERTY:tolvin_dsp,INTERFACE_COMPILE_OPTIONS>)
tolvin_system_juce (tolvin_dsp_test_framework)
if (MINGW)
    tolvin_windows_system_libraries (tolvin_dsp_test_framework)
endif ()

function (tolvin_link_dsp_only target)
    target_link_libraries (${target}
        PRIVATE tolvin_dsp tolvin_dsp_test_framework juce::juce_recommended_config_flags GTest::gtest_main)
    target_include_directories (${target} PRIVATE "${TOLVIN_DSP_INCLUDE_DIR}/own" "${PROJECT_SOURCE_DIR}/tests")
    target_include_directories (${target} SYSTEM PRIVATE "${TOLVIN_DSP_INCLUDE_DIR}/framework")
    target_compile_definitions (${target}
        PRIVATE
            $<TARGET_PROPERTY:juce::juce_core,INTERFACE_COMPILE_DEFINITIONS>
            $<TARGET_PROPERTY:juce::juce_audio_basics,INTERFACE_COMPILE_DEFINITIONS>)
endfunction ()

# One area's executable: every source under tests/<area>, linked against what ships, its tests
# labelled with the area's name and the LABELS given. A tree builds the areas whose labels it runs.
function (tolvin_add_test_area area)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "" LABELS)
    set_property (GLOBAL APPEND PROPERTY TOLVIN_DECLARED_TEST_AREAS ${area})
    set (labels ${area} ${arg_LABELS})
    if ((MINGW AND NOT "cross" IN_LIST labels) OR (area IN_LIST TOLVIN_SKIPPED_TEST_AREAS))
        return ()
    endif ()
    file (GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${area}/*.cpp")

    set (exe "tolvin_${area}_tests")
    add_executable (${exe} ${sources})
    tolvin_our_sources (${sources})
    if (area STREQUAL "dsp")
        tolvin_link_dsp_only (${exe})
    else ()
        tolvin_link_shared_code (${exe})
        target_link_libraries (${exe} PRIVATE tolvin_test_support GTest::gtest GTest::gmock)
    endif ()
    # Under an emulator (qemu-user, some thirty times slower) the long soak is cut as under the sanitizers.
    if (CMAKE_CROSSCOMPILING_EMULATOR)
        target_compile_definitions (${exe} PRIVATE TOLVIN_TESTS_EMULATED=1)
    endif ()

    if (MINGW)
        # A Wine process costs about a second to start: each executable runs once, as one test.
        tolvin_windows_test (windows.${area} "${labels}" ${exe})
    else ()
        gtest_discover_tests (${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                              PROPERTIES LABELS "${labels}" TIMEOUT 300)
    endif ()
endfunction ()

if (MINGW)
    include (WindowsTests)
endif ()
# The allocation guard replaces the global operator new and delete, which ThreadSanitizer's runtime
# defines itself; that area's checks run in the other trees.
if (TOLVIN_SANITIZER STREQUAL "thread")
    set (TOLVIN_SKIPPED_TEST_AREAS realtime)
endif ()

# Every test area. "cross": it also runs in the Windows tree, under Wine, needing no display and
# nothing of Linux's own. The others need the tools (render), heap hooks the Windows tree does not
# have (realtime), or minutes of audio (stress).
tolvin_add_test_area (brand LABELS cross)
tolvin_add_test_area (controls LABELS cross)
tolvin_add_test_area (dsp LABELS cross)
tolvin_add_test_area (editor LABELS cross)
tolvin_add_test_area (image LABELS cross)
tolvin_add_test_area (processor LABELS cross)
tolvin_add_test_area (realtime)
tolvin_add_test_area (render)
tolvin_add_test_area (stress)
tolvin_add_test_area (style LABELS cross)
tolvin_add_test_area (update LABELS cross)

# A folder of tests that no line above declares would never be built: refuse it.
file (GLOB testFolders LIST_DIRECTORIES true RELATIVE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tests/*")
get_property (declaredAreas GLOBAL PROPERTY TOLVIN_DECLARED_TEST_AREAS)
foreach (folder IN LISTS testFolders)
    if (IS_DIRECTORY "${PROJECT_SOURCE_DIR}/tests/${folder}" AND NOT folder IN_LIST declaredAreas
        AND NOT folder MATCHES "^(common|host|fuzz)$")
        message (FATAL_ERROR "tests/${folder} is not a declared test area (cmake/Tests.cmake)")
    endif ()
endforeach ()

# What single areas need besides.
if (TARGET tolvin_dsp_tests)
    # The passband figures that tools/kernel measures, with the same header.
    target_link_libraries (tolvin_dsp_tests PRIVATE tolvin_kernel_response)
endif ()
if (TARGET tolvin_realtime_tests)
    target_link_libraries (tolvin_realtime_tests PRIVATE tolvin_allocation_guard)
endif ()
if (TARGET tolvin_update_tests)
    target_link_libraries (tolvin_update_tests PRIVATE tolvin_loopback_server)
endif ()
if (TARGET tolvin_processor_tests)
    # The preset files the build wrote, which the tests hold to what the code writes.
    add_dependencies (tolvin_processor_tests tolvin-vst3-preset-files)
    target_compile_definitions (tolvin_processor_tests
                                PRIVATE TOLVIN_VST3_PRESETS_DIR="${TOLVIN_VST3_PRESETS_TARGET_PATH}")
endif ()
if (TARGET tolvin_render_tests)
    target_link_libraries (tolvin_render_tests PRIVATE tolvin_render_core)
    # The tests also run the built tool, to see exit statuses and the terminal-less stderr.
    add_dependencies (tolvin_render_tests tolvin-render)
    target_compile_definitions (tolvin_render_tests PRIVATE TOLVIN_RENDER_COMMAND="${TOLVIN_RENDER_COMMAND}")
endif ()
if (MINGW)
    return ()
endif ()

if (TOLVIN_FUZZING)
    add_subdirectory (tests/fuzz)
endif ()

# The host tests drive Linux hosts (Debian's LV2 tools, JACK, an X server).
if (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TOLVIN_SANITIZER)
    add_subdirectory (tests/host)
endif ()
