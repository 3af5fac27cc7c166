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

# VST3 on Linux, JUCE 7.0.5: the wrapper gives a new editor its stored scale, 1 when the host has
# given none, over the desktop's scale the editor chose for itself; and a host's scale equal to the
# stored one (1) is ignored, so a host that says 100 % on a desktop at 200 % would leave the editor at
# the desktop's. The editor now keeps its own scale until the host gives one, and the host's is
# applied whenever it is given. The wrapper source includes the wrapper file and its own utility
# headers by relative paths: the copy replaces the wrapper source, and the framework's wrapper folder
# is searched last for those headers.
if (TARGET TheTolvin_VST3 AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    tolvin_fixed_framework_copy (juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
        FIX "VST3 editor on Linux: keeps its own desktop scale unless the host gives one"
            [==[                   #if ! JUCE_MAC
                    pluginEditor->setScaleFactor (owner.scaleFactor.get());
                   #endif
]==]
            [==[                    if (owner.scaleFactor.isFromHost())
                        pluginEditor->setScaleFactor (owner.scaleFactor.get());
]==]
        FIX "VST3 editor on Linux: whether the scale is the host's"
            [==[            float get() const { return host.value_or (internal); }
]==]
            [==[            float get() const { return host.value_or (internal); }
            bool isFromHost() const { return host.has_value(); }
]==]
        FIX "VST3 editor on Linux: the host's scale applies when it is given, whatever it is"
            [==[            if (previous == scaleFactor.get())
                return;
]==]
            [==[            if (previous == scaleFactor.get() && ! scaleFactor.isFromHost())
                return;
]==])
    tolvin_framework_source_in_place (juce_audio_plugin_client_VST3
                                      juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp)
    target_compile_options (juce_audio_plugin_client_VST3 INTERFACE
                            "SHELL:-idirafter ${TOLVIN_JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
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
        FIX "LV2: the wrapper sees the factory presets and the parameters' control ports"
            [==[#include <fstream>
]==]
            [==[#include <fstream>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "processor/Lv2ControlPorts.h"
#include "processor/Lv2Presets.h"
]==]
        # The parameters as control input ports, which every LV2 host shows and sets, instead of patch
        # properties on the atom port, which plain hosts neither show nor set.
        FIX "LV2 wrapper: the control ports follow the wrapper's own ports"
            [==[    Ports ports { mapFeature,
                  processor->getTotalNumInputChannels(),
                  processor->getTotalNumOutputChannels() };
]==]
            [==[    Ports ports { mapFeature,
                  processor->getTotalNumInputChannels(),
                  processor->getTotalNumOutputChannels() };
    ::Tolvin::Lv2ControlPorts controlPorts { *processor,
                                             (uint32_t) ports.indices.getPortIndexFor (PortKind::enabledInput) + 1 };

public:
    ::Tolvin::Lv2ControlPorts& getControlPorts() noexcept { return controlPorts; }

private:
]==]
        # On Linux the processor's timers (its parameter tree's among them) run on the wrapper's own
        # message thread, while the host frees an instance on a thread of its own: a timer callback
        # could still be running while the processor was destroyed under it (heap faults, seen under
        # qemu on aarch64). The message thread is held from the destructor's body until the processor
        # and everything made from it are gone; only while that thread runs, and asked for at most
        # 2 s (a thread stopped meanwhile for a host-driven loop would never answer): a teardown
        # that cannot have it goes on without it.
        FIX "LV2 wrapper: an instance goes only while its message thread runs none of its timers"
            [==[   #if JUCE_LINUX || JUCE_BSD
    SharedResourcePointer<MessageThread> messageThread;
   #endif

    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();
]==]
            [==[   #if JUCE_LINUX || JUCE_BSD
    SharedResourcePointer<MessageThread> messageThread;
   #endif
    struct TeardownDeadline final : Thread // ends the wait for the message thread
    {
        static constexpr int limitMs = 2000;
        TeardownDeadline() : Thread ("LV2 teardown deadline") {}
        ~TeardownDeadline() override { stopThread (limitMs); }
        void run() override { wait (limitMs); signalThreadShouldExit(); }
    };
    TeardownDeadline teardownDeadline;
    std::optional<MessageManagerLock> teardownLock; // released after every member below is gone

    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();
]==]
        FIX "LV2 wrapper: the destructor holds the message thread"
            [==[        prepare (sampleRate, (int) maxBlockSize);
    }
]==]
            [==[        prepare (sampleRate, (int) maxBlockSize);
    }

    ~LV2PluginInstance() override
    {
       #if JUCE_LINUX || JUCE_BSD
        if (messageThread->isRunning())
        {
            teardownDeadline.startThread();
            teardownLock.emplace (&teardownDeadline);
        }
       #endif
    }
]==]
        FIX "LV2 wrapper: the host connects the control ports"
            [==[        ports.connect ((int) port, data);
]==]
            [==[        if (! controlPorts.connect (port, data))
            ports.connect ((int) port, data);
]==]
        FIX "LV2 wrapper: the host's control port values reach the parameters before each block"
            [==[        processor->setNonRealtime (ports.isFreeWheeling());
]==]
            [==[        if (withEvents) // a run's first piece: the ports cannot change within a run
            controlPorts.beforeBlock();

        processor->setNonRealtime (ports.isFreeWheeling());
]==]
        FIX "LV2 wrapper: a saved state holds what the host set on the control ports"
            [==[        processor->getStateInformation (block);
]==]
            [==[        controlPorts.apply();
        processor->getStateInformation (block);
]==]
        FIX "LV2 wrapper: a restored state stands until the host changes a control port"
            [==[        processor->setStateInformation (block.getData(), (int) block.getSize());
]==]
            [==[        processor->setStateInformation (block.getData(), (int) block.getSize());
        controlPorts.stateRestored();
]==]
        FIX "LV2 wrapper: the output sequence carries no parameter messages and may be unconnected"
            [==[        ports.prepareToWrite();
        auto* forge = ports.forge.get();
        lv2_shared::SequenceFrame sequence { forge, (uint32_t) 0 };

        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID paramUrid,
                                                 const ParameterStorage::Options& options)
        {
            const auto sendTouched = [&] (bool state)
            {
                // TODO Implement begin/end change gesture support once it's supported by LV2
                ignoreUnused (state);
            };

            if (options.gestureBegin)
                sendTouched (true);

            if (options.parameterValue)
            {
                lv2_atom_forge_frame_time (forge, 0);

                lv2_shared::ObjectFrame object { forge, (uint32_t) 0, patchSetHelper.mLV2_PATCH__Set };

                lv2_atom_forge_key (forge, patchSetHelper.mLV2_PATCH__property);
                lv2_atom_forge_urid (forge, paramUrid);

                lv2_atom_forge_key (forge, patchSetHelper.mLV2_PATCH__value);
                lv2_atom_forge_float (forge, [&]
                {
                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue());

                    return param.getValue();
                }());
            }

            if (options.gestureEnd)
                sendTouched (false);
        });

        if (shouldSendStateChange.exchange (false))
]==]
            [==[        // The editor sends parameter changes to the host through its control ports.
        if (withEvents && ports.canWrite())
        {
        ports.prepareToWrite();
        auto* forge = ports.forge.get();
        lv2_shared::SequenceFrame sequence { forge, (uint32_t) 0 };

        if (shouldSendStateChange.exchange (false))
]==]
        FIX "LV2 wrapper: the output sequence's block closed"
            [==[            lv2_atom_forge_write (forge, meta.data, bytes);
        }

        ports.writeLatency (processor->getLatencySamples());
]==]
            [==[            lv2_atom_forge_write (forge, meta.data, bytes);
        }
        }

        ports.writeLatency (processor->getLatencySamples());
]==]
        FIX "LV2 wrapper: whether the host connected the output sequence"
            [==[    void prepareToWrite()
    {
]==]
            [==[    bool canWrite() const noexcept { return outputData != nullptr; }

    // Moves every audio port on by `frames` (negative: back), for a run taken in pieces.
    void advanceAudio (int frames) noexcept
    {
        for (auto& buffer : audioBuffers)
            if (buffer != nullptr)
                buffer += frames;
    }

    void prepareToWrite()
    {
]==]
        FIX "LV2 wrapper: settings given before running are where processing starts"
            [==[    void activate() {}
]==]
            [==[    // What the host set before running is where the processing starts (ffmpeg and others connect
    // their controls only as they run), not a ramp from the defaults at the start of a render.
    void activate() { controlPorts.settleAtNextBlock(); }
]==]
        FIX "LV2 wrapper: a URID map of its own for a host that gives none"
            [==[//==============================================================================
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
]==]
            [==[//==============================================================================
// For hosts that give no URID map (lilv's lv2apply): they exchange no atoms with the plug-in, so
// numbers of its own serve. Called while instantiating, and for events such a host cannot send.
static const LV2_URID_Map* ownUridMap()
{
    static std::mutex lock;
    static std::map<std::string, LV2_URID> urids;
    static LV2_URID_Map map { nullptr, [] (LV2_URID_Map_Handle, const char* uri) -> LV2_URID
    {
        const std::lock_guard<std::mutex> guard (lock);
        return urids.emplace (uri, (LV2_URID) urids.size() + 1).first->second;
    } };
    return &map;
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
]==]
        FIX "LV2 wrapper: loads in a host without a URID map"
            [==[            if (mapFeature == nullptr)
            {
                // The host doesn't provide the 'urid map' feature
                jassertfalse;
                return nullptr;
            }

            const auto boundedBlockLength]==]
            [==[            if (mapFeature == nullptr)
                mapFeature = ownUridMap();

            const auto boundedBlockLength]==]
        # Hosts that bound no block length, or state no maximum (ffmpeg, GStreamer, lilv's tools).
        FIX "LV2 wrapper: a run longer than prepared goes through in pieces"
            [==[    void run (uint32_t numSteps)
    {
        // If this is hit, the host is trying to process more samples than it told us to prepare
        jassert (static_cast<int> (numSteps) <= processor->getBlockSize());

        midi.clear();
]==]
            [==[    // A host that bounds no block length may run more than was prepared: such a run goes through
    // in pieces of the prepared length, the host's events and the output sequence with the first.
    void run (uint32_t numSteps)
    {
        const auto most = (uint32_t) jmax (1, processor->getBlockSize());
        auto piece = jmin (numSteps, most);
        runPiece (piece, true);

        auto advanced = 0;
        for (auto done = piece; done < numSteps; done += piece)
        {
            ports.advanceAudio ((int) piece);
            advanced += (int) piece;
            piece = jmin (most, numSteps - done);
            runPiece (piece, false);
        }

        ports.advanceAudio (-advanced);
    }

    void runPiece (uint32_t numSteps, bool withEvents)
    {
        midi.clear();
]==]
        FIX "LV2 wrapper: the host's events read with a run's first piece"
            [==[        ports.forEachInputEvent ([&] (const LV2_Atom_Event* event)
        {
            struct Callback
]==]
            [==[        if (withEvents)
        ports.forEachInputEvent ([&] (const LV2_Atom_Event* event)
        {
            struct Callback
]==]
        FIX "LV2 wrapper: hosts without options or a bounded block length load it too"
            [==[            const auto boundedBlockLength = hasFeature (features, LV2_BUF_SIZE__boundedBlockLength);

            if (! boundedBlockLength)
            {
                // The host doesn't provide the 'bounded block length' feature
                jassertfalse;
                return nullptr;
            }

            const auto* options = findMatchingFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);

            if (options == nullptr)
            {
                // The host doesn't provide the 'options' feature
                jassertfalse;
                return nullptr;
            }

            const lv2_shared::NumericAtomParser parser { *mapFeature };
            const auto blockLengthUrid = mapFeature->map (mapFeature->handle, LV2_BUF_SIZE__maxBlockLength);
            const auto blockSize = parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid));

            if (! blockSize.hasValue())
            {
                // The host doesn't specify a maximum block size
                jassertfalse;
                return nullptr;
            }

            return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };
]==]
            [==[            // Without a stated maximum the plug-in is prepared for a default; longer runs go
            // through in pieces.
            const auto* options = findMatchingFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
            const lv2_shared::NumericAtomParser parser { *mapFeature };
            const auto blockLengthUrid = mapFeature->map (mapFeature->handle, LV2_BUF_SIZE__maxBlockLength);
            const auto stated = options != nullptr
                                    ? parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid))
                                    : Optional<int64_t>{};
            const auto blockSize = stated.hasValue() && *stated > 0
                                       ? jmin (*stated, (int64_t) ::Tolvin::kLongestPreparedBlock)
                                       : (int64_t) ::Tolvin::kUnboundedBlockLength;

            return new LV2PluginInstance { sampleRate, blockSize, pathToBundle, *mapFeature };
]==]
        FIX "LV2 Turtle: a URID map, options and a bounded block length are optional features"
            [==[              "\tlv2:requiredFeature\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n";
]==]
            [==[              "\tlv2:optionalFeature\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n";
]==]
        FIX "LV2 Turtle: no patch properties; the parameters are control ports"
            [==[        if (legacyParameters.size() != 0)
        {
            for (const auto header : { "writable", "readable" })
            {
                os << "\tpatch:" << header;

                bool isFirst = true;

                for (const auto* param : legacyParameters)
                {
                    os << (isFirst ? "" : " ,") << "\n\t\tplug:" << ParameterStorage::getIri (*param);
                    isFirst = false;
                }

                os << " ;\n";
            }
        }
]==]
            ""
        FIX "LV2 Turtle: no lv2:Parameter descriptions; the parameters are control ports"
            [==[        visitAllParameters (groupsAndSymbols, parameterVisitor);
]==]
            [==[        ignoreUnused (parameterVisitor);
]==]
        FIX "LV2 Turtle: the timeline input may be left unconnected (lilv's tools refuse a required atom port)"
            [==[              "\t\t\ttime:Position ;\n"
              "\t\tlv2:designation lv2:control ;\n"
]==]
            [==[              "\t\t\ttime:Position ;\n"
              "\t\tlv2:designation lv2:control ;\n"
              "\t\tlv2:portProperty lv2:connectionOptional ;\n"
]==]
        FIX "LV2 Turtle: the output sequence may be left unconnected"
            [==[        os << "\t\t\tpatch:Message ;\n"
              "\t\tlv2:designation lv2:control ;\n"
]==]
            [==[        os << "\t\t\tpatch:Message ;\n"
              "\t\tlv2:designation lv2:control ;\n"
              "\t\tlv2:portProperty lv2:connectionOptional ;\n"
]==]
        FIX "LV2 Turtle: the parameters' control ports after the host's enabled port"
            [==[              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
              "\t] ;\n"
              "\topts:supportedOption\n"
]==]
            [==[              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n";

        ::Tolvin::Lv2ControlPorts::writeTurtle (os, indices.getPortIndexFor (PortKind::enabledInput) + 1);

        os << "\t] ;\n"
              "\topts:supportedOption\n"
]==]
        # The editor sends the plug-in's own changes to the host's control ports, with their gestures
        # where the host offers ui:touch; the host's changes reach the knobs through run().
        FIX "LV2 editor: takes the host's touch feature"
            [==[                   const LV2UI_Resize* resizeFeatureIn,
                   Optional<float> scaleFactorIn)
]==]
            [==[                   const LV2UI_Resize* resizeFeatureIn,
                   Optional<float> scaleFactorIn,
                   const LV2UI_Touch* touchFeatureIn)
]==]
        FIX "LV2 editor: keeps the host's touch feature"
            [==[          scaleFactor (scaleFactorIn),
]==]
            [==[          scaleFactor (scaleFactorIn),
          touchFeature (touchFeatureIn),
]==]
        FIX "LV2 editor: the host's touch feature, if it has one"
            [==[    Optional<float> scaleFactor;
    std::unique_ptr<AudioProcessorEditor> editor;
]==]
            [==[    Optional<float> scaleFactor;
    const LV2UI_Touch* touchFeature = nullptr;
    std::unique_ptr<AudioProcessorEditor> editor;
]==]
        FIX "LV2 editor: given the host's touch feature"
            [==[                                       resizeFeature,
                                       scaleFactor };
]==]
            [==[                                       resizeFeature,
                                       scaleFactor,
                                       findMatchingFeatureData<const LV2UI_Touch*> (features, LV2_UI__touch) };
]==]
        # A host that gives no ui:scaleFactor leaves the editor at the scale it chose for the
        # desktop (the wrapper used to set 1 then); a host's own scale, then or later, still wins.
        FIX "LV2 editor: keeps its own desktop scale unless the host gives one"
            [==[        setVisible (true);

        editor->setScaleFactor (getScaleFactor());
        requestResize();
]==]
            [==[        setVisible (true);

        if (scaleFactor.hasValue())
            editor->setScaleFactor (*scaleFactor);
        requestResize();
]==]
        FIX "LV2 editor: the plug-in's changes go to the host's ports whenever the host lets the UI run"
            [==[        messageThread->processPendingEvents();
       #endif
    }
]==]
            [==[        messageThread->processPendingEvents();
       #endif

        plugin->getControlPorts().sendChangesToHost (
            [this] (uint32_t port, bool grabbed)
            {
                if (touchFeature != nullptr && touchFeature->touch != nullptr)
                    touchFeature->touch (touchFeature->handle, port, grabbed);
            },
            [this] (uint32_t port, float value) { write (port, sizeof (value), 0, &value); });
    }
]==]
        # The Turtle the bundle's manifest helper writes: the factory presets in place of one blank
        # program preset, and statements the LV2 schemas accept (sord_validate).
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
        FIX "LV2 Turtle: opts:interface is extension data, not a feature; the editor takes the host's touch"
            [==["\t\t" << resizeFeatureString << " ,\n"
              "\t\topts:interface ,\n"]==]
            [==["\t\t" << resizeFeatureString << " ,\n"
              "\t\tui:touch ,\n"]==])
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

# Linux, JUCE 7.0.5: a standalone app's windows take the desktop's scale from GNOME's settings
# (XSETTINGS, Ubuntu's dconf key, gsettings), else from the monitor's DPI; Xft.dpi, which KDE, Xfce
# and most other desktops set, and GTK's GDK_SCALE are never read, and gsettings' "automatic" (0)
# ends the search at 100 %. A plug-in's windows stay at 100 %, since its host may scale it; the
# editor applies the same desktop scale itself where the host gives none, through the function the
# last fix adds (declared in src/editor/DesktopScale.cpp).
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    tolvin_fixed_framework_copy (juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp
        FIX "Linux: gsettings' automatic scale (0) goes on to the other settings"
            [==[                        if (scaleFactor > 0.0)
                            return scaleFactor;

                        return 1.0;
]==]
            [==[                        if (scaleFactor > 0.0)
                            return scaleFactor;
]==]
        FIX "Linux: Xft.dpi, then GDK_SCALE, where GNOME's settings say nothing"
            [==[        // If no scale factor is set by GNOME or Ubuntu then calculate from monitor dpi
]==]
            [==[        if (const auto fromResources = getScaleFromXResources(); fromResources > 0.0)
            return fromResources;

        if (const auto gdkScale = SystemStats::getEnvironmentVariable ("GDK_SCALE", {}).getIntValue(); gdkScale > 0)
            return (double) gdkScale;

        // If no scale factor is set by GNOME or Ubuntu then calculate from monitor dpi
]==]
        FIX "Linux: the scale Xft.dpi gives, from the X resources"
            [==[    static double getDisplayScale (const String& name, double dpi)
    {
]==]
            [==[    // Xft.dpi in the X resources (the root window's RESOURCE_MANAGER): 96 per 100 %, to the nearest
    // quarter and at least 100 %; 0 where it is not set.
    static double getScaleFromXResources()
    {
        constexpr double kDpiPerScale = 96.0, kSteps = 4.0;
        constexpr long kMaxResourceWords = 1L << 20;
        auto* display = XWindowSystem::getInstance()->getDisplay();

        if (display == nullptr)
            return 0.0;

        XWindowSystemUtilities::GetXProperty prop (display, X11Symbols::getInstance()->xRootWindow (display, 0),
                                                   XA_RESOURCE_MANAGER, 0, kMaxResourceWords, false, XA_STRING);

        if (! prop.success || prop.data == nullptr || prop.actualFormat != 8)
            return 0.0;

        const auto resources = String::fromUTF8 (reinterpret_cast<const char*> (prop.data), (int) prop.numItems);

        for (const auto& line : StringArray::fromLines (resources))
        {
            if (! line.trimStart().startsWith ("Xft.dpi:"))
                continue;

            const auto dpi = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();

            if (dpi > 0.0)
                return jmax (1.0, std::round (dpi / kDpiPerScale * kSteps) / kSteps);
        }

        return 0.0;
    }

    static double getDisplayScale (const String& name, double dpi)
    {
]==]
        FIX "Linux: the desktop's scale, for a plug-in's editor to apply itself"
            [==[Array<Displays::Display> XWindowSystem::findDisplays (float masterScale) const
{
]==]
            [==[double getDesktopScaleForPluginEditors();
double getDesktopScaleForPluginEditors()
{
    auto* display = XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return 1.0;

    const auto scale = DisplayHelpers::getDisplayScale ({}, DisplayHelpers::getDisplayDPI (display, 0));
    return scale > 0.1 ? scale : 1.0;
}

Array<Displays::Display> XWindowSystem::findDisplays (float masterScale) const
{
]==])
    tolvin_framework_source_in_place (juce_gui_basics juce_gui_basics/juce_gui_basics.cpp)
    target_compile_options (juce_gui_basics INTERFACE "SHELL:-idirafter ${TOLVIN_JUCE_MODULES_DIR}/juce_gui_basics")
endif ()
