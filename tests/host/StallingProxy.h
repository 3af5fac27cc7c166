// A proxy on the loopback interface that accepts every connection, keeps the start of what each
// client sends and never answers, noting when each connection opened and closed; it stops with its
// owner. The host tests send the plug-ins' update checks through it, so that a check waits on it
// for as long as the test likes.
#pragma once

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

    StallingProxy();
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
    static bool isQuitSignal (const Connection&);

private:
    void run() override;

    juce::StreamingSocket listener;
    mutable std::mutex lock;
    std::vector<Connection> seen;
    std::atomic<double> quitSeenMs{ 0.0 };
};
}
