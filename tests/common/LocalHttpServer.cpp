/*
 * Runs a small HTTP/1.1 server on a thread of its own and supplies two loopback addresses that
 * fail to connect, one by silence and one by refusal. The constructor binds and listens before it
 * starts the thread, so a client may connect as soon as the object exists. The thread takes one
 * connection at a time, reads the request headers, asks the handler for a reply, sends it and
 * closes the socket. Tests follow its progress through atomic counters and through header text
 * guarded by a mutex. Shutdown raises a flag that the polling loops check, then joins the thread
 * before the listener is closed.
 */
#include "common/LocalHttpServer.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>

namespace TolvinTest
{
namespace
{
#if defined(_WIN32)
    using AddressLength = int;

    // Winsock wants starting once per process before any socket call.
    struct Winsock
    {
        Winsock()
        {
            WSADATA data;
            WSAStartup (MAKEWORD (2, 2), &data);
        }
        ~Winsock() { WSACleanup(); }
    };

    // A function-local static starts Winsock on the first call only, even when several threads
    // arrive together, and cleans up at process exit.
    void startSockets()
    {
        static const Winsock winsock;
    }

    SocketHandle handleOf (SOCKET s)
    {
        return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle> (s);
    }

    SOCKET native (SocketHandle s)
    {
        return static_cast<SOCKET> (s);
    }

    void closeSocket (SocketHandle s)
    {
        ::closesocket (native (s));
    }

    long long receiveSome (SocketHandle s, char* buffer, size_t size)
    {
        return ::recv (native (s), buffer, static_cast<int> (size), 0);
    }

    long long sendSome (SocketHandle s, const char* data, size_t size)
    {
        // Winsock takes the length as an int, so a larger buffer goes out in part and sendAll
        // loops for the rest.
        return ::send (native (s), data, static_cast<int> (std::min<size_t> (size, INT32_MAX)), 0);
    }

    // Whether the socket has something to read (or a connection to accept) within the time.
    bool readable (SocketHandle s, int timeoutMs)
    {
        WSAPOLLFD p{ native (s), POLLRDNORM, 0 };
        return ::WSAPoll (&p, 1, timeoutMs) > 0;
    }

    bool writable (SocketHandle s, int timeoutMs)
    {
        WSAPOLLFD p{ native (s), POLLWRNORM, 0 };
        return ::WSAPoll (&p, 1, timeoutMs) > 0;
    }

    void setNonBlocking (SocketHandle s)
    {
        u_long on = 1;
        ::ioctlsocket (native (s), FIONBIO, &on);
    }
#else
    using AddressLength = socklen_t;

    // Nothing to start on POSIX; it exists so that boundLoopbackSocket is the same code on both
    // platforms.
    void startSockets() {}

    SocketHandle handleOf (int fd)
    {
        return fd < 0 ? kNoSocket : fd;
    }

    int native (SocketHandle s)
    {
        return static_cast<int> (s);
    }

    void closeSocket (SocketHandle s)
    {
        ::close (native (s));
    }

    long long receiveSome (SocketHandle s, char* buffer, size_t size)
    {
        return ::recv (native (s), buffer, size, 0);
    }

    long long sendSome (SocketHandle s, const char* data, size_t size)
    {
        // MSG_NOSIGNAL: a client that gave up must not end the test run with SIGPIPE.
        return ::send (native (s), data, size, MSG_NOSIGNAL);
    }

    // A timeout (0) and an error (-1) both count as not ready. A hang-up does count as ready, and
    // the receive that follows then returns 0 or less, which is how pauseUnlessLeft learns that
    // the client left.
    bool readable (SocketHandle s, int timeoutMs)
    {
        pollfd p{ native (s), POLLIN, 0 };
        return ::poll (&p, 1, timeoutMs) > 0;
    }

    // For a socket that is still connecting, this turns true once the attempt has ended, whether
    // it was made or failed.
    bool writable (SocketHandle s, int timeoutMs)
    {
        pollfd p{ native (s), POLLOUT, 0 };
        return ::poll (&p, 1, timeoutMs) > 0;
    }

    void setNonBlocking (SocketHandle s)
    {
        ::fcntl (native (s), F_SETFL, ::fcntl (native (s), F_GETFL) | O_NONBLOCK);
    }
#endif

    constexpr int kPollStepMs = 20;   // how soon the server notices it should stop
    constexpr int kMaxLifeMs = 30000; // no test server outlives this
    // With a single thread, a client that never finishes its headers would hold up the others, so
    // it is dropped after this time.
    constexpr int kRequestReadLimitMs = 2000;
    // Checked before each read of up to 1024 bytes, so a request can reach 9216 bytes before it is
    // refused.
    constexpr size_t kMaxRequestBytes = 8192;
    constexpr int kBacklog = 8;
    constexpr int kMaxQueueFillers = 64;    // more than any system queues for a backlog of zero
    constexpr int kUnansweredAfterMs = 300; // a loopback connection not made by then never will be

    using Clock = std::chrono::steady_clock;

    int elapsedMs (Clock::time_point since)
    {
        return (int) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - since).count();
    }

    // Whether the counter reaches the count within the time.
    bool waitForCount (const std::atomic<int>& counter, int count, int timeoutMs)
    {
        const auto start = Clock::now();

        // The count is tested before the time, so a count already reached succeeds even with a
        // timeout of 0.
        while (counter.load() < count)
        {
            if (elapsedMs (start) > timeoutMs)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    }

    // A status without its own phrase still yields a well-formed line: 503 gives "HTTP/1.1 503
    // Status".
    const char* reasonFor (int status)
    {
        switch (status)
        {
            case 200:
                return "OK";
            case 302:
                return "Found";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }

    // The socket comes back bound but not listening: the caller chooses the queue length, or never
    // listens at all, and must close it. On failure port is left as it was.
    SocketHandle boundLoopbackSocket (int& port)
    {
        startSockets();
        const auto fd = handleOf (::socket (AF_INET, SOCK_STREAM, 0));

        if (fd == kNoSocket)
            return kNoSocket;

        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0; // the system picks a free port

        AddressLength length = sizeof (address);

        // Binding to port 0 makes the system choose, and only getsockname tells which port that
        // was.
        if (::bind (native (fd), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
            ::getsockname (native (fd), reinterpret_cast<sockaddr*> (&address), &length) != 0)
        {
            closeSocket (fd);
            return kNoSocket;
        }

        port = ntohs (address.sin_port);
        return fd;
    }

    juce::String loopbackUrl (int port, const std::string& path)
    {
        return "http://127.0.0.1:" + juce::String (port) + juce::String (path);
    }
}

// The lambda holds its own copy of the reply, so the caller may pass a temporary.
LocalHttpServer::LocalHttpServer (const Reply& everyPath)
    : LocalHttpServer (Handler ([everyPath] (const std::string&) { return everyPath; }))
{
}

LocalHttpServer::LocalHttpServer (Handler h)
    : handler (std::move (h))
{
    // If binding or listening fails, no thread is started, so waitForRequests for one or more
    // requests runs into its timeout.
    listener = boundLoopbackSocket (port);

    if (listener != kNoSocket && ::listen (native (listener), kBacklog) == 0)
        thread = std::thread ([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // The order matters: the flag lets serve() end, the join waits for it, and only then is the
    // listener closed, since the thread polls it until its last round.
    stopping = true;

    if (thread.joinable())
        thread.join();

    if (listener != kNoSocket)
        closeSocket (listener);
}

juce::String LocalHttpServer::url (const std::string& path) const
{
    return loopbackUrl (port, path);
}

bool LocalHttpServer::waitForRequests (int count, int timeoutMs) const
{
    return waitForCount (requests, count, timeoutMs);
}

void LocalHttpServer::serve()
{
    while (!stopping && elapsedMs (born) < kMaxLifeMs)
    {
        // Waiting in short steps lets the loop see the stop flag when no client comes; going
        // straight to accept would block and the destructor's join would hang.
        if (!readable (listener, kPollStepMs))
            continue;

        const auto connection = handleOf (::accept (native (listener), nullptr, nullptr));

        if (connection == kNoSocket)
            continue;

        // Answered on this thread, so the next client waits in the backlog meanwhile. A silent
        // reply holds it there until the present client leaves or the server stops.
        answer (connection);
        closeSocket (connection);
    }
}

void LocalHttpServer::answer (SocketHandle connection)
{
    std::string path;

    if (!readRequest (connection, path))
        return;

    // The headers were stored before this count rises, so a test that waits for the first request
    // can then read that request's headers.
    ++requests;
    const auto reply = handler (path);

    if (reply.kind == Reply::Kind::silent)
    {
        while (pauseUnlessLeft (connection, kPollStepMs))
        {
        }

        return;
    }

    std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonFor (reply.status) + "\r\n" +
                       "Content-Type: application/json\r\nConnection: close\r\n" + reply.extraHeaders;

    // A trickled reply carries no length, so the client learns where the body ends only when the
    // connection closes.
    if (reply.kind == Reply::Kind::complete)
        head += "Content-Length: " + std::to_string (reply.body.size()) + "\r\n";

    if (!sendAll (connection, head + "\r\n"))
        return;

    if (reply.kind == Reply::Kind::complete)
    {
        if (sendAll (connection, reply.body))
            bodySent += reply.body.size();

        return;
    }

    // A body of 5 bytes with trickleBytes 2 goes out as pieces of 2, 2 and 1, at offsets 0, 2 and
    // 4. trickleBytes must be at least 1, because the offset advances by it. The pause also
    // follows the last piece, so the connection closes one interval later.
    for (size_t offset = 0; offset < reply.body.size(); offset += reply.trickleBytes)
    {
        if (!sendAll (connection, reply.body.substr (offset, reply.trickleBytes)))
            return;

        bodySent += std::min (reply.trickleBytes, reply.body.size() - offset);

        if (!pauseUnlessLeft (connection, reply.trickleIntervalMs))
            return;
    }
}

bool LocalHttpServer::readRequest (SocketHandle connection, std::string& path)
{
    std::string request;
    const auto start = Clock::now();

    // TCP may deliver the headers in several parts, so they are gathered until the blank line that
    // ends them.
    while (request.find ("\r\n\r\n") == std::string::npos)
    {
        if (stopping || elapsedMs (start) > kRequestReadLimitMs || request.size() > kMaxRequestBytes)
            return false;

        if (!readable (connection, kPollStepMs))
            continue;

        char buffer[1024];
        const auto got = receiveSome (connection, buffer, sizeof (buffer));

        if (got <= 0)
            return false;

        request.append (buffer, (size_t) got);
    }

    keepHeaders (request);

    // "GET /path HTTP/1.1"
    const auto firstSpace = request.find (' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4. A
    // query string stays part of it.
    const auto secondSpace = request.find (' ', firstSpace + 1);
    path = request.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    return true;
}

void LocalHttpServer::keepHeaders (const std::string& request)
{
    const std::lock_guard<std::mutex> hold (headerLock);
    // The line break is kept in front so that the first header, like those after it, follows
    // "\r\n", which lastRequestHeader searches for.
    lastHeaders = request.substr (request.find ("\r\n")); // from the end of the request line
}

std::string LocalHttpServer::lastRequestHeader (const std::string& name) const
{
    // Header names match in any case, so the search runs over a lower-cased copy.
    const auto lower = [] (std::string text)
    {
        std::transform (text.begin(), text.end(), text.begin(),
                        [] (unsigned char c) { return (char) std::tolower (c); });
        return text;
    };
    // The leading line break ties the match to the start of a line: asking for "Agent" does not
    // find "User-Agent:".
    const auto key = "\r\n" + lower (name) + ":";
    const std::lock_guard<std::mutex> hold (headerLock);
    // Lower-casing keeps the length, so this position also holds in the original text, from which
    // the value is cut with its case intact.
    const auto at = lower (lastHeaders).find (key);
    if (at == std::string::npos)
        return {};
    const auto valueStart = lastHeaders.find_first_not_of (' ', at + key.size());
    return lastHeaders.substr (valueStart, lastHeaders.find ("\r\n", valueStart) - valueStart);
}

bool LocalHttpServer::sendAll (SocketHandle connection, const std::string& data)
{
    size_t sent = 0;

    // One send may take only part of the data, so the loop goes on from what was accepted. Empty
    // data succeeds without a send.
    while (sent < data.size() && !stopping)
    {
        const auto n = sendSome (connection, data.data() + sent, data.size() - sent);

        if (n <= 0)
            return false;

        sent += (size_t) n;
    }

    return sent == data.size();
}

// Bytes the client sends meanwhile are read and dropped; a receive of 0 or less means it has gone.
// Steps are not trimmed to the time left, so a pause of 50 ms polls for 20 three times and lasts
// about 60. With ms at 0 the client is not checked.
bool LocalHttpServer::pauseUnlessLeft (SocketHandle connection, int ms)
{
    const auto start = Clock::now();

    while (elapsedMs (start) < ms)
    {
        if (stopping || elapsedMs (born) > kMaxLifeMs)
            return false;

        if (readable (connection, std::min (ms, kPollStepMs)))
        {
            char buffer[256];

            if (receiveSome (connection, buffer, sizeof (buffer)) <= 0)
            {
                // Only departures noticed here are counted; a failed send ends the answer without
                // adding to this.
                ++closedByClient;
                return false;
            }
        }
    }

    return !stopping;
}

bool LocalHttpServer::waitForClientCloses (int count, int timeoutMs) const
{
    return waitForCount (closedByClient, count, timeoutMs);
}

UnansweredAddress::UnansweredAddress()
{
    listener = boundLoopbackSocket (port);

    // Nothing ever accepts from this listener, so each connection it queues keeps its place.
    if (listener == kNoSocket || ::listen (native (listener), 0) != 0)
        return;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons ((uint16_t) port);

    // Connect until an attempt goes unanswered: the queue is then full, and the system drops every
    // further attempt's first packet, as it does this one's.
    while (!full && (int) fillers.size() < kMaxQueueFillers)
    {
        const auto filler = handleOf (::socket (AF_INET, SOCK_STREAM, 0));

        if (filler == kNoSocket)
            return;

        fillers.push_back (filler);
        // Non-blocking, so that connect returns at once and the wait below sets the limit; a
        // blocking connect would hang on the very attempt this loop looks for.
        setNonBlocking (filler);
        ::connect (native (filler), reinterpret_cast<sockaddr*> (&address), sizeof (address));
        full = !writable (filler, kUnansweredAfterMs);
    }
}

UnansweredAddress::~UnansweredAddress()
{
    for (const auto filler : fillers)
        closeSocket (filler);

    if (listener != kNoSocket)
        closeSocket (listener);
}

juce::String UnansweredAddress::url() const
{
    return loopbackUrl (port, "/updates/product.json");
}

RefusingAddress::RefusingAddress()
{
    socketFd = boundLoopbackSocket (port);
}

RefusingAddress::~RefusingAddress()
{
    if (socketFd != kNoSocket)
        closeSocket (socketFd);
}

juce::String RefusingAddress::url() const
{
    return loopbackUrl (port, "/updates/product.json");
}
}
