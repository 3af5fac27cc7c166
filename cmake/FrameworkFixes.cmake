# Fixes to the framework version we build against, applied to build-tree copies of single framework
# files, which only the affected targets compile. Each fix names the version it is for, the exact text
# it replaces and why; configure fails if that text is not there exactly once, so a framework update
# can neither skip a fix silently nor apply it to code it was not written for. docs/framework-fixes.md
# says when each one can go.
set (TOLVIN_FRAMEWORK_FIXES_DIR "${CMAKE_BINARY_DIR}/framework-fixes")

# tolvin_fixed_framework_copy (<file below the modules folder>
#                              FIX <reason> <text to replace> <replacement> [FIX …])
# Writes a copy of the file with each text replaced in turn, at the same path below
# TOLVIN_FRAMEWORK_FIXES_DIR; written only when it differs, so a new configure rebuilds nothing.
function (tolvin_fixed_framework_copy file)
    set (original "${TOLVIN_JUCE_MODULES_DIR}/${file}")
    if (NOT EXISTS "${original}")
        message (FATAL_ERROR "Framework fix: ${original} does not exist")
    endif ()

    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    file (READ "${original}" text)

    # Arguments one by one (ARGVn): the texts hold semicolons, which a list would split at.
    math (EXPR last "${ARGC} - 1")
    if (last LESS 4)
        message (FATAL_ERROR "tolvin_fixed_framework_copy: no FIX given for ${file}")
    endif ()
    foreach (fixAt RANGE 1 ${last} 4)
        math (EXPR reasonAt "${fixAt} + 1")
        math (EXPR beforeAt "${fixAt} + 2")
        math (EXPR afterAt "${fixAt} + 3")
        if (NOT ARGV${fixAt} STREQUAL "FIX" OR afterAt GREATER last)
            message (FATAL_ERROR "tolvin_fixed_framework_copy: expected FIX <reason> <before> <after>")
        endif ()
        set (reason "${ARGV${reasonAt}}")
        set (before "${ARGV${beforeAt}}")
        tolvin_count_occurrences (text before found)
        if (NOT found EQUAL 1)
            message (FATAL_ERROR "Framework fix (${reason}): expected the text '${before}' exactly once in "
                                 "${original}, found it ${found} times. Check whether this framework "
                                 "version still needs the fix (docs/framework-fixes.md).")
        endif ()
        string (REPLACE "${before}" "${ARGV${afterAt}}" text "${text}")
        message (STATUS "Framework fix: ${reason}")
    endforeach ()

    tolvin_framework_copy ("${file}" "${text}")
endfunction ()

# Sets `result` to how often the text in variable `needleVariable` occurs, without overlaps, in the
# text in variable `textVariable`. (Passed by name: the texts hold semicolons.)
function (tolvin_count_occurrences textVariable needleVariable result)
    string (LENGTH "${${needleVariable}}" needleLength)
    set (rest "${${textVariable}}")
    set (found 0)
    while (TRUE)
        string (FIND "${rest}" "${${needleVariable}}" at)
        if (at EQUAL -1)
            break ()
        endif ()
        math (EXPR found "${found} + 1")
        math (EXPR at "${at} + ${needleLength}")
        string (SUBSTRING "${rest}" ${at} -1 rest)
    endwhile ()
    set (${result} ${found} PARENT_SCOPE)
endfunction ()

# A copy of a framework file with the given content, for files that must sit beside a fixed one.
function (tolvin_framework_copy file content)
    set (copy "${TOLVIN_FRAMEWORK_FIXES_DIR}/${file}")
    file (WRITE "${copy}.new" "${content}")
    configure_file ("${copy}.new" "${copy}" COPYONLY)
    file (REMOVE "${copy}.new")
endfunction ()

# Makes a verbatim copy of a framework module source and compiles it in place of the original in the
# given framework target, so that the copy's relative includes find the fixed files written beside it.
function (tolvin_framework_source_in_place target file)
    set (original "${TOLVIN_JUCE_MODULES_DIR}/${file}")
    set (copy "${TOLVIN_FRAMEWORK_FIXES_DIR}/${file}")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    file (READ "${original}" source)
    tolvin_framework_copy ("${file}" "${source}")

    get_target_property (sources ${target} INTERFACE_SOURCES)
    list (TRANSFORM sources REPLACE "^.*/${file}$" "${copy}")
    if (NOT "${copy}" IN_LIST sources)
        message (FATAL_ERROR "Framework fix: ${file} is not among the sources of ${target}")
    endif ()
    set_target_properties (${target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction ()

# Written against 7.0.5. Another version may or may not have the faults, and without the fixes the
# LV2 bundle ships without its presets, so configuring stops there unless TOLVIN_UNCHECKED_FRAMEWORK
# says to go on without them (to try a new version: the host tests' allocation checks tell what is
# still needed, and each fix below says what to look for).
option (TOLVIN_UNCHECKED_FRAMEWORK "Build with a framework version the fixes were not written for, without them" OFF)
if (NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
    set (unfixed "Framework ${JUCE_VERSION}: the wrapper fixes are written for 7.0.5")
    if (NOT TOLVIN_UNCHECKED_FRAMEWORK)
        message (FATAL_ERROR "${unfixed}. Check docs/framework-fixes.md and the HostedRealtime host tests, "
                             "or configure with -DTOLVIN_UNCHECKED_FRAMEWORK=ON to build without them.")
    endif ()
    message (WARNING "${unfixed} and are not applied (TOLVIN_UNCHECKED_FRAMEWORK).")
    return ()
endif ()

# VST3, JUCE 7.0.5: ClientBufferMapperData::setUpInputChannels copies each bus's channel mapping,
# which holds a std::vector, on every process() call: an allocation and a free on the audio thread
# per bus per block. Later versions take it by reference. The wrapper includes this header by its
# module path, so the fixed copy goes ahead of the framework on the VST3 target's include path.
if (TARGET TheTolvin_VST3)
    tolvin_fixed_framework_copy (juce_audio_processors/format_types/juce_VST3Common.h
        FIX "VST3 wrapper: no channel-mapping copy per block"
            "const auto mapping = map[busIndex];"
            "const auto& mapping = map[busIndex];")
    target_include_directories (TheTolvin_VST3 BEFORE PRIVATE "${TOLVIN_FRAMEWORK_FIXES_DIR}")
endif ()

# LV2, JUCE 7.0.5: run() resizes its working buffer to each block keeping the old content, and
# AudioBuffer::setSize then reallocates whenever a block is longer than the one before, however much
# was prepared. The content is overwritten from the input ports straight after, so nothing needs
# keeping, and without that setSize reuses the prepared memory. The wrapper source includes the
# client file by a relative path, so both are copied and the copy replaces the wrapper source.
if (TARGET TheTolvin_LV2)
    tolvin_fixed_framework_copy (juce_audio_plugin_client/LV2/juce_LV2_Client.cpp
        FIX "LV2 wrapper: no reallocation when a block is longer than the last"
            "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);"
            "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), false, false, true);"
        # The Turtle the bundle's manifest helper writes, below: the factory presets in place of one
        # blank program preset, and statements the LV2 schemas accept (sord_validate).
        FIX "LV2: the wrapper sees the factory presets and how each parameter's values travel"
            [==[#include <fstream>
]==]
            [==[#include <fstream>

#include "processor/Lv2Presets.h"
#include "processor/Lv2Values.h"
]==]
        FIX "LV2 Turtle: the factory presets, in presets.ttl, instead of one blank program preset"
            [==[        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)
        {
            os << "<" << getPresetUri (i) << ">\n"
                  "\ta pset:Preset ;\n"
                  "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
                  "\trdfs:label \"" << proc.getProgramName (i) << "\" ;\n"
                  "\tstate:state [ <" << JucePluginLV2UriProgram << "> \"" << i << "\"^^xsd:int ; ] .\n"
                  "\n";
        }
]==]
            [==[        if (const auto presets = ::Tolvin::Lv2Presets::write (libraryPath.getParentDirectory(), JucePlugin_LV2URI,
                                                              JucePluginLV2UriState, os); ! presets)
            return presets;
]==]
        FIX "LV2 Turtle: the plug-in is a doap:Project, which its maintainer and release describe"
            [==["\tdoap:name \"" JucePlugin_Name "\" ;\n"]==]
            [==["\ta doap:Project ;\n"
              "\tdoap:name \"" JucePlugin_Name "\" ;\n"]==]
        FIX "LV2 Turtle: the maker's e-mail as a mailto: address, not a file in the bundle"
            [==["\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"]==]
            [==["\t\tfoaf:mbox <mailto:" JucePlugin_ManufacturerEmail "> ;\n"]==]
        FIX "LV2 Turtle: ui:noUserResize is a feature, not extension data"
            [==["\t\tui:noUserResize ,\n" // resize and noUserResize are always present in the extension data array
]==]
            [==[ // ui:noUserResize is a feature, not extension data (it is offered as one below)
]==]
        FIX "LV2 Turtle: port properties only on ports; a switch or a choice says so by its range"
            [==["\tlv2:portProperty lv2:enumeration " << (param.isBoolean() ? ", lv2:toggled " : "") << ";\n"]==]
            ""
        FIX "LV2 Turtle: a switch ranges over atom:Bool, a choice over atom:Int"
            [==["\trdfs:range atom:Float ;\n"]==]
            [==["\trdfs:range " << ::Tolvin::Lv2Values::rangeOf (param) << " ;\n"]==]
        FIX "LV2 wrapper: values sent to the host in the type their range declares"
            [==[                lv2_atom_forge_float (forge, [&]
                {
                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue());

                    return param.getValue();
                }());
]==]
            [==[                const auto value = [&]
                {
                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue());

                    return param.getValue();
                }();

                switch (::Tolvin::Lv2Values::kindOf (param))
                {
                    case ::Tolvin::Lv2Values::Kind::boolean: lv2_atom_forge_bool (forge, value >= 0.5f); break;
                    case ::Tolvin::Lv2Values::Kind::integer: lv2_atom_forge_int (forge, (int32_t) std::lround (value)); break;
                    case ::Tolvin::Lv2Values::Kind::real:    lv2_atom_forge_float (forge, value); break;
                }
]==]
        FIX "LV2 Turtle: opts:interface is extension data, not a feature"
            [==["\t\t" << resizeFeatureString << " ,\n"
              "\t\topts:interface ,\n"]==]
            [==["\t\t" << resizeFeatureString << " ,\n"]==])
    tolvin_framework_source_in_place (juce_audio_plugin_client_LV2
                                      juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp)
endif ()

# Windows, JUCE 7.0.5: a window's repaints wait for the display's vertical blank, and a thread
# dispatches them only when IDXGIOutput::WaitForVBlank succeeds. Where it never does (Wine's DXGI,
# and Windows where no vertical blank can be waited for), nothing repaints after the first frame: the
# editor looks frozen though it takes every click and every timer runs. The fix paces the repaints at
# the usual display rate instead. The module source includes its Windows file by a relative path:
# the copy of that source finds the fixed file beside it, and every other file in the framework's
# own folder, searched last.
if (MINGW)
    tolvin_fixed_framework_copy (juce_gui_basics/native/juce_win32_Windowing.cpp
        FIX "Windows: repaints keep flowing where no vertical blank can be waited for"
            [==[            if (output->WaitForVBlank() == S_OK)
                triggerAsyncUpdate();
            else
                Thread::sleep (1);
]==]
            [==[            if (output->WaitForVBlank() != S_OK)
                Thread::sleep (kFallbackFrameMs);

            triggerAsyncUpdate();
]==]
        FIX "Windows: the frame time used when no vertical blank can be waited for"
            [==[class VSyncThread : private Thread,
                    private AsyncUpdater
{
public:
]==]
            [==[class VSyncThread : private Thread,
                    private AsyncUpdater
{
    static constexpr int kFallbackFrameMs = 16; // about 60 frames a second
public:
]==])
    tolvin_framework_source_in_place (juce_gui_basics juce_gui_basics/juce_gui_basics.cpp)
    target_compile_options (juce_gui_basics INTERFACE "SHELL:-idirafter ${TOLVIN_JUCE_MODULES_DIR}/juce_gui_basics")
endif ()
