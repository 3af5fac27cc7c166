# One test executable per area under tests/ (tests/dsp, tests/processor, …), each linking the
# shared-code library, so a test exercises exactly what ships. tests/host judges the built binaries.
if (MINGW)
    # Debian ships GoogleTest built for Linux only, and its sources: built here for the target.
    set (INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its project names its targets GTest::gtest and GTest::gmock, as the installed package does.
    add_subdirectory (/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
else ()
    find_package (GTest REQUIRED)
endif ()
include (GoogleTest)

# Code that tests or tools compile against the shared-code library: its includes and definitions,
# without compiling the framework's module sources a second time.
function (tolvin_link_shared_code target)
    target_link_libraries (${target} PRIVATE TheTolvin)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:TheTolvin,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:TheTolvin,COMPILE_DEFINITIONS>)
    tolvin_system_juce (${target})
endfunction ()

add_library (tolvin_test_support STATIC tests/common/TestMain.cpp)
tolvin_link_shared_code (tolvin_test_support)
target_include_directories (tolvin_test_support PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries (tolvin_test_support PUBLIC GTest::gtest)
tolvin_our_sources (tests/common/TestMain.cpp)

# Hosting is switched on in the host tests and the hosted benchmark only; the plug-in itself never
# hosts anything. Each host build adds the formats it hosts and where their bundles are.
set (TOLVIN_HOSTING_BASE_DEFINITIONS
     JUCE_PLUGINHOST_VST3=1
     JUCE_MODAL_LOOPS_PERMITTED=1
     JUCE_WEB_BROWSER=0
     JUCE_USE_CURL=0
     JUCE_DISPLAY_SPLASH_SCREEN=0
     JUCE_REPORT_APP_USAGE=0
     # The hosted renders read their references as WAV; no other codec is needed.
     JUCE_USE_FLAC=0
     JUCE_USE_OGGVORBIS=0)

# The allocation guard replaces the global allocation functions of whichever executable links it.
add_library (tolvin_allocation_guard OBJECT tests/common/AllocationGuard.cpp)
target_include_directories (tolvin_allocation_guard PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests")
tolvin_our_sources (tests/common/AllocationGuard.cpp)

# Windows: the areas that run under Wine and need no display (cmake/WindowsTests.cmake).
if (MINGW)
    include (WindowsTests)
    return ()
endif ()

set (TOLVIN_SPECIAL_TEST_DIRS common host fuzz)
# The allocation guard replaces the global operator new and delete, which
# ThreadSanitizer's runtime defines itself; that area's checks run in the other trees.
if (TOLVIN_SANITIZER STREQUAL "thread")
    list (APPEND TOLVIN_SPECIAL_TEST_DIRS realtime)
endif ()
file (GLOB TOLVIN_TEST_AREAS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}/tests/*")
foreach (area IN LISTS TOLVIN_TEST_AREAS)
    if (NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests/${area}" OR area IN_LIST TOLVIN_SPECIAL_TEST_DIRS)
        continue ()
    endif ()
    file (GLOB_RECURSE areaSources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${area}/*.cpp")
    if (NOT areaSources)
        continue ()
    endif ()
    set (exe "tolvin_${area}_tests")
    add_executable (${exe} ${areaSources})
    tolvin_link_shared_code (${exe})
    target_link_libraries (${exe} PRIVATE tolvin_test_support GTest::gtest GTest::gmock)
    tolvin_our_sources (${areaSources})
    # Under an emulator (qemu-user, some thirty times slower) the long soak is cut as under the sanitizers.
    if (CMAKE_CROSSCOMPILING_EMULATOR)
        target_compile_definitions (${exe} PRIVATE TOLVIN_TESTS_EMULATED=1)
    endif ()
    gtest_discover_tests (${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                          PROPERTIES LABELS ${area} TIMEOUT 300)
endforeach ()

# The DSP tests hold the passband figures that tools/kernel measures, with the same header.
if (TARGET tolvin_dsp_tests)
    target_include_directories (tolvin_dsp_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tools/kernel")
endif ()

if (TARGET tolvin_realtime_tests)
    target_link_libraries (tolvin_realtime_tests PRIVATE tolvin_allocation_guard)
endif ()

if (TOLVIN_FUZZING)
    add_subdirectory (tests/fuzz)
endif ()

# The host tests drive Linux hosts (Debian's LV2 tools, JACK, an X server).
if (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TOLVIN_SANITIZER)
    add_subdirectory (tests/host)
endif ()
