# tolvin-env.sh in the tree's root: what the scripts and the Makefile need to know about this tree,
# sourced by them instead of each spelling the artefact folder or the framework's place.
set (TOLVIN_ENVIRONMENT_LINES
     "# Written by CMake for this build tree, and sourced by scripts/ and the Makefile."
     "TOLVIN_PRODUCT_NAME='${TOLVIN_PRODUCT_NAME}'"
     "TOLVIN_VERSION='${PROJECT_VERSION}'"
     "TOLVIN_ARTEFACTS='${TOLVIN_ARTEFACTS}'"
     "TOLVIN_COMPANY_NAME='${ORVANE_COMPANY_NAME}'"
     # The factory presets' VST3 preset files (tools/vst3-presets).
     "TOLVIN_VST3_PRESETS='${TOLVIN_VST3_PRESETS_DIR}'"
     # The framework package's CMake folder, which the cross trees configure against.
     "TOLVIN_JUCE_DIR='${JUCE_DIR}'"
     "TOLVIN_JUCE_MODULES_DIR='${TOLVIN_JUCE_MODULES_DIR}'")
if (MINGW)
    list (APPEND TOLVIN_ENVIRONMENT_LINES
          "export WINEPREFIX='${TOLVIN_WINE_PREFIX}'"
          "export WINEDEBUG='${TOLVIN_WINEDEBUG}'"
          "export WINEDLLOVERRIDES='${TOLVIN_WINEDLLOVERRIDES}'")
endif ()
list (JOIN TOLVIN_ENVIRONMENT_LINES "\n" content)
# A tree of several configurations (Xcode, Visual Studio) gets one file per configuration.
if (CMAKE_CONFIGURATION_TYPES)
    file (GENERATE OUTPUT "${CMAKE_BINARY_DIR}/$<CONFIG>/tolvin-env.sh" CONTENT "${content}\n")
else ()
    file (GENERATE OUTPUT "${CMAKE_BINARY_DIR}/tolvin-env.sh" CONTENT "${content}\n")
endif ()
