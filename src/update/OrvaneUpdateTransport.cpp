#include "OrvaneUpdateTransport.h"
#include "OrvaneUpdateDocument.h"

#include <memory>
#include <vector>

// Where libcurl is linked, the check drives it through its multi interface rather than taking the
// framework's stream: on Linux that stream's connect waits in select() for the whole time-out, and on
// Windows its reads ignore their time-out and closing the handles does not wake them (seen under
// Wine), so a host unloading the plug-in mid-check would be kept waiting on the network.
#if ORVANE_UPDATE_CURL_FETCH
#include <curl/curl.h>
#endif

namespace OrvaneUpdate
{
namespace
{
    constexpr int kUpdateTimeoutMs = 4000;       // connection time-out, and the read deadline
    constexpr int kUpdateReadLimitBytes = 16384; // a longer document is cut here
    constexpr int kMaxRedirects = 5;
    // The transport fills a read request completely before returning, and only gives up on a
    // server that sends under 100 bytes a second for the whole time-out. Small requests bring the
    // loop back to its deadline and exit checks within a fraction of a second.
    constexpr int kUpdateReadRequestBytes = 64;

    // The first kUpdateReadLimitBytes of the answer, or nothing when reading failed, ran past the
    // deadline or was asked to stop.
    std::optional<juce::String> readDocument (juce::InputStream& stream, const juce::Thread& thread)
    {
        std::vector<char> bytes ((size_t) kUpdateReadLimitBytes);
        int collected = 0;
        const auto start = juce::Time::getMillisecondCounter();

        for (;;)
        {
            if (collected >= kUpdateReadLimitBytes)
                break;

            if (thread.threadShouldExit())
                return std::nullopt;

            if (juce::Time::getMillisecondCounter() - start > (juce::uint32) kUpdateTimeoutMs)
                return std::nullopt;

            const auto wanted = juce::jmin (kUpdateReadRequestBytes, kUpdateReadLimitBytes - collected);
            const auto got = stream.read (bytes.data() + collected, wanted);

            if (got <= 0)
                break;

            collected += got;
        }

        if (collected == 0)
            return std::nullopt;

        return decodeUpdateDocument (bytes.data(), (size_t) collected);
    }

#if ORVANE_UPDATE_CURL_FETCH
    constexpr long kPollSliceMs = 50; // longest unwoken wait between looks at threadShouldExit

    // What one transfer has received so far; filled by libcurl's callbacks on the check's thread.
    struct Transfer
    {
        std::vector<char> bytes;
        bool answered = false; // the first byte of the response has arrived
        juce::uint32 answeredAt = 0;
        bool full = false;
    };

    size_t onHeader (char*, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*> (user);
        if (!t.answered)
        {
            t.answered = true;
            t.answeredAt = juce::Time::getMillisecondCounter();
        }
        return size * count;
    }

    // Keeps at most kUpdateReadLimitBytes; reaching the limit ends the transfer (a longer document is cut).
    size_t onBody (char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*> (user);
        const auto offered = size * count;
        const auto room = (size_t) kUpdateReadLimitBytes - t.bytes.size();
        const auto taken = std::min (offered, room);
        t.bytes.insert (t.bytes.end(), data, data + taken);
        t.full = t.bytes.size() >= (size_t) kUpdateReadLimitBytes;
        return t.full ? 0 : offered;
    }

    bool hasElapsed (juce::uint32 since, int milliseconds)
    {
        return juce::Time::getMillisecondCounter() - since > (juce::uint32) milliseconds;
    }

#endif
}

std::optional<juce::String> DocumentFetch::fetch (const juce::URL& url, const juce::Thread& thread)
{
    if (url.isLocalFile())
    {
        const auto stream =
            url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));

        if (stream == nullptr || thread.threadShouldExit())
            return std::nullopt;

        return readDocument (*stream, thread);
    }

#if ORVANE_UPDATE_CURL_FETCH
    return fetchWithCurl (url.toString (true), thread);
#else
    // The stream URL::createInputStream would make (GET, parameters in the address), but made here so
    // that cancel() can reach it while it connects.
    juce::WebInputStream connection (url, false);
    const juce::ScopeGuard forgetStream{ [this, &thread]
                                         { watchStream (nullptr, thread); } }; // before the stream dies

    connection.withConnectionTimeout (kUpdateTimeoutMs).withNumRedirectsToFollow (kMaxRedirects);

    if (!watchStream (&connection, thread) || !connection.connect (nullptr) || connection.isError() ||
        thread.threadShouldExit())
        return std::nullopt;

    return readDocument (connection, thread);
#endif
}

void DocumentFetch::startTransport()
{
#if ORVANE_UPDATE_CURL_FETCH
    [[maybe_unused]] static const auto started = curl_global_init (CURL_GLOBAL_DEFAULT);
#endif
}

#if ORVANE_UPDATE_CURL_FETCH
// GET the address with the same limits as the framework's stream would have: connection time-out,
// redirects, then a read deadline from the first byte of the answer.
std::optional<juce::String> DocumentFetch::fetchWithCurl (const juce::String& address,
                                                          const juce::Thread& thread)
{
    const std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), curl_easy_cleanup);
    const std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)> multi (curl_multi_init(),
                                                                        curl_multi_cleanup);
    if (easy == nullptr || multi == nullptr)
        return std::nullopt;

    Transfer transfer;
    transfer.bytes.reserve ((size_t) kUpdateReadLimitBytes);

    auto* e = easy.get();
    curl_easy_setopt (e, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (e, CURLOPT_MAXREDIRS, (long) kMaxRedirects);
    curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) kUpdateTimeoutMs);
    // The framework's own stream names itself this way; some servers refuse a request without it.
    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    curl_easy_setopt (e, CURLOPT_USERAGENT, userAgent.toRawUTF8());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#endif
    curl_easy_setopt (e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt (e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt (e, CURLOPT_WRITEDATA, &transfer);

    if (curl_multi_add_handle (multi.get(), e) != CURLM_OK)
        return std::nullopt;
    const juce::ScopeGuard detach{ [&] { curl_multi_remove_handle (multi.get(), e); } };

    // From here cancel() may wake the poll below; never once the multi handle is gone.
    const juce::ScopeGuard forgetTransfer{ [this, &thread] { watchTransfer (nullptr, thread); } };
    if (!watchTransfer (multi.get(), thread))
        return std::nullopt;

    const auto start = juce::Time::getMillisecondCounter();
    auto result = CURLE_OK;
    for (;;)
    {
        if (thread.threadShouldExit())
            return std::nullopt;

        int running = 0;
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            return std::nullopt;

        int queued = 0;
        while (auto* message = curl_multi_info_read (multi.get(), &queued))
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;

        if (running == 0)
            break;

        // No answer within the connection time-out, or no end within the read deadline: give up.
        if (transfer.answered ? hasElapsed (transfer.answeredAt, kUpdateTimeoutMs)
                              : hasElapsed (start, kUpdateTimeoutMs))
            return std::nullopt;

        curl_multi_poll (multi.get(), nullptr, 0, kPollSliceMs, nullptr);
    }

    const bool complete = transfer.full || (result == CURLE_OK && !transfer.bytes.empty());
    if (!complete)
        return std::nullopt;

    return decodeUpdateDocument (transfer.bytes.data(), transfer.bytes.size());
}

bool DocumentFetch::watchTransfer (void* multi, const juce::Thread& thread)
{
    const juce::ScopedLock sl (activeLock);

    if (multi != nullptr && thread.threadShouldExit())
        return false;

    activeMulti = multi;
    return true;
}

void DocumentFetch::cancel()
{
    const juce::ScopedLock sl (activeLock);

    if (activeMulti != nullptr)
        curl_multi_wakeup (activeMulti);
}
#else
bool DocumentFetch::watchStream (juce::WebInputStream* stream, const juce::Thread& thread)
{
    const juce::ScopedLock sl (activeLock);

    if (stream != nullptr && thread.threadShouldExit())
        return false;

    activeStream = stream;
    return true;
}

void DocumentFetch::cancel()
{
    const juce::ScopedLock sl (activeLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}
#endif
}
