#pragma once
#include "foundation/UInternetSettings.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The ways a server can keep a client waiting or feed it more than it should take.
enum class TServerBehaviour {
    Silent,              // accepts the connection, reads the request and never answers
    TrickleHeaders,      // a status line, then one header line per pause, never ending the head
    TrickleBody,         // a complete head without length, then one byte per pause, never ending
    EndlessBody,         // a head without length, then 64 KiB blocks as fast as the client takes
                         // them, never ending: a cap ends it long before any deadline
    LongerThanAnnounced, // a head without length, then Size bytes, then the connection closes
    AnnouncedTooLarge,   // a head announcing Size bytes, then silence
};

[[nodiscard]] const char* behaviourName(TServerBehaviour Behaviour);

// A raw HTTP/1.1 server on 127.0.0.1 that misbehaves in one chosen way for every request (GET,
// HEAD and POST alike; a HEAD gets the head of the body kinds and the connection closes). Each
// connection has a thread of its own; destroying the server closes every connection, so a client
// still waiting on it is released.
class MisbehavingHttpServer {
public:
    using Millis = std::chrono::milliseconds;

    explicit MisbehavingHttpServer(TServerBehaviour Behaviour, int64_t Size = 0, Millis Pause = Millis{100});
    ~MisbehavingHttpServer();
    MisbehavingHttpServer(const MisbehavingHttpServer&) = delete;
    MisbehavingHttpServer& operator=(const MisbehavingHttpServer&) = delete;

    [[nodiscard]] QString url(const QString& Path) const;
    [[nodiscard]] int connections() const { return FConnections; }
    // Body bytes sent over all connections.
    [[nodiscard]] int64_t bodyBytesSent() const { return FBodySent; }

private:
    void acceptLoop();
    void serve(int Socket);
    // Sleeps for the pause unless the server is being stopped; false when it is.
    bool pause();
    bool sendAll(int Socket, const char* Data, size_t Size);

    const TServerBehaviour FBehaviour;
    const int64_t FSize;
    const Millis FPause;
    int FListener = -1;
    int FPort = 0;
    std::thread FAcceptThread;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStopping = false;
    std::vector<int> FSockets;
    std::vector<std::thread> FThreads;
    std::atomic<int> FConnections{0};
    std::atomic<int64_t> FBodySent{0};
};

// Short bounds for the tables: one second of minimum speed, a two-second overall deadline, small
// documents of 256 KiB.
[[nodiscard]] TRequestLimits ShortTestLimits();

struct TBoundedRun {
    QString Result;
    bool Ended = false; // false: still running at the watchdog, released by stopping the server
    std::chrono::milliseconds Took{0};
};

// Runs Request on a thread of its own and waits until it ends or Watchdog passes; a request still
// running then is released by destroying Server (which closes its connections).
[[nodiscard]] TBoundedRun RunBounded(std::function<QString()> Request, std::unique_ptr<MisbehavingHttpServer>& Server,
                                     std::chrono::milliseconds Watchdog);
