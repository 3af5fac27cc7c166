// The update service against a real HTTP server on loopback (never the internet).
#include "common/LocalHttpServer.h"
#include "update/OrvaneUpdateService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace OrvaneUpdate;
using TolvinTest::LocalHttpServer;
using TolvinTest::Reply;

namespace OrvaneUpdate
{
// Readable failure messages.
void PrintTo (const Version& v, std::ostream* os)
{
    *os << v.major << "." << v.minor << "." << v.patch;
}
}

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kOutcomeTimeoutMs = 15000;  // far past the check's own bounds: only a hang gets here
constexpr int kCheckDeadlineMs = 4000;    // kUpdateTimeoutMs (OrvaneUpdateTransport.cpp): the read deadline
constexpr int kStopBudgetMs = 100;        // destroying a stalled check must not take longer than this
constexpr size_t kReadLimitBytes = 16384; // kUpdateReadLimitBytes (OrvaneUpdateTransport.cpp): the most kept
constexpr const char* kProductId = "the-tolvin";
constexpr const char* kRunningVersion = "1.0.1";

ProductConfig configFor (const juce::String& url, const juce::String& currentVersion = kRunningVersion,
                         const juce::String& productId = kProductId)
{
    return { productId, url, "http://127.0.0.1/release-notes.html", currentVersion };
}

std::string documentWith (const std::string& product, const std::string& latestStableJson)
{
    return R"({"product":")" + product + R"(","latestStable":)" + latestStableJson + "}";
}

Reply replyWith (std::string body, int status = 200)
{
    Reply r;
    r.status = status;
    r.body = std::move (body);
    return r;
}
}

//==============================================================================
struct VersionCase
{
    const char* text;
    std::optional<Version> expected;
};

TEST (UpdateParseVersion, AcceptsOnlyThreePlainDecimalPieces)
{
    const VersionCase cases[] = {
        { "1.0.1", Version{ 1, 0, 1 } },
        { "  V2.10.0  ", Version{ 2, 10, 0 } },
        { "v1.0.1", Version{ 1, 0, 1 } },
        { "\t1.2.3\n", Version{ 1, 2, 3 } },
        { "01.2.3", Version{ 1, 2, 3 } },
        { "0.0.0", Version{ 0, 0, 0 } },
        { "999999999.0.1", Version{ 999999999, 0, 1 } }, // nine digits still fit an int
        { "1.0", std::nullopt },
        { "1.0.1.2", std::nullopt },
        { "1..2", std::nullopt },
        { "1.0.1.", std::nullopt },
        { ".1.0", std::nullopt },
        { "1.0.1-beta", std::nullopt },
        { "+1.0.1", std::nullopt },
        { "-1.0.1", std::nullopt },
        { "1.-0.1", std::nullopt },
        { "1234567890.0.0", std::nullopt }, // ten digits
        { "1.0.x", std::nullopt },
        { "1. 0.1", std::nullopt },
        { "v 1.0.1", std::nullopt },
        { "vv1.0.1", std::nullopt },
        { "v", std::nullopt },
        { "   ", std::nullopt },
        { "", std::nullopt },
        { "1.0.1 beta", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseVersion (c.text), c.expected);
    }
}

TEST (UpdateParseVersion, RejectsDigitsOfOtherScripts)
{
    // Arabic-Indic one, two, three: digits to Unicode, not to a version.
    EXPECT_EQ (parseVersion (juce::CharPointer_UTF8 ("\xd9\xa1.\xd9\xa2.\xd9\xa3")), std::nullopt);
    // Full-width one in the first piece.
    EXPECT_EQ (parseVersion (juce::CharPointer_UTF8 ("\xef\xbc\x91.0.0")), std::nullopt);
}

TEST (UpdateVersion, ComparesMajorThenMinorThenPatchAsNumbers)
{
    EXPECT_GT ((Version{ 1, 10, 0 }), (Version{ 1, 9, 9 }));
    EXPECT_GT ((Version{ 2, 0, 0 }), (Version{ 1, 99, 99 }));
    EXPECT_GT ((Version{ 1, 0, 2 }), (Version{ 1, 0, 1 }));
    EXPECT_EQ ((Version{ 1, 2, 3 }), (Version{ 1, 2, 3 }));
}

//==============================================================================
TEST (UpdateService, IncompleteConfigurationEndsUnavailableWithoutAThread)
{
    LocalHttpServer server (replyWith (documentWith (kProductId, R"("9.0.0")")));

    juce::String ProductConfig::*const fields[] = { &ProductConfig::productId, &ProductConfig::updateUrl,
                                                    &ProductConfig::releaseNotesUrl,
                                                    &ProductConfig::currentVersion };

    for (auto field : fields)
    {
        auto config = configFor (server.url());
        config.*field = {};
        SCOPED_TRACE (config.productId + "|" + config.updateUrl + "|" + config.releaseNotesUrl + "|" +
                      config.currentVersion);

        Service service (config);
        EXPECT_EQ (service.getState(), CheckState::idle);

        service.startCheck();
        EXPECT_EQ (service.getState(), CheckState::unavailable); // at once, not eventually
        EXPECT_FALSE (service.isThreadRunning());

        service.startCheck();
        EXPECT_EQ (service.getState(), CheckState::unavailable);
    }

    EXPECT_EQ (server.requestCount(), 0);
}

#if TOLVIN_UPDATE_CHECK

namespace
{
int msSince (Clock::time_point start)
{
    return (int) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

bool isFinal (CheckState s)
{
    return s != CheckState::idle && s != CheckState::checking;
}

CheckState waitForOutcome (const Service& service, int timeoutMs = kOutcomeTimeoutMs)
{
    const auto start = Clock::now();

    while (!isFinal (service.getState()) && msSince (start) < timeoutMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    return service.getState();
}

struct Outcome
{
    CheckState state;
    juce::String latestVersion;
};

// An answer of kAnswerBytes whose JSON object closes at byte index closingBrace, padded with blanks.
std::string paddedDocument (size_t closingBrace)
{
    constexpr size_t kAnswerBytes = 20000;
    const std::string head = R"({"product":"the-tolvin","latestStable":"1.0.2","pad":")";
    const std::string tail = "\"}";

    auto body = head + std::string (closingBrace + 1 - head.size() - tail.size(), 'x') + tail;
    body += std::string (kAnswerBytes - body.size(), ' ');
    return body;
}

Outcome runCheck (const ProductConfig& config)
{
    Service service (config);
    service.startCheck();
    const auto state = waitForOutcome (service);
    return { state, service.getLatestVersion() };
}
}

//==============================================================================
struct DocumentCase
{
    const char* what;
    int status;
    std::string body;
    const char* currentVersion;
    CheckState expected;
    const char* latestVersion;
};

TEST (UpdateService, JudgesTheDocumentAgainstTheRunningVersion)
{
    const DocumentCase cases[] = {
        { "newer patch", 200, documentWith (kProductId, R"("1.0.2")"), "1.0.1", CheckState::updateAvailable,
          "1.0.2" },
        { "same version with v", 200, documentWith (kProductId, R"("v1.0.1")"), "1.0.1", CheckState::upToDate,
          "" },
        { "older version", 200, documentWith (kProductId, R"("0.9.9")"), "1.0.1", CheckState::upToDate, "" },
        { "numbers, not text", 200, documentWith (kProductId, R"("1.10.0")"), "1.9.9",
          CheckState::updateAvailable, "1.10.0" },
        { "leading zero", 200, documentWith (kProductId, R"("v01.2.3")"), "1.0.1",
          CheckState::updateAvailable, "1.2.3" },
        { "capital V, blanks", 200, documentWith (kProductId, R"(" V2.0.0 ")"), "1.0.1",
          CheckState::updateAvailable, "2.0.0" },
        { "other members ignored", 200,
          R"({"schema":2,"latestStable":"1.1.0","notes":["a"],"product":"the-tolvin"})", "1.0.1",
          CheckState::updateAvailable, "1.1.0" },
        { "product differs in case", 200, documentWith ("The-Tolvin", R"("9.0.0")"), "1.0.1",
          CheckState::unavailable, "" },
        { "another product", 200, documentWith ("the-other", R"("9.0.0")"), "1.0.1", CheckState::unavailable,
          "" },
        { "no latestStable", 200, R"({"product":"the-tolvin"})", "1.0.1", CheckState::unavailable, "" },
        { "no product", 200, R"({"latestStable":"9.0.0"})", "1.0.1", CheckState::unavailable, "" },
        { "latestStable a number", 200, documentWith (kProductId, "2"), "1.0.1", CheckState::unavailable,
          "" },
        { "latestStable not a version", 200, documentWith (kProductId, R"("1.0.2-beta")"), "1.0.1",
          CheckState::unavailable, "" },
        { "top-level array", 200, "[" + documentWith (kProductId, R"("9.0.0")") + "]", "1.0.1",
          CheckState::unavailable, "" },
        { "not JSON", 200, "latest: 9.0.0", "1.0.1", CheckState::unavailable, "" },
        { "empty body", 200, "", "1.0.1", CheckState::unavailable, "" },
        { "bytes that are not UTF-8", 200, "\xff\xfe\x80{", "1.0.1", CheckState::unavailable, "" },
        { "running version unreadable", 200, documentWith (kProductId, R"("9.0.0")"), "1.0",
          CheckState::unavailable, "" },
        { "error page", 404, "<html><body>Not Found</body></html>", "1.0.1", CheckState::unavailable, "" },
        { "error status, JSON body", 500, R"({"error":"internal"})", "1.0.1", CheckState::unavailable, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalHttpServer server (replyWith (c.body, c.status));

        const auto outcome = runCheck (configFor (server.url(), c.currentVersion));

        EXPECT_EQ (outcome.state, c.expected);
        EXPECT_EQ (outcome.latestVersion, juce::String (c.latestVersion));
        EXPECT_EQ (server.requestCount(), 1);
    }
}

TEST (UpdateService, FollowsARedirect)
{
    LocalHttpServer server (
        [] (const std::string& path)
        {
            if (path == "/moved.json")
            {
                Reply r;
                r.status = 302;
                r.extraHeaders = "Location: /updates/product.json\r\n";
                return r;
            }

            return replyWith (documentWith (kProductId, R"("1.1.0")"));
        });

    const auto outcome = runCheck (configFor (server.url ("/moved.json")));

    EXPECT_EQ (outcome.state, CheckState::updateAvailable);
    EXPECT_EQ (outcome.latestVersion, "1.1.0");
    EXPECT_EQ (server.requestCount(), 2);
}

TEST (UpdateService, NamesItselfAsTheFrameworksOwnStreamDoes)
{
    // Some servers refuse a request without a User-Agent; the framework's stream sends "curl/<version>".
    LocalHttpServer server (replyWith (documentWith (kProductId, R"("1.1.0")")));

    EXPECT_EQ (runCheck (configFor (server.url())).state, CheckState::updateAvailable);
#if TOLVIN_UPDATE_LIBCURL
    // Checked piece by piece: gtest's regular expressions on Windows have no brackets.
    const auto agent = server.lastRequestHeader ("user-agent");
    ASSERT_THAT (agent, testing::StartsWith ("curl/"));
    EXPECT_TRUE (parseVersion (agent.substr (std::string ("curl/").size())).has_value()) << agent;
#else
    EXPECT_FALSE (server.lastRequestHeader ("User-Agent").empty());
#endif
}

TEST (UpdateService, ParsesOnlyTheFirst16384Bytes)
{
    struct
    {
        size_t closingBrace;
        CheckState expected;
    } const cases[] = {
        { kReadLimitBytes - 1, CheckState::updateAvailable }, // the object ends on the last kept byte
        { kReadLimitBytes, CheckState::unavailable },         // one byte later: cut, so not an object
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.closingBrace);
        LocalHttpServer server (replyWith (paddedDocument (c.closingBrace)));

        EXPECT_EQ (runCheck (configFor (server.url())).state, c.expected);
    }
}

TEST (UpdateService, RefusedConnectionEndsUnavailable)
{
    TolvinTest::RefusingAddress nobody;

    EXPECT_EQ (runCheck (configFor (nobody.url())).state, CheckState::unavailable);
}

TEST (UpdateService, GivesUpOnAnswersThatNeverComplete)
{
    // 400 bytes a second: fast enough that the transport never calls it stalled, slow enough that
    // the complete (and valid) document would only arrive after about 10 s.
    Reply trickle;
    trickle.kind = Reply::Kind::trickle;
    trickle.body = std::string (3900, ' ') + documentWith (kProductId, R"("9.0.0")");
    trickle.trickleBytes = 20;
    trickle.trickleIntervalMs = 50;
    LocalHttpServer trickling (trickle);

    Reply silent;
    silent.kind = Reply::Kind::silent;
    LocalHttpServer mute (silent);

    // Both wait out a time-out, so they wait side by side.
    Service slow (configFor (trickling.url()));
    Service stalled (configFor (mute.url()));
    const auto start = Clock::now();
    slow.startCheck();
    stalled.startCheck();

    EXPECT_EQ (waitForOutcome (slow), CheckState::unavailable);
    EXPECT_GE (msSince (start), kCheckDeadlineMs);
    // The check ended on its own deadline, not because the server finished.
    EXPECT_LT (trickling.bodyBytesSent(), trickle.body.size());

    EXPECT_EQ (waitForOutcome (stalled), CheckState::unavailable);
}

TEST (UpdateService, ReadsADocumentFromAFileAddress)
{
    juce::TemporaryFile file (".json");
    ASSERT_TRUE (file.getFile().replaceWithText (documentWith (kProductId, R"("1.3.0")")));

    const auto outcome = runCheck (configFor (juce::URL (file.getFile()).toString (false)));

    EXPECT_EQ (outcome.state, CheckState::updateAvailable);
    EXPECT_EQ (outcome.latestVersion, "1.3.0");
}

TEST (UpdateService, RunsAtMostOneCheckInItsLife)
{
    LocalHttpServer server (replyWith (documentWith (kProductId, R"("1.0.2")")));
    Service service (configFor (server.url()));

    std::vector<std::thread> callers;
    callers.reserve (4);

    for (int i = 0; i < 4; ++i)
        callers.emplace_back ([&service] { service.startCheck(); });

    for (auto& t : callers)
        t.join();

    EXPECT_EQ (waitForOutcome (service), CheckState::updateAvailable);

    service.startCheck();
    EXPECT_EQ (service.getState(), CheckState::updateAvailable);
    EXPECT_EQ (server.requestCount(), 1);
}

//==============================================================================
namespace
{
// Where a check can stall: a connection never made, a request never answered, a body never finished.
enum class Stall
{
    connecting,
    beforeFirstByte,
    midBody
};

struct StallCase
{
    const char* what;
    Stall stage;
};

constexpr StallCase kStalls[] = {
    { "connecting to a listener that never answers", Stall::connecting },
    { "waiting for the first byte of the answer", Stall::beforeFirstByte },
    { "in the middle of a trickling body", Stall::midBody },
};

constexpr int kConnectAttemptMs = 200; // long enough for the check to have sent its first packet
constexpr int kLeaveBudgetMs = 1000;   // for the server to see the check's connection close

Reply stalledReply (Stall stage)
{
    Reply r;
    r.kind = stage == Stall::midBody ? Reply::Kind::trickle : Reply::Kind::silent;
    r.body = std::string (100000, ' ');
    r.trickleBytes = 20;
    return r;
}

// Holds a check at one stage for as long as it lives.
class StalledServer
{
public:
    explicit StalledServer (Stall s)
        : stage (s)
    {
        if (stage == Stall::connecting)
            unanswered = std::make_unique<TolvinTest::UnansweredAddress>();
        else
            server = std::make_unique<LocalHttpServer> (stalledReply (stage));
    }

    juce::String url() const { return unanswered != nullptr ? unanswered->url() : server->url(); }

    // True once a check waits at the stage.
    bool holdsACheck (int timeoutMs) const
    {
        switch (stage)
        {
            case Stall::connecting:
                std::this_thread::sleep_for (std::chrono::milliseconds (kConnectAttemptMs));
                return unanswered->isFull();
            case Stall::beforeFirstByte:
                return server->waitForRequests (1, timeoutMs);
            case Stall::midBody:
                break;
        }

        const auto start = Clock::now();
        while (server->bodyBytesSent() == 0 && msSince (start) < timeoutMs)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return server->bodyBytesSent() > 0;
    }

    // True once the check has closed its connection, as a thread that unwound its transfer does and a
    // thread ended by force does not. A connection never made has nothing to close.
    bool sawTheCheckLeave (int timeoutMs) const
    {
        return server == nullptr || server->waitForClientCloses (1, timeoutMs);
    }

private:
    const Stall stage;
    std::unique_ptr<TolvinTest::UnansweredAddress> unanswered;
    std::unique_ptr<LocalHttpServer> server;
};

constexpr int kSlowTeardownExit = 3;
constexpr int kNoStallExit = 4;
constexpr int kCheckLeftWaitingExit = 5;

// Runs in a child process: a check of services held to the end stalls at the stage, then the
// process exits. Its stop goes with the static destructors; a handler registered before the first
// service existed runs after it, and ends the process with 0 only if that stop was prompt and the
// server saw the check leave (while the process still lives, so the stop, not the exit, ended it).
[[noreturn]] void exitDuringAStalledCheck (Stall stage)
{
    static Clock::time_point exitStarted;
    static const StalledServer* stalled = nullptr;
    std::atexit (
        []
        {
            const auto tookMs = msSince (exitStarted);
            std::_Exit (!stalled->sawTheCheckLeave (kLeaveBudgetMs) ? kCheckLeftWaitingExit
                        : tookMs < kStopBudgetMs                    ? 0
                                                                    : kSlowTeardownExit);
        });

    stalled = new StalledServer (stage); // never deleted: it holds the check until the end
    // Held and never let go, as by a host that quits without deleting its plug-in instances.
    const auto* holder = new SharedServices();
    auto& service = (*holder)->serviceFor (configFor (stalled->url(), kRunningVersion, "registry-at-exit"));
    service.startCheck();

    if (!stalled->holdsACheck (kOutcomeTimeoutMs) || service.getState() != CheckState::checking)
        std::_Exit (kNoStallExit);

    exitStarted = Clock::now();
    std::exit (0);
}
}

TEST (UpdateService, DestructionEndsAWaitingCheckPromptly)
{
    for (const auto& c : kStalls)
    {
        SCOPED_TRACE (c.what);
        StalledServer stalled (c.stage);
        auto service = std::make_unique<Service> (configFor (stalled.url()));
        service->startCheck();

        ASSERT_TRUE (stalled.holdsACheck (kOutcomeTimeoutMs));
        EXPECT_EQ (service->getState(), CheckState::checking);

        // Destruction never ends the thread by force: its return means the thread has ended.
        const auto start = Clock::now();
        service.reset();
        const auto tookMs = msSince (start);
        EXPECT_LT (tookMs, kStopBudgetMs);
        EXPECT_TRUE (stalled.sawTheCheckLeave (kLeaveBudgetMs));
        std::printf ("stalled check destroyed: %s: %d ms\n", c.what, tookMs);
    }
}

// Every plug-in instance holds the services: a check goes on while any instance lives, ends promptly
// with the last one (its thread gone, not left waiting on the network), and a later instance starts
// afresh.
TEST (UpdateRegistry, TheLastHolderGoingEndsAWaitingCheckPromptly)
{
    for (const auto& c : kStalls)
    {
        SCOPED_TRACE (c.what);
        StalledServer stalled (c.stage);
        const auto config = configFor (stalled.url(), kRunningVersion, "registry-holders");
        auto first = std::make_unique<SharedServices>();
        auto second = std::make_unique<SharedServices>();
        (*first)->serviceFor (config).startCheck();
        ASSERT_TRUE (stalled.holdsACheck (kOutcomeTimeoutMs));

        first.reset();
        EXPECT_EQ ((*second)->serviceFor (config).getState(), CheckState::checking);
        EXPECT_TRUE ((*second)->serviceFor (config).isThreadRunning());

        const auto start = Clock::now();
        second.reset();
        const auto tookMs = msSince (start);
        EXPECT_LT (tookMs, kStopBudgetMs);
        EXPECT_TRUE (stalled.sawTheCheckLeave (kLeaveBudgetMs));

        const SharedServices later;
        EXPECT_EQ (later->serviceFor (config).getState(), CheckState::idle);
        std::printf ("stalled check ended with its last holder: %s: %d ms\n", c.what, tookMs);
    }
}

TEST (UpdateRegistry, ProcessExitEndsAWaitingCheckPromptly)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& c : kStalls)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EXIT (exitDuringAStalledCheck (c.stage), testing::ExitedWithCode (0), "");
    }
}

//==============================================================================
TEST (UpdateRegistry, RequestersOfOneProductShareOneServiceAndOneRequest)
{
    static int run = 0; // a fresh product for every run of this test
    const auto id = "registry-shared-" + juce::String (++run);
    const SharedServices services;
    const auto serviceFor = [&services] (const ProductConfig& c) -> Service&
    { return services->serviceFor (c); };
    LocalHttpServer server (replyWith (documentWith (id.toStdString(), R"("1.2.0")")));
    LocalHttpServer elsewhere (replyWith (documentWith (id.toStdString(), R"("7.0.0")")));

    auto& first = serviceFor (configFor (server.url(), kRunningVersion, id));
    auto& second = serviceFor (configFor (elsewhere.url(), "0.0.1", id));

    EXPECT_EQ (&first, &second);
    EXPECT_EQ (second.getConfig().updateUrl, server.url()); // the later configuration is ignored
    EXPECT_EQ (first.getState(), CheckState::idle);         // looking it up starts nothing

    first.startCheck();
    second.startCheck();
    EXPECT_EQ (waitForOutcome (second), CheckState::updateAvailable);
    EXPECT_EQ (serviceFor (configFor (server.url(), kRunningVersion, id)).getLatestVersion(), "1.2.0");

    serviceFor (configFor (server.url(), kRunningVersion, id)).startCheck(); // a later editor
    EXPECT_EQ (server.requestCount(), 1);
    EXPECT_EQ (elsewhere.requestCount(), 0);
}

TEST (UpdateRegistry, KeepsProductsApart)
{
    const SharedServices services;
    const auto serviceFor = [&services] (const ProductConfig& c) -> Service&
    { return services->serviceFor (c); };
    auto& a = serviceFor (configFor ("http://127.0.0.1/a.json", kRunningVersion, "registry-a"));
    auto& b = serviceFor (configFor ("http://127.0.0.1/b.json", kRunningVersion, "registry-b"));
    auto& upper = serviceFor (configFor ("http://127.0.0.1/c.json", kRunningVersion, "REGISTRY-A"));

    EXPECT_NE (&a, &b);
    EXPECT_NE (&a, &upper);
    EXPECT_EQ (b.getConfig().productId, "registry-b");
}

#else

TEST (UpdateService, BuiltWithoutTheCheckEndsUnavailableWithoutConnecting)
{
    LocalHttpServer server (replyWith (documentWith (kProductId, R"("9.0.0")")));
    Service service (configFor (server.url()));

    service.startCheck();

    EXPECT_EQ (service.getState(), CheckState::unavailable);
    EXPECT_FALSE (service.isThreadRunning());
    EXPECT_EQ (server.requestCount(), 0);
}

#endif
