// The faceplate's update badge following a real check against a loopback server (never the
// internet), with the faceplate's timer driven tick by tick.
#include "brand/OrvaneProductInfo.h"
#include "common/HeadlessUi.h"
#include "common/LocalHttpServer.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "update/OrvaneUpdateService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using OrvaneUpdate::CheckState;
using OrvaneUpdate::ProductConfig;
using TolvinTest::LocalHttpServer;
using TolvinTest::Reply;

namespace
{
using Editor = TheTolvinAudioProcessorEditor;
using Faceplate = Editor::Faceplate;
using Clock = std::chrono::steady_clock;

constexpr int kStartTick =
    45; // Faceplate::kUpdateStartTicks (PluginEditor.h): the tick that starts the check
constexpr int kTicksAfterOutcome = 10;

// A version newer than the build's, whatever the build's is: the next major.
const juce::String kNewer =
    juce::String (OrvaneUpdate::parseVersion (JucePlugin_VersionString)->major + 1) + ".0.0";

// The registry lives as long as the process and each service checks once in its life, so every
// case runs under a product identifier of its own.
juce::String freshProductId()
{
    static int serial = 0;
    return "badge-test-" + juce::String (++serial);
}

// This product's configuration with another identifier and the check pointed at `url`; the
// release-notes address and the running version stay the product's own.
ProductConfig configFor (const juce::String& productId, const juce::String& url)
{
    auto config = Faceplate::makeUpdateConfig();
    config.productId = productId;
    config.updateUrl = url;
    return config;
}

Reply documentReply (const juce::String& productId, const std::string& latestStable)
{
    Reply r;
    r.body = R"({"product":")" + productId.toStdString() + R"(","latestStable":")" + latestStable + "\"}";
    return r;
}

// The service of `config` among the services that an instance, or the test, holds meanwhile.
OrvaneUpdate::Service& heldService (const ProductConfig& config)
{
    return OrvaneUpdate::SharedServices()->serviceFor (config);
}

// An open editor whose faceplate checks with `config` and records the addresses it would open.
struct OpenEditor
{
    explicit OpenEditor (const ProductConfig& config)
    {
        faceplate.updateConfigSource = [config] { return config; };
        faceplate.openUrl = [this] (const juce::URL& url) { opened.add (url.toString (true)); };
    }

    // As the faceplate's own timer would, without a message loop.
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            faceplate.timerCallback();
    }

    TheTolvinAudioProcessor processor;
    Editor editor{ processor };
    Faceplate& faceplate = editor.getFaceplate();
    juce::TextButton& badge = faceplate.getUpdateBadge();
    juce::StringArray opened;
};

#if TOLVIN_UPDATE_CHECK

constexpr int kOutcomeTimeoutMs = 15000; // far past the check's own bounds: only a hang gets here

// What the loopback side gives a case.
enum class Answer
{
    document,  // an update document naming the case's latest version
    errorPage, // a 404 with an HTML page
    nothing    // no answer at all: the server stays silent, or nothing listens
};

Reply replyFor (Answer answer, const juce::String& productId, const char* latestStable)
{
    Reply r;
    switch (answer)
    {
        case Answer::document:
            return documentReply (productId, latestStable);
        case Answer::errorPage:
            r.status = 404;
            r.body = "<html><body>Not Found</body></html>";
            return r;
        case Answer::nothing:
            break;
    }
    r.kind = Reply::Kind::silent;
    return r;
}

int msSince (Clock::time_point start)
{
    return (int) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

bool isFinal (CheckState s)
{
    return s != CheckState::idle && s != CheckState::checking;
}

CheckState waitForOutcome (const ProductConfig& config)
{
    const auto& service = heldService (config);
    const auto start = Clock::now();
    while (!isFinal (service.getState()) && msSince (start) < kOutcomeTimeoutMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return service.getState();
}

// Ticks until the service reports a newer version, then once more; checks that the badge never
// shows before. Returns the ticks made while the check was still running.
int tickUntilShown (OpenEditor& e, const ProductConfig& config)
{
    const auto& service = heldService (config);
    const auto start = Clock::now();
    int ticksWhileChecking = 0;

    // Shown only from a tick that saw updateAvailable, and the state never goes back.
    while (service.getState() != CheckState::updateAvailable && msSince (start) < kOutcomeTimeoutMs)
    {
        EXPECT_FALSE (e.badge.isVisible());
        e.tick();
        ++ticksWhileChecking;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    EXPECT_EQ (service.getState(), CheckState::updateAvailable);
    e.tick();
    EXPECT_TRUE (e.badge.isVisible());
    return ticksWhileChecking;
}

// ---------------------------------------------------------------------------------------------
TEST (UpdateBadge, StaysHiddenFor44TicksWhateverTheServiceHolds)
{
    struct Case
    {
        const char* what;
        Answer answer; // nothing: the server takes the request and never answers
        const char* latestStable;
        bool checkedBeforeOpening;
        CheckState stateOnOpening;
        bool shownOn45thTick;
    };
    const Case cases[] = {
        { "never checked", Answer::nothing, "", false, CheckState::idle, false },
        { "check running", Answer::nothing, "", true, CheckState::checking, false },
        { "up to date", Answer::document, JucePlugin_VersionString, true, CheckState::upToDate, false },
        { "unavailable", Answer::errorPage, "", true, CheckState::unavailable, false },
        { "newer version known", Answer::document, kNewer.toRawUTF8(), true, CheckState::updateAvailable,
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto id = freshProductId();
        LocalHttpServer server (replyFor (c.answer, id, c.latestStable));
        const auto config = configFor (id, server.url());
        // As a host's other instance, whose editor checked earlier, holds them.
        const OrvaneUpdate::SharedServices otherInstance;

        if (c.checkedBeforeOpening)
        {
            heldService (config).startCheck();
            ASSERT_TRUE (server.waitForRequests (1, kOutcomeTimeoutMs));
            if (isFinal (c.stateOnOpening))
                waitForOutcome (config);
        }
        ASSERT_EQ (heldService (config).getState(), c.stateOnOpening);
        const auto requestsOnOpening = server.requestCount();

        OpenEditor e (config);
        for (int tick = 1; tick < kStartTick; ++tick)
        {
            e.tick();
            ASSERT_FALSE (e.badge.isVisible()) << "tick " << tick;
        }
        EXPECT_EQ (server.requestCount(), requestsOnOpening); // nothing started before kStartTick

        e.tick();
        EXPECT_EQ (e.badge.isVisible(), c.shownOn45thTick);
        // Started on tick kStartTick if nobody had; one request in any case.
        EXPECT_TRUE (server.waitForRequests (1, kOutcomeTimeoutMs));
        EXPECT_EQ (server.requestCount(), 1);
    }
}

TEST (UpdateBadge, ShowsWithinOneTickOfANewerVersionAndNamesIt)
{
    const auto id = freshProductId();
    // Answered late, so that the faceplate polls a running check for a while first.
    LocalHttpServer server (
        [id] (const std::string&)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            return documentReply (id, kNewer.toStdString());
        });
    const auto config = configFor (id, server.url());

    OpenEditor e (config);
    e.tick (kStartTick);
    EXPECT_GT (tickUntilShown (e, config), 0);

    EXPECT_EQ (e.badge.getDescription(), "The Tolvin " + kNewer + " is available");
    EXPECT_EQ (e.badge.getTitle(), "Update available");
    e.tick (kTicksAfterOutcome);
    EXPECT_TRUE (e.badge.isVisible());
    EXPECT_EQ (server.requestCount(), 1);
}

TEST (UpdateBadge, NeverShowsForTheRunningVersionOrWithoutAnAnswer)
{
    struct Case
    {
        const char* what;
        Answer answer; // nothing: the connection is refused
        const char* latestStable;
        CheckState outcome;
    };
    const Case cases[] = {
        { "running version", Answer::document, JucePlugin_VersionString, CheckState::upToDate },
        { "running version with v", Answer::document, "v" JucePlugin_VersionString, CheckState::upToDate },
        { "older version", Answer::document, "0.9.9", CheckState::upToDate },
        { "connection refused", Answer::nothing, "", CheckState::unavailable },
        { "error page", Answer::errorPage, "", CheckState::unavailable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto id = freshProductId();
        TolvinTest::RefusingAddress nobody;
        std::unique_ptr<LocalHttpServer> server;
        if (c.answer != Answer::nothing)
            server = std::make_unique<LocalHttpServer> (replyFor (c.answer, id, c.latestStable));
        const auto config = configFor (id, server != nullptr ? server->url() : nobody.url());

        OpenEditor e (config);
        e.tick (kStartTick);
        EXPECT_EQ (waitForOutcome (config), c.outcome);
        e.tick (kTicksAfterOutcome);

        EXPECT_FALSE (e.badge.isVisible());
        EXPECT_TRUE (e.badge.getDescription().isEmpty());
    }
}

TEST (UpdateBadge, ALaterEditorShowsItOnItsOwn45thTickWithoutANewRequest)
{
    const auto id = freshProductId();
    LocalHttpServer server (documentReply (id, "2.0.0"));
    const auto config = configFor (id, server.url());
    const TheTolvinAudioProcessor anotherInstance; // of the same host, which keeps the services

    {
        OpenEditor first (config);
        first.tick (kStartTick);
        tickUntilShown (first, config);
    } // closing the editor and its instance leaves the service and its outcome in place

    OpenEditor second (config);
    second.tick (kStartTick - 1);
    EXPECT_FALSE (second.badge.isVisible());
    second.tick();
    EXPECT_TRUE (second.badge.isVisible());
    EXPECT_EQ (second.badge.getDescription(), "The Tolvin 2.0.0 is available");
    EXPECT_EQ (server.requestCount(), 1);
}

TEST (UpdateBadge, AClickOpensTheReleaseNotesAndTheBadgeStays)
{
    const auto id = freshProductId();
    LocalHttpServer server (documentReply (id, kNewer.toStdString()));
    const auto config = configFor (id, server.url());

    OpenEditor e (config);
    TolvinTest::HeadlessWindow window (e.editor);
    e.tick (kStartTick);
    tickUntilShown (e, config);

    // A real press and release on the badge, through the window as the platform delivers them.
    window.clickOn (e.badge);

    // The release notes, not the product page that the tooltip speaks of.
    const auto releaseNotes = OrvaneProductInfo::Company::websiteBaseUrl + "the-tolvin-release-notes.html";
    EXPECT_EQ (e.opened, juce::StringArray (releaseNotes));
    e.tick();
    EXPECT_TRUE (e.badge.isVisible());
    EXPECT_EQ (server.requestCount(), 1);
}

#else

TEST (UpdateBadge, BuiltWithoutTheCheckNeverShowsAndNeverConnects)
{
    const auto id = freshProductId();
    LocalHttpServer server (documentReply (id, "9.0.0"));
    const auto config = configFor (id, server.url());

    OpenEditor e (config);
    e.tick (kStartTick);
    EXPECT_EQ (heldService (config).getState(), CheckState::unavailable); // at once
    e.tick (kTicksAfterOutcome);

    EXPECT_FALSE (e.badge.isVisible());
    EXPECT_EQ (server.requestCount(), 0);
}

#endif
}
