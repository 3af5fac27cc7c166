# The framework's plug-in hosting, built once for the host tests (tests/host, the Windows tree's
# cmake/WindowsTests.cmake) and the hosted benchmark (tools/bench): they load the built VST3 (and on
# Linux the LV2) as a host does. The library links nothing of the plug-in's own code; only the hosted
# benchmark adds the shared code, for the processor it times beside the wrappers. The plug-in itself
# never hosts anything.
# Linux trees (not the sanitizers') and the Windows tree host; the sanitizer trees test the code itself.
if (NOT (MINGW OR (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TOLVIN_SANITIZER)))
    return ()
endif ()

set (TOLVIN_HOST_DIR "${PROJECT_SOURCE_DIR}/tests/host")

# The host test's sources, the same list for every platform: each file holds what its platform runs.
set (TOLVIN_HOST_TEST_SOURCES HostMain.cpp HostedEditorInputTests.cpp HostedRealtimeTests.cpp HostedRenderTests.cpp
                              LifecycleTests.cpp ModuleExitTests.cpp ModuleUnloadTests.cpp PluginHostTests.cpp RawVst3EditorTests.cpp RawVst3Host.cpp ScreenCapture.cpp StallingProxy.cpp
                              Vst3PresetTests.cpp)
list (TRANSFORM TOLVIN_HOST_TEST_SOURCES PREPEND "${TOLVIN_HOST_DIR}/")

set (TOLVIN_HOSTING_DEFINITIONS
     JUCE_PLUGINHOST_VST3=1
     JUCE_MODAL_LOOPS_PERMITTED=1
     JUCE_WEB_BROWSER=0
     JUCE_USE_CURL=0
     JUCE_DISPLAY_SPLASH_SCREEN=0
     JUCE_REPORT_APP_USAGE=0
     # The hosted renders read their references as WAV; no other codec is needed.
     JUCE_USE_FLAC=0
     JUCE_USE_OGGVORBIS=0
     # Where the plug-in bundles are, as the framework's plug-in targets record them; the test binary
     # takes others from TOLVIN_VST3_BUNDLE and TOLVIN_LV2_BUNDLE in its environment.
     TOLVIN_VST3_BUNDLE="$<GENEX_EVAL:$<TARGET_PROPERTY:TheTolvin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
     TOLVIN_VST3_PRESETS="${TOLVIN_VST3_PRESETS_DIR}")
if (MINGW)
    list (APPEND TOLVIN_HOSTING_DEFINITIONS JUCE_PLUGINHOST_LV2=0)
else ()
    set (TOLVIN_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:TheTolvin_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
    list (APPEND TOLVIN_HOSTING_DEFINITIONS
          JUCE_PLUGINHOST_LV2=1
          TOLVIN_LV2_BUNDLE="${TOLVIN_LV2_BUNDLE}"
          TOLVIN_LV2_URI="${TOLVIN_LV2_URI}")
endif ()

add_library (tolvin_hosting STATIC "${TOLVIN_HOST_DIR}/HostSupport.cpp")
tolvin_our_sources ("${TOLVIN_HOST_DIR}/HostSupport.cpp")
tolvin_system_juce (tolvin_hosting)
# Private: consumers take every definition through tolvin_link_hosting.
target_compile_definitions (tolvin_hosting PRIVATE ${TOLVIN_HOSTING_DEFINITIONS})
target_include_directories (tolvin_hosting PUBLIC "${TOLVIN_HOST_DIR}")
# HostSupport reports a plug-in that does not load as a test failure.
target_link_libraries (tolvin_hosting
    PUBLIC GTest::gtest
    PRIVATE juce::juce_audio_processors juce::juce_audio_formats juce::juce_recommended_config_flags)
tolvin_link_image_libraries (tolvin_hosting)

# An executable that hosts: the hosting library's includes and definitions, without compiling the
# framework's module sources a second time, and the plug-ins built before it runs.
function (tolvin_link_hosting target)
    target_link_libraries (${target} PRIVATE tolvin_hosting juce::juce_recommended_config_flags)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:tolvin_hosting,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:tolvin_hosting,COMPILE_DEFINITIONS>)
    tolvin_system_juce (${target})
    add_dependencies (${target} TheTolvin_VST3 tolvin-vst3-preset-files)
    if (NOT MINGW)
        add_dependencies (${target} TheTolvin_LV2)
    endif ()
endfunction ()
