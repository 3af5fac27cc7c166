// A loopback HTTP server for one test: 127.0.0.1 only, port chosen by the system, one thread,
// a bounded life. It answers each request with whatever the test asks for, including answers that
// trickle or never come, and counts the requests it saw.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TolvinTest
{
// A socket: a descriptor on POSIX systems, a handle on Windows; both fit.
using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

struct Reply
{
    enum class Kind
    {
        complete, // status, headers and body at once, then close
        trickle,  // headers, then the body in small pieces at a steady pace, then close
        silent    // read the request and never answer while the server lives or the client stays
    };

    Kind kind = Kind::complete;
    int status = 200;
    std::string body;
    std::string extraHeaders;   // whole lines, each ending in "\r\n"
    size_t trickleBytes = 1;    // bytes per piece
    int trickleIntervalMs = 50; // pause between pieces
};

class LocalHttpServer
{
public:
    using Handler = std::function<Reply (const std::string& path)>;

    explicit LocalHttpServer (const Reply& everyPath);
    explicit LocalHttpServer (Handler);
    ~LocalHttpServer();

    // "http://127.0.0.1:<port>" + path
    juce::String url (const std::string& path = "/updates/product.json") const;

    // Requests whose header block arrived, on any path.
    int requestCount() const noexcept { return requests.load(); }

    // Bytes of body sent so far, over all requests.
    size_t bodyBytesSent() const noexcept { return bodySent.load(); }

    bool waitForRequests (int count, int timeoutMs) const;

    // Connections that the client closed while the server still waited or sent (silent and
    // trickling answers): a client that gave up cleanly closes its end.
    int clientCloses() const noexcept { return closedByClient.load(); }
    bool waitForClientCloses (int count, int timeoutMs) const;

    // The value of a header in the latest request ("" when it had none); names match in any case.
    std::string lastRequestHeader (const std::string& name) const;

private:
    void serve();
    void answer (SocketHandle connection);
    bool readRequest (SocketHandle connection, std::string& path);
    void keepHeaders (const std::string& request);
    bool sendAll (SocketHandle connection, const std::string& data);
    bool pauseUnlessLeft (SocketHandle connection, int ms); // false when stopped or the client closed

    Handler handler;
    const std::chrono::steady_clock::time_point born = std::chrono::steady_clock::now();
    SocketHandle listener = kNoSocket;
    int port = 0;
    std::atomic<bool> stopping{ false };
    std::atomic<int> requests{ 0 };
    std::atomic<size_t> bodySent{ 0 };
    std::atomic<int> closedByClient{ 0 };
    mutable std::mutex headerLock;
    std::string lastHeaders; // the latest request's header lines
    std::thread thread;
};

// An address on loopback whose listener never accepts and whose queue is full, so that a connection
// attempt gets no answer at all and stays in its connecting stage.
class UnansweredAddress
{
public:
    UnansweredAddress();
    ~UnansweredAddress();

    juce::String url() const;

    // Whether the queue could be filled: attempts beyond it went unanswered.
    bool isFull() const noexcept { return full; }

private:
    SocketHandle listener = kNoSocket;
    std::vector<SocketHandle> fillers; // connections that fill the queue, the last one unanswered
    int port = 0;
    bool full = false;
};

// An address on loopback where nothing listens: connecting to it is refused at once.
class RefusingAddress
{
public:
    RefusingAddress();
    ~RefusingAddress();

    juce::String url() const;

private:
    SocketHandle socketFd = kNoSocket; // bound but never listening, so no one else takes the port meanwhile
    int port = 0;
};
}
