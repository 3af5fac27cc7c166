# GoogleTest, for the tests and for what reports through it (the hosted benchmark's loading), and the
# headless UI helpers that the screenshots tool shares with the editor tests.
if (MINGW)
    # Debian ships GoogleTest built for Linux only, and its sources: built here for the target.
    set (INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its project names its targets GTest::gtest and GTest::gmock, as the installed package does.
    add_subdirectory (/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
else ()
    find_package (GTest REQUIRED)
endif ()
include (GoogleTest)

# Header-only: a window with a peer that draws into an image, clicks and keys, menus shown in place.
add_library (tolvin_headless_ui INTERFACE)
target_include_directories (tolvin_headless_ui INTERFACE "${PROJECT_SOURCE_DIR}/tests")
