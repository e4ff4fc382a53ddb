// A small HTTP or HTTPS server on 127.0.0.1, on a port the system picks at run time, whose
// replies the test writes itself: for what the stand-in has no switch for (an empty sign-in
// object, odd pagers, redirects, a reply that trickles, a certificate of the test's choosing).
// Beside it, the loopback sockets that tests of refused and stalled connections need.
#pragma once

#include <httplib.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct SeenRequest {
    std::string target;  // path and query as sent
    std::string path;
    std::string version;
    std::string userAgent;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using Reply = std::function<std::string(const httplib::Request&)>;

    // Plain HTTP; every GET goes to `handler`.
    explicit LoopbackServer(Handler handler);
    // Plain HTTP; every GET is answered 200 with `reply`'s text as JSON.
    explicit LoopbackServer(Reply reply);
    // HTTPS with the certificate and key in these PEM files.
    LoopbackServer(Handler handler, const std::string& certFile, const std::string& keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // From now on each reply goes out one byte per pace (zero: all at once): data keeps coming,
    // so no per-wait limit of the client ever ends the transfer.
    void Trickle(std::chrono::milliseconds pace) { tricklePaceMs_ = pace.count(); }
    // From inside a handler: waits unless the server stops first; false when it stopped. For
    // replies held back, so that a test never waits for them at its end.
    static bool Pause(std::chrono::milliseconds time);

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT" or "https://..."
    std::string Url(const std::string& path) const { return BaseUrl() + path; }
    // The requests so far, oldest first.
    std::vector<SeenRequest> Seen() const;

private:
    void Start(Handler handler);
    void Serve(const Handler& handler, const httplib::Request& req, httplib::Response& res);
    bool PauseUnlessStopped(std::chrono::milliseconds time) const;

    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::thread thread_;
    std::atomic<long long> tricklePaceMs_{0};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

// A TCP socket bound to 127.0.0.1 on a port the system picks, not yet listening; fills in its
// address. -1 when there is none; the caller closes it.
int BindLoopback(sockaddr_in& address);

// A loopback port with nothing listening on it: bound once, then released. Throws when no port
// can be had.
int ClosedPort();

}  // namespace testsupport
