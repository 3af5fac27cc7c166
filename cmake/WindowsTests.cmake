# The Windows tree's tests, run under Wine (the toolchain's emulator) in a prefix of the tree's own:
# every unit-test area (the editor's too: they draw into images and need no display), each
# executable once as one test (a Wine process costs about a second to start), and the host test that
# loads the built VST3 through the framework's hosting. scripts/test-windows.sh runs them with
# reference renders from this machine's own build.
set (TOLVIN_WINDOWS_TEST_AREAS dsp processor update image editor controls brand style)
set (TOLVIN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
add_test (NAME windows.wine-prefix COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh" "${TOLVIN_WINE_PREFIX}")
set_tests_properties (windows.wine-prefix PROPERTIES FIXTURES_SETUP tolvin_wine_prefix)

# Runs an executable of this tree as one test.
function (tolvin_windows_test name label target)
    add_test (NAME ${name} COMMAND ${target} ${ARGN})
    set_tests_properties (${name} PROPERTIES LABELS ${label} TIMEOUT 900 FIXTURES_REQUIRED tolvin_wine_prefix
                          ENVIRONMENT "WINEPREFIX=${TOLVIN_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endfunction ()

foreach (area IN LISTS TOLVIN_WINDOWS_TEST_AREAS)
    file (GLOB areaSources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${area}/*.cpp")
    set (exe "tolvin_${area}_tests")
    add_executable (${exe} ${areaSources})
    tolvin_link_shared_code (${exe})
    target_link_libraries (${exe} PRIVATE tolvin_test_support GTest::gtest GTest::gmock)
    tolvin_our_sources (${areaSources})
    tolvin_windows_test (windows.${area} ${area} ${exe} ${TOLVIN_WINDOWS_TEST_ARGS_${area}})
endforeach ()
target_include_directories (tolvin_dsp_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tools/kernel")
# The update tests' loopback server uses Winsock.
target_link_libraries (tolvin_update_tests PRIVATE ws2_32)

# The host test: nothing of the plug-in's code linked in, only the built VST3 loaded.
set (hostDir "${CMAKE_CURRENT_SOURCE_DIR}/tests/host")
set (hostSources "${hostDir}/HostMain.cpp" "${hostDir}/HostSupport.cpp" "${hostDir}/PluginHostTests.cpp"
                 "${hostDir}/HostedRenderTests.cpp" "${hostDir}/HostedRealtimeTests.cpp"
                 "${hostDir}/HostedEditorInputTests.cpp")

# The allocation guard (cmake/Tests.cmake) counts the heap use of this executable and of the plug-ins
# it loads; the probe is a module that allocates in its process call, which the guard must see.
add_library (tolvin_allocating_probe MODULE "${hostDir}/probe/AllocatingProbe.cpp")
target_link_options (tolvin_allocating_probe PRIVATE -static -static-libgcc -static-libstdc++)
tolvin_our_sources ("${hostDir}/probe/AllocatingProbe.cpp")

add_executable (tolvin_host_tests ${hostSources})
add_dependencies (tolvin_host_tests TheTolvin_VST3 tolvin_allocating_probe)
tolvin_our_sources (${hostSources})
tolvin_system_juce (tolvin_host_tests)
target_compile_definitions (tolvin_host_tests
    PRIVATE
        ${TOLVIN_HOSTING_BASE_DEFINITIONS}
        JUCE_PLUGINHOST_LV2=0
        TOLVIN_VST3_BUNDLE="$<GENEX_EVAL:$<TARGET_PROPERTY:TheTolvin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        TOLVIN_COMPANY_NAME="${ORVANE_COMPANY_NAME}"
        TOLVIN_ALLOCATING_PROBE="$<TARGET_FILE:tolvin_allocating_probe>")
target_link_libraries (tolvin_host_tests
    PRIVATE juce::juce_audio_processors juce::juce_audio_formats juce::juce_recommended_config_flags
            tolvin_allocation_guard GTest::gtest psapi)
tolvin_windows_system_libraries (tolvin_host_tests)
tolvin_windows_test (windows.host host tolvin_host_tests "--gtest_filter=-*HostedEditor*")
# The editors on a private X server, alone: the pointer and the screen are shared by every window.
add_test (NAME windows.host.editors
          COMMAND "${PROJECT_SOURCE_DIR}/tests/host/with-xvfb.sh" ${CMAKE_CROSSCOMPILING_EMULATOR}
                  "$<TARGET_FILE:tolvin_host_tests>" "--gtest_filter=*HostedEditor*")
set_tests_properties (windows.host.editors PROPERTIES LABELS host TIMEOUT 900 RUN_SERIAL TRUE
                      FIXTURES_REQUIRED tolvin_wine_prefix
                      ENVIRONMENT "WINEPREFIX=${TOLVIN_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
