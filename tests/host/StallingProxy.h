// A proxy on the loopback interface that accepts every connection, keeps the start of what each
// client sends and never answers, or answers a tunnel request and sends nothing through it; it notes
// when each connection opened and closed, and stops with its owner. The host tests send the plug-ins'
// update checks through it, so that a check waits on it, before its first byte or inside the
// secure exchange, for as long as the test likes.
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace HostSupport
{
class StallingProxy final : private juce::Thread
{
public:
    struct Connection
    {
        double acceptedMs = 0.0; // on juce::Time::getMillisecondCounterHiRes's clock
        double closedMs = 0.0;   // 0 while the client keeps it open
        std::string request;     // the first bytes the client sent
    };

    // Where a check through the proxy is left waiting.
    enum class Stall
    {
        beforeAnswer, // the tunnel request is never answered
        insideTunnel  // the tunnel opens, and the server's side of the secure exchange never comes
    };

    static constexpr Stall kStalls[] = { Stall::beforeAnswer, Stall::insideTunnel };

    explicit StallingProxy (Stall stall = Stall::beforeAnswer);
    ~StallingProxy() override;

    bool start();
    int port() const;
    std::vector<Connection> connections() const;

    // A child process that is about to quit says so with tellQuitting; this is when the proxy heard
    // it (0 if never). Answered before the child goes on, so every connection still open then closes
    // after it. The signal's own connection is among connections(), its request the signal.
    double quitMs() const;
    static void tellQuitting (int port);

    // Sends this process's HTTPS through the proxy at `port`, which nothing may bypass; before any
    // plug-in is loaded.
    static void routeHttpsThrough (int port);

    // Whether a client's connection has got as far as this proxy's stall: its tunnel request sent,
    // and inside the tunnel the start of its secure exchange.
    bool reachedStall (const Connection&) const;

    // For a parameterised test's name.
    static std::string stallName (const ::testing::TestParamInfo<Stall>& info);

private:
    void run() override;

    const Stall stall;
    juce::StreamingSocket listener;
    mutable std::mutex lock;
    std::vector<Connection> seen;
    std::atomic<double> quitSeenMs{ 0.0 };
};
}
