/*
 * Listens on a loopback port and, on one thread, accepts clients, records the start of what they
 * send and then leaves them waiting at the chosen stall. The sockets belong to run() alone; other
 * threads see copies of the connection records, taken under the lock, and the quit time through an
 * atomic. start() has to succeed before port() has a port worth routing to. A quitting process
 * announces itself over an ordinary connection, which run() tells apart by its first bytes.
 */
#include "StallingProxy.h"

#include "HostSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace HostSupport
{
namespace
{
    constexpr const char* kQuitSignal = "QUIT";
    constexpr char kQuitAnswer = '!';
    constexpr int kPollMs = 10;
    // Bytes beyond this are still read from the socket but dropped, so a talkative client can't
    // grow its record without end.
    constexpr size_t kRequestKeptBytes = 4096;
    constexpr int kStopLimitMs = 5000;
    constexpr const char* kTunnelRequest = "CONNECT ";
    constexpr const char* kHeadEnd = "\r\n\r\n";
    constexpr const char* kTunnelOpened = "HTTP/1.1 200 Connection established\r\n\r\n";

    bool isQuitSignal (const StallingProxy::Connection& c)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        return c.request.rfind (kQuitSignal, 0) == 0;
    }
}

StallingProxy::StallingProxy (Stall s)
    : juce::Thread ("stalling proxy")
    , stall (s)
{
}

// The thread has to end before the members go, as run() uses the listener, the records and the
// lock.
StallingProxy::~StallingProxy()
{
    signalThreadShouldExit();
    listener.close();
    stopThread (kStopLimitMs);
}

bool StallingProxy::start()
{
    // Port 0 lets the system pick a free one, which port() then reports.
    if (!listener.createListener (0, "127.0.0.1"))
        return false;
    return startThread();
}

int StallingProxy::port() const
{
    return listener.getBoundPort();
}

std::vector<StallingProxy::Connection> StallingProxy::connections() const
{
    const std::scoped_lock sl (lock);
    return seen;
}

double StallingProxy::quitMs() const
{
    return quitSeenMs.load();
}

void StallingProxy::tellQuitting (int port)
{
    juce::StreamingSocket signal;
    char answer = 0;
    if (signal.connect ("127.0.0.1", port))
    {
        signal.write (kQuitSignal, (int) std::strlen (kQuitSignal));
        // Blocks for the answer, which run() sends only after storing the time, so whatever the
        // caller does next comes later than quitMs().
        signal.read (&answer, 1, true);
    }
}

void StallingProxy::routeHttpsThrough (int port)
{
    const auto proxy = "http://127.0.0.1:" + juce::String (port);
    // An exclusion list left in the environment could let requests go round the proxy. Both
    // spellings are handled, since clients differ in which they read.
    for (const char* name : { "no_proxy", "NO_PROXY" })
    {
#if JUCE_WINDOWS
        ::_putenv_s (name, "");
        ::SetEnvironmentVariableA (name, nullptr);
#else
        ::unsetenv (name);
#endif
    }
    for (const char* name : { "https_proxy", "HTTPS_PROXY" })
    {
#if JUCE_WINDOWS
        // The C runtime's copy, and the process's, for whichever the plug-in's transport reads.
        ::_putenv_s (name, proxy.toRawUTF8());
        ::SetEnvironmentVariableA (name, proxy.toRawUTF8());
#else
        ::setenv (name, proxy.toRawUTF8(), 1);
#endif
    }
}

bool StallingProxy::reachedStall (const Connection& c) const
{
    if (c.request.rfind (kTunnelRequest, 0) != 0)
        return false;
    const auto headEnd = c.request.find (kHeadEnd);
    if (headEnd == std::string::npos)
        return false;
    // Before the answer, a complete request head is enough. Inside the tunnel at least one byte
    // must follow the blank line: with the head's end found at 40, the request needs more than 44
    // bytes.
    return stall == Stall::beforeAnswer || c.request.size() > headEnd + std::strlen (kHeadEnd);
}

std::string StallingProxy::stallName (const ::testing::TestParamInfo<Stall>& info)
{
    return info.param == Stall::beforeAnswer ? "BeforeTheAnswer" : "InsideTheTunnel";
}

void StallingProxy::run()
{
    // These two lists and the shared records grow together, so one index means the same connection
    // in all three. A closed client is reset and not erased, to keep the indices aligned.
    std::vector<std::unique_ptr<juce::StreamingSocket>> clients;
    std::vector<bool> answered;
    while (!threadShouldExit())
    {
        // This short wait paces the loop and lets it notice the exit flag soon after it is set.
        if (listener.waitUntilReady (true, kPollMs) == 1)
            if (auto* client = listener.waitForNextConnection())
            {
                clients.emplace_back (client);
                answered.push_back (false);
                const std::scoped_lock sl (lock);
                seen.push_back ({ nowMs(), 0.0, {} });
            }

        for (size_t i = 0; i < clients.size(); ++i)
        {
            // A zero timeout, so a silent client doesn't hold up the others.
            if (clients[i] == nullptr || clients[i]->waitUntilReady (true, 0) != 1)
                continue;
            char buffer[1024];
            const auto got = clients[i]->read (buffer, (int) sizeof (buffer), false);
            const std::scoped_lock sl (lock);
            auto& c = seen[i];
            // A socket that is ready yet yields no bytes has been closed by its client, or has
            // failed.
            if (got <= 0)
            {
                clients[i].reset();
                c.closedMs = nowMs();
                continue;
            }
            // With 4000 bytes kept and 1024 read, room is 96 and only those are added; once 4096
            // are kept it stays 0.
            const auto room = kRequestKeptBytes - std::min (kRequestKeptBytes, c.request.size());
            c.request.append (buffer, std::min (room, (size_t) got));
            if (isQuitSignal (c) && quitSeenMs.load() == 0.0)
            {
                quitSeenMs.store (nowMs());
                clients[i]->write (&kQuitAnswer, 1);
            }
            // The head may arrive over several reads, so the test runs on the gathered request,
            // and the flag keeps the tunnel from being opened twice. What the client sends
            // afterwards joins the same record, where reachedStall() looks for it.
            if (stall == Stall::insideTunnel && !answered[i] && c.request.rfind (kTunnelRequest, 0) == 0 &&
                c.request.find (kHeadEnd) != std::string::npos)
            {
                answered[i] = true;
                clients[i]->write (kTunnelOpened, (int) std::strlen (kTunnelOpened));
            }
        }
    }
}
}
