# Fixes to the framework version we build against, applied to build-tree copies of single framework
# files that only our format wrappers compile. Each fix names the version it is for, the exact text
# it replaces and why; configure fails if that text is not there exactly once, so a framework update
# can neither skip a fix silently nor apply it to code it was not written for. docs/framework-fixes.md
# says when each one can go.
set (TOLVIN_FRAMEWORK_FIXES_DIR "${CMAKE_BINARY_DIR}/framework-fixes")

# tolvin_fixed_framework_copy (<file below the modules folder> <text to replace> <replacement>
#                              <reason>)
# Writes a copy of the file with the text replaced, at the same path below
# TOLVIN_FRAMEWORK_FIXES_DIR; written only when it differs, so a new configure rebuilds nothing.
function (tolvin_fixed_framework_copy file before after reason)
    set (original "${TOLVIN_JUCE_MODULES_DIR}/${file}")
    if (NOT EXISTS "${original}")
        message (FATAL_ERROR "Framework fix (${reason}): ${original} does not exist")
    endif ()

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    file (READ "${original}" text)
    string (LENGTH "${before}" beforeLength)
    set (rest "${text}")
    set (found 0)
    while (TRUE)
        string (FIND "${rest}" "${before}" at)
        if (at EQUAL -1)
            break ()
        endif ()
        math (EXPR found "${found} + 1")
        math (EXPR at "${at} + ${beforeLength}")
        string (SUBSTRING "${rest}" ${at} -1 rest)
    endwhile ()
    if (NOT found EQUAL 1)
        message (FATAL_ERROR "Framework fix (${reason}): expected the text '${before}' exactly once in "
                             "${original}, found it ${found} times. Check whether this framework "
                             "version still needs the fix (docs/framework-fixes.md).")
    endif ()
    string (REPLACE "${before}" "${after}" fixed "${text}")
    tolvin_framework_copy ("${file}" "${fixed}")
    message (STATUS "Framework fix: ${reason}")
endfunction ()

# A copy of a framework file with the given content, for files that must sit beside a fixed one.
function (tolvin_framework_copy file content)
    set (copy "${TOLVIN_FRAMEWORK_FIXES_DIR}/${file}")
    file (WRITE "${copy}.new" "${content}")
    configure_file ("${copy}.new" "${copy}" COPYONLY)
    file (REMOVE "${copy}.new")
endfunction ()

# Written against 7.0.5. Another version may or may not have the faults: the host tests' allocation
# checks tell, and each fix below says what to look for.
if (NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
    message (WARNING "Framework ${JUCE_VERSION}: the wrapper fixes written for 7.0.5 are not applied. "
                     "Check docs/framework-fixes.md and the HostedRealtime host tests.")
    return ()
endif ()

# VST3, JUCE 7.0.5: ClientBufferMapperData::setUpInputChannels copies each bus's channel mapping,
# which holds a std::vector, on every process() call: an allocation and a free on the audio thread
# per bus per block. Later versions take it by reference. The wrapper includes this header by its
# module path, so the fixed copy goes ahead of the framework on the VST3 target's include path.
if (TARGET TheTolvin_VST3)
    tolvin_fixed_framework_copy (juce_audio_processors/format_types/juce_VST3Common.h
        "const auto mapping = map[busIndex];"
        "const auto& mapping = map[busIndex];"
        "VST3 wrapper: no channel-mapping copy per block")
    target_include_directories (TheTolvin_VST3 BEFORE PRIVATE "${TOLVIN_FRAMEWORK_FIXES_DIR}")
endif ()

# LV2, JUCE 7.0.5: run() resizes its working buffer to each block keeping the old content, and
# AudioBuffer::setSize then reallocates whenever a block is longer than the one before, however much
# was prepared. The content is overwritten from the input ports straight after, so nothing needs
# keeping, and without that setSize reuses the prepared memory. The wrapper source includes the
# client file by a relative path, so both are copied and the copy replaces the wrapper source.
if (TARGET TheTolvin_LV2)
    set (lv2Wrapper juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp)
    tolvin_fixed_framework_copy (juce_audio_plugin_client/LV2/juce_LV2_Client.cpp
        "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);"
        "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), false, false, true);"
        "LV2 wrapper: no reallocation when a block is longer than the last")
    file (READ "${TOLVIN_JUCE_MODULES_DIR}/${lv2Wrapper}" wrapperSource)
    tolvin_framework_copy (${lv2Wrapper} "${wrapperSource}")

    get_target_property (clientSources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    list (TRANSFORM clientSources REPLACE "^.*/${lv2Wrapper}$" "${TOLVIN_FRAMEWORK_FIXES_DIR}/${lv2Wrapper}")
    if (NOT "${TOLVIN_FRAMEWORK_FIXES_DIR}/${lv2Wrapper}" IN_LIST clientSources)
        message (FATAL_ERROR "Framework fix: ${lv2Wrapper} is not among the LV2 client's sources")
    endif ()
    set_target_properties (juce_audio_plugin_client_LV2 PROPERTIES INTERFACE_SOURCES "${clientSources}")
endif ()
