#include "OrvaneUpdateService.h"
#include "common/OrvaneText.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#ifndef TOLVIN_UPDATE_CHECK
#define TOLVIN_UPDATE_CHECK 1
#endif

// Where the framework's streams run on libcurl, the check drives libcurl itself: the framework's
// connect waits in select() for up to the whole time-out and cancel() does not wake it, so a host
// unloading the plug-in mid-check would have to end the thread by force.
#if TOLVIN_UPDATE_CHECK && JUCE_LINUX && JUCE_USE_CURL
#define ORVANE_UPDATE_CURL_FETCH 1
#include <curl/curl.h>
#else
#define ORVANE_UPDATE_CURL_FETCH 0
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
    constexpr int kStopTimeoutMs = 2000; // longest wait for the thread at destruction
    constexpr int kVersionPieces = 3;
    constexpr int kMaxVersionPieceDigits = 9; // keeps every piece inside an int

    constexpr const char* kThreadNamePrefix = "OrvaneUpdateCheck:";

    bool isAsciiDigits (const juce::String& piece)
    {
        // Not isDigit(): other scripts' digits must not pass.
        return piece.containsOnly ("0123456789");
    }

    juce::String toText (const Version& v)
    {
        return juce::String (v.major) + "." + juce::String (v.minor) + "." + juce::String (v.patch);
    }

#if TOLVIN_UPDATE_CHECK
    bool isComplete (const ProductConfig& c)
    {
        return c.productId.isNotEmpty() && c.updateUrl.isNotEmpty() && c.releaseNotesUrl.isNotEmpty() &&
               c.currentVersion.isNotEmpty();
    }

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
#endif

#if ORVANE_UPDATE_CURL_FETCH
    constexpr long kPollSliceMs = 50; // the longest the check goes without looking at threadShouldExit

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

    // GET the address with the same limits as the framework's stream would have: connection
    // time-out, redirects, then a read deadline from the first byte of the answer.
    std::optional<juce::String> fetchWithCurl (const juce::String& address, const juce::Thread& thread)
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
#endif

    struct Registry
    {
        juce::CriticalSection lock;
        std::map<juce::String, std::unique_ptr<Service>> services;
    };

    Registry& registry()
    {
        static Registry instance;
        return instance;
    }
}

std::optional<Version> parseVersion (const juce::String& text)
{
    auto t = text.trim();

    if (t.startsWithIgnoreCase ("v"))
        t = t.substring (1);

    if (t.isEmpty())
        return std::nullopt;

    juce::StringArray pieces;
    pieces.addTokens (t, ".", "");

    if (pieces.size() != kVersionPieces)
        return std::nullopt;

    for (const auto& piece : pieces)
        if (piece.isEmpty() || piece.length() > kMaxVersionPieceDigits || !isAsciiDigits (piece))
            return std::nullopt;

    return Version{ pieces[0].getIntValue(), pieces[1].getIntValue(), pieces[2].getIntValue() };
}

namespace
{
    // Numbers the framework's JSON reader mishandles: it accumulates integers and exponents in
    // fixed-size integers without a check, so a run of more than 18 digits, or an exponent of more
    // than 4 digits, overflows (undefined behaviour); and after a minus sign it takes the next
    // character as a digit whatever it is, reading past the end of the text when the sign is last.
    // No update document needs any of these; such a document is refused before it is parsed.
    // Characters inside strings are not numbers and do not count.
    constexpr int kLongestJsonInteger = 18;
    constexpr int kLongestJsonExponent = 4;

    bool hasNumberTheReaderMishandles (const juce::String& text)
    {
        bool inString = false, escaped = false, afterMinus = false, inExponent = false;
        int run = 0;
        juce::juce_wchar previous = 0;
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (inString)
            {
                inString = escaped || c != '"';
                escaped = !escaped && c == '\\';
                previous = c;
                continue;
            }

            const bool digit = juce::CharacterFunctions::isDigit (c);
            if (afterMinus && !digit && !juce::CharacterFunctions::isWhitespace (c))
                return true;

            afterMinus = c == '-' || (afterMinus && !digit);
            inString = c == '"';

            // An exponent starts at an e after a digit or a point and runs on through its sign and digits.
            const bool exponentMark =
                (c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit (previous) || previous == '.');
            inExponent =
                exponentMark ||
                (inExponent && (digit || ((c == '+' || c == '-') && (previous == 'e' || previous == 'E'))));
            if (exponentMark)
                afterMinus = false;
            run = digit ? run + 1 : 0;
            if (run > (inExponent ? kLongestJsonExponent : kLongestJsonInteger))
                return true;
            previous = c;
        }
        return afterMinus;
    }
}

std::optional<juce::String> decodeUpdateDocument (const char* bytes, size_t size)
{
    // The text ends at a zero byte, as it would for the framework; a document cut at the byte limit
    // may end inside a character, which is dropped.
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto length =
        OrvaneText::withoutCutCharacter (bytes, zero != nullptr ? (size_t) (zero - bytes) : size);
    if (!OrvaneText::isValidUtf8 (bytes, length))
        return std::nullopt;
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + length));
}

DocumentVerdict judgeUpdateDocument (const juce::String& document, const ProductConfig& config)
{
    if (document.isEmpty() || config.productId.isEmpty() || hasNumberTheReaderMishandles (document))
        return {};

    const auto parsed = juce::JSON::parse (document);
    const auto* object = parsed.getDynamicObject();

    if (object == nullptr || !object->hasProperty ("product") || !object->hasProperty ("latestStable"))
        return {};

    if (object->getProperty ("product").toString() != config.productId)
        return {};

    const auto& stable = object->getProperty ("latestStable");
    if (!stable.isString())
        return {};

    const auto latest = parseVersion (stable.toString());
    const auto current = parseVersion (config.currentVersion);

    if (!latest.has_value() || !current.has_value())
        return {};

    if (latest.value() > current.value())
        return { CheckState::updateAvailable, toText (latest.value()) };

    return { CheckState::upToDate, {} };
}

Service::Service (const ProductConfig& c)
    : juce::Thread (juce::String (kThreadNamePrefix) + c.productId)
    , config (c)
{
}

Service::~Service()
{
    // Ending the thread by force while it waits on the network takes the host down with it, so the
    // wait itself is cut short and the thread ends on its own.
    signalThreadShouldExit();
    cancelFetch();
    stopThread (kStopTimeoutMs);
}

void Service::startCheck()
{
    auto expected = CheckState::idle;

#if TOLVIN_UPDATE_CHECK
    if (!isComplete (config))
    {
        state.compare_exchange_strong (expected, CheckState::unavailable);
        return;
    }

    // A thread that cannot start would leave the state at checking for good.
    if (state.compare_exchange_strong (expected, CheckState::checking) &&
        !startThread (juce::Thread::Priority::low))
        state.store (CheckState::unavailable);
#else
    // Built without the network check: the answer is known without asking anyone.
    state.compare_exchange_strong (expected, CheckState::unavailable);
#endif
}

CheckState Service::getState() const noexcept
{
    return state.load();
}

juce::String Service::getLatestVersion() const
{
    // Reading only after seeing the state keeps this safe even for an early caller.
    return getState() == CheckState::updateAvailable ? latestVersion : juce::String();
}

void Service::run()
{
#if TOLVIN_UPDATE_CHECK
    const auto document = fetchDocument();

    if (threadShouldExit())
        return; // abandoned at shutdown: no outcome

    const auto outcome = document.has_value() ? judgeUpdateDocument (*document, config) : DocumentVerdict{};

    // latestVersion first: a reader that sees updateAvailable must find it written.
    latestVersion = outcome.latestVersion;
    state.store (outcome.state);
#endif
}

#if TOLVIN_UPDATE_CHECK
std::optional<juce::String> Service::fetchDocument()
{
    const juce::URL url (config.updateUrl);
    std::unique_ptr<juce::InputStream> stream;
    const juce::ScopeGuard forgetStream{ [this] { watchStream (nullptr); } }; // before the stream dies

    if (url.isLocalFile())
    {
        stream =
            url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    }
    else
    {
#if ORVANE_UPDATE_CURL_FETCH
        return fetchWithCurl (url.toString (true), *this);
#else
        // The stream URL::createInputStream would make (GET, parameters in the address), but made
        // here so that shutdown can cancel it while it connects.
        auto web = std::make_unique<juce::WebInputStream> (url, false);
        auto* connection = web.get();
        stream = std::move (web);

        connection->withConnectionTimeout (kUpdateTimeoutMs).withNumRedirectsToFollow (kMaxRedirects);

        if (!watchStream (connection) || !connection->connect (nullptr) || connection->isError())
            return std::nullopt;
#endif
    }

    if (stream == nullptr || threadShouldExit())
        return std::nullopt;

    return readDocument (*stream, *this);
}

bool Service::watchStream (juce::WebInputStream* stream)
{
    const juce::ScopedLock sl (streamLock);

    if (stream != nullptr && threadShouldExit())
        return false;

    activeStream = stream;
    return true;
}
#endif

void Service::cancelFetch()
{
    const juce::ScopedLock sl (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

Service& serviceFor (const ProductConfig& config)
{
    auto& r = registry();
    const juce::ScopedLock sl (r.lock);

    auto& slot = r.services[config.productId];

    if (slot == nullptr)
        slot = std::make_unique<Service> (config);

    return *slot;
}
}
