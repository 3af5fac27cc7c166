# The Windows tree's tests, run under Wine (the toolchain's emulator) in a prefix of the tree's own:
# the test areas labelled "cross" (cmake/Tests.cmake; the editor's too: they draw into images and
# need no display) and the host test that loads the built VST3 through the framework's hosting.
# scripts/test-windows.sh runs them with reference renders from this machine's own build.
add_test (NAME windows.wine-prefix COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh" "${TOLVIN_WINE_PREFIX}")
set_tests_properties (windows.wine-prefix PROPERTIES FIXTURES_SETUP tolvin_wine_prefix
                      ENVIRONMENT "${TOLVIN_WINE_ENVIRONMENT}")

# Runs an executable of this tree as one test.
function (tolvin_windows_test name labels target)
    add_test (NAME ${name} COMMAND ${target} ${ARGN})
    set_tests_properties (${name} PROPERTIES LABELS "${labels}" TIMEOUT 900 FIXTURES_REQUIRED tolvin_wine_prefix
                          ENVIRONMENT "${TOLVIN_WINE_ENVIRONMENT}")
endfunction ()

# The host test: nothing of the plug-in's code linked in, only the built VST3 loaded.
# The allocation guard (cmake/Tests.cmake) counts the heap use of this executable and of the plug-ins
# it loads; the probe is a module that allocates in its process call, which the guard must see.
add_library (tolvin_allocating_probe MODULE "${TOLVIN_HOST_DIR}/probe/AllocatingProbe.cpp")
target_link_options (tolvin_allocating_probe PRIVATE -static -static-libgcc -static-libstdc++)
tolvin_our_sources ("${TOLVIN_HOST_DIR}/probe/AllocatingProbe.cpp")

add_executable (tolvin_host_tests ${TOLVIN_HOST_TEST_SOURCES})
add_dependencies (tolvin_host_tests tolvin_allocating_probe)
tolvin_our_sources (${TOLVIN_HOST_TEST_SOURCES})
tolvin_link_hosting (tolvin_host_tests)
target_compile_definitions (tolvin_host_tests
    PRIVATE
        TOLVIN_COMPANY_NAME="${ORVANE_COMPANY_NAME}"
        TOLVIN_UPDATE_CHECK=$<BOOL:${TOLVIN_UPDATE_CHECK}>
        TOLVIN_ALLOCATING_PROBE="$<TARGET_FILE:tolvin_allocating_probe>")
target_link_libraries (tolvin_host_tests PRIVATE tolvin_allocation_guard psapi)
tolvin_windows_test (windows.host host tolvin_host_tests "--gtest_filter=-*HostedEditor*")
# The editors on a private X server, alone: the pointer and the screen are shared by every window.
add_test (NAME windows.host.editors
          COMMAND "${PROJECT_SOURCE_DIR}/tests/host/with-xvfb.sh" ${CMAKE_CROSSCOMPILING_EMULATOR}
                  "$<TARGET_FILE:tolvin_host_tests>" "--gtest_filter=*HostedEditor*")
set_tests_properties (windows.host.editors PROPERTIES LABELS host TIMEOUT 900 RUN_SERIAL TRUE
                      FIXTURES_REQUIRED tolvin_wine_prefix ENVIRONMENT "${TOLVIN_WINE_ENVIRONMENT}")
