/*
 * Runs an httplib server on a thread of its own and lets the test write the replies. The
 * constructors end in Start, which sends GET requests through Serve, binds the port and starts
 * listening. Serve notes the request, runs the handler and, when a pace is set, turns the finished
 * body into a slow one. Handlers run on the server's threads, so the pace and the stop flag are
 * atomic and the noted requests are guarded by a mutex. The destructor raises the flag that pauses
 * watch, then stops the server and joins its thread.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

using namespace std::chrono_literals;

namespace {
// The server whose handler runs on this thread, for Pause.
thread_local const LoopbackServer* serving = nullptr;

// Clears the pointer even when the handler throws, so a thread that serves again later does not
// keep an old server.
struct ServingScope {
    explicit ServingScope(const LoopbackServer* server) { serving = server; }
    ~ServingScope() { serving = nullptr; }
};
}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : server_(std::make_unique<httplib::Server>()) {
    Start(std::move(handler));
}

LoopbackServer::LoopbackServer(Reply reply)
    : LoopbackServer(
          Handler([reply = std::move(reply)](const httplib::Request& req, httplib::Response& res) {
              res.set_content(reply(req), "application/json");
          })) {}

LoopbackServer::LoopbackServer(Handler handler, const std::string& certFile,
                               const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), tls_(true) {
    Start(std::move(handler));
}

void LoopbackServer::Start(Handler handler) {
    server_->Get(".*", [this, handler = std::move(handler)](const httplib::Request& req,
                                                            httplib::Response& res) {
        Serve(handler, req, res);
    });
    // Binding happens before the thread starts, so the port is known, and a failure can be thrown,
    // on the caller's thread.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Gives the new thread up to 5 seconds to report that it is running, looking every 5 ms.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!server_->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;  // ends a trickle or a held reply within one pause step
    server_->stop();
    thread_.join();
}

void LoopbackServer::Serve(const Handler& handler, const httplib::Request& req,
                           httplib::Response& res) {
    {
        // The lock ends before the handler runs, so a held reply does not block Seen, and a
        // handler may call Seen itself.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({req.target, req.path, req.version, req.get_header_value("User-Agent")});
    }
    {
        const ServingScope scope(this);
        handler(req, res);
    }
    // Read after the handler, so a pace set inside it already counts for this reply. A reply under
    // way keeps the pace it began with.
    const long long pace = tricklePaceMs_.load();
    if (pace <= 0 || res.body.empty()) return;

    // The provider is called after Serve has returned, so it shares ownership of the body instead
    // of referring to the response.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");  // set again below; two would confuse the client
    res.set_content_provider(
        body->size(), type.c_str(),
        [this, body, pace](size_t offset, size_t, httplib::DataSink& sink) {
            // The first byte goes out at once and later ones wait: 5 bytes at a pace of 100 ms
            // take at least 400 ms. Returning false breaks the transfer off.
            if (offset > 0 && !PauseUnlessStopped(std::chrono::milliseconds(pace))) return false;
            return sink.write(body->data() + offset, 1);
        });
}

bool LoopbackServer::Pause(std::chrono::milliseconds time) {
    // The pointer belongs to one thread, so a thread that the handler starts itself cannot pause
    // this way.
    if (!serving) throw std::logic_error("LoopbackServer::Pause outside a handler");
    return serving->PauseUnlessStopped(time);
}

bool LoopbackServer::PauseUnlessStopped(std::chrono::milliseconds time) const {
    const auto until = std::chrono::steady_clock::now() + time;
    // Sleeps in steps of 10 ms so that a stop is noticed soon, however long the time asked for.
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_) return false;
        std::this_thread::sleep_for(10ms);
    }
    return !stopping_;
}

std::string LoopbackServer::BaseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<SeenRequest> LoopbackServer::Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

// The zeroed address asks for port 0, which lets the system choose; getsockname then writes the
// real port back, in network byte order.
int BindLoopback(sockaddr_in& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The socket never listens, so connecting to the port is refused for as long as nobody else takes
// it.
int ClosedPort() {
    sockaddr_in address;
    const int fd = BindLoopback(address);
    if (fd < 0) throw std::runtime_error("cannot find a free port");
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace testsupport
