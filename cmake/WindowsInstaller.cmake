# What the Windows installer takes from the build (packaging/windows/installer.nsi): the product's and
# maker's names, the version and the copyright line the binaries carry, written into the tree for
# makensis. Also gives the VST3 the version resource the framework gives the Standalone only.
if (NOT MINGW)
    return ()
endif ()

get_target_property (TOLVIN_INSTALLER_PRODUCT TheTolvin JUCE_PRODUCT_NAME)
get_target_property (TOLVIN_INSTALLER_ID TheTolvin JUCE_BUNDLE_ID)
configure_file (packaging/windows/installer-settings.nsh.in "${CMAKE_BINARY_DIR}/installer-settings.nsh" @ONLY)

# The framework writes the Standalone's resource script (company, product, versions, copyright) from
# the plug-in's settings; the VST3 takes the same one, so Explorer shows both alike.
get_target_property (generatedSources TheTolvin JUCE_GENERATED_SOURCES_DIRECTORY)
target_sources (TheTolvin_VST3 PRIVATE "${generatedSources}/resources.rc")
