// Any text as an update document: no crash, and a verdict that is consistent with itself.
#include "update/OrvaneUpdateDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const OrvaneUpdate::ProductConfig config{ "the-tolvin", "https://updates.example/the-tolvin.json",
                                                     "https://updates.example/notes", "1.0.1" };
    // The bytes as the service receives them: at most 16384, decoded the way the service decodes them.
    const auto text = OrvaneUpdate::decodeUpdateDocument (reinterpret_cast<const char*> (data),
                                                          std::min<size_t> (size, 16384));
    if (!text)
        return 0;
    const auto verdict = OrvaneUpdate::judgeUpdateDocument (*text, config);

    using OrvaneUpdate::CheckState;
    if (verdict.state == CheckState::updateAvailable)
    {
        const auto latest = OrvaneUpdate::parseVersion (verdict.latestVersion);
        if (!latest || !(*latest > *OrvaneUpdate::parseVersion (config.currentVersion)))
            __builtin_trap();
    }
    else if (verdict.latestVersion.isNotEmpty() ||
             (verdict.state != CheckState::upToDate && verdict.state != CheckState::unavailable))
    {
        __builtin_trap();
    }
    return 0;
}
