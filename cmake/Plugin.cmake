# The plug-in: one shared-code static library (target TheTolvin) holding all product code,
# plus one thin wrapper per format.
# The LV2 wrapper's manifest is written at build time by running the plug-in, which a cross build for
# Windows cannot do; Windows hosts load VST3.
set (TOLVIN_FORMATS VST3)
if (NOT WIN32)
    list (APPEND TOLVIN_FORMATS LV2)
endif ()
list (APPEND TOLVIN_FORMATS Standalone)
if (APPLE)
    list (APPEND TOLVIN_FORMATS AU)
endif ()

# Where the framework puts the shared code and the plug-ins' bundles, per configuration.
set (TOLVIN_ARTEFACTS "$<TARGET_FILE_DIR:TheTolvin>")
# Where the build writes the factory presets' VST3 preset files (tools/vst3-presets): below the maker's
# and the plug-in's names, as VST3 hosts look for them.
set (TOLVIN_VST3_PRESETS_DIR "${CMAKE_BINARY_DIR}/vst3-presets/${ORVANE_COMPANY_NAME}/${TOLVIN_PRODUCT_NAME}")

juce_add_plugin (TheTolvin
    PRODUCT_NAME "${TOLVIN_PRODUCT_NAME}"
    COMPANY_NAME "${ORVANE_COMPANY_NAME}"
    COMPANY_WEBSITE "${ORVANE_WEBSITE_BASE_URL}"
    COMPANY_EMAIL "${ORVANE_SUPPORT_EMAIL}"
    COMPANY_COPYRIGHT "${TOLVIN_COPYRIGHT_LINE}"
    BUNDLE_ID "example.orvane-audio.the-tolvin"
    VERSION "${PROJECT_VERSION}"
    DESCRIPTION "Creative Drift Processor"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    PLUGIN_MANUFACTURER_CODE Orvn
    PLUGIN_CODE Tlvn
    AU_EXPORT_PREFIX TheTolvinAU
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx Modulation
    LV2URI "${TOLVIN_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${TOLVIN_FORMATS})

# Everything under src/ but the DSP, which is a library of its own (cmake/Dsp.cmake).
file (GLOB_RECURSE TOLVIN_SOURCES CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/src/*.h")
list (FILTER TOLVIN_SOURCES EXCLUDE REGEX "/src/dsp/")
target_sources (TheTolvin PRIVATE ${TOLVIN_SOURCES})
tolvin_our_sources (${TOLVIN_SOURCES})
tolvin_system_juce (TheTolvin)

target_include_directories (TheTolvin PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")

target_compile_definitions (TheTolvin
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        # Debian's package defines the LV2 URI as the product name before reading ours.
        JucePlugin_LV2URI="${TOLVIN_LV2_URI}"
        ORVANE_COMPANY_NAME="${ORVANE_COMPANY_NAME}"
        ORVANE_LEGAL_NAME="${ORVANE_LEGAL_NAME}"
        ORVANE_DEVELOPER_NAME="${ORVANE_DEVELOPER_NAME}"
        ORVANE_WEBSITE_BASE_URL="${ORVANE_WEBSITE_BASE_URL}"
        ORVANE_WEBSITE_DISPLAY="${ORVANE_WEBSITE_DISPLAY}"
        ORVANE_SUPPORT_EMAIL="${ORVANE_SUPPORT_EMAIL}"
        TOLVIN_COPYRIGHT_YEAR=${TOLVIN_COPYRIGHT_YEAR}
        TOLVIN_UPDATE_CHECK=$<BOOL:${TOLVIN_UPDATE_CHECK}>)

# Debian's JUCE switches FLAC and Vorbis to the system libraries but never links them; it also calls
# libvorbis and libogg directly. Elsewhere the framework compiles its own copies.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules (TOLVIN_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
endif ()

target_link_libraries (TheTolvin
    PRIVATE
        juce::juce_audio_utils
        $<TARGET_NAME_IF_EXISTS:PkgConfig::TOLVIN_CODECS>
    PUBLIC
        tolvin_dsp
        juce::juce_recommended_config_flags)

if (MINGW)
    tolvin_windows_system_libraries (TheTolvin)
endif ()

# The update check drives libcurl itself wherever it is linked: the framework links it on Linux
# (NEEDS_CURL above), and for Windows it is cross-built (cmake/Windows.cmake).
if (MINGW)
    target_link_libraries (TheTolvin PRIVATE CURL::libcurl)
endif ()
if (MINGW OR CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_compile_definitions (TheTolvin PUBLIC TOLVIN_UPDATE_LIBCURL=1)
endif ()

# Sanitizer trees test the library; the format wrappers are judged by the host tests of the main tree.
if (TOLVIN_SANITIZER)
    foreach (wrapper IN ITEMS TheTolvin_VST3 TheTolvin_LV2 TheTolvin_Standalone TheTolvin_AU)
        if (TARGET ${wrapper})
            set_target_properties (${wrapper} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        endif ()
    endforeach ()
endif ()

# On Linux the plug-in modules stay mapped once loaded (as a GCC build's always do, through the
# standard library's unique symbols): a host that unloads the module while one of its instances is
# alive, as some do when they quit, would otherwise take the code from under the framework's message
# thread and the update check, which run until the instance goes.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach (module IN ITEMS TheTolvin_VST3 TheTolvin_LV2)
        if (TARGET ${module})
            target_link_options (${module} PRIVATE "LINKER:-z,nodelete")
        endif ()
    endforeach ()
endif ()
