// A tiny loopback HTTP server whose replies a test writes itself, for replies the stand-in
// has no switch for (an empty sign-in object, odd pagers, a reply that trickles).
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace apitest {

class CannedServer {
public:
    using Reply = std::function<std::string(const httplib::Request&)>;

    explicit CannedServer(Reply reply) : reply_(std::move(reply)) {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                log_.push_back(req.target);
            }
            auto body = std::make_shared<std::string>(reply_(req));
            const long long pace = tricklePaceMs_.load();
            if (pace <= 0 || body->empty()) {
                res.set_content(*body, "application/json");
                return;
            }
            res.set_content_provider(
                body->size(), "application/json",
                [this, body, pace](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0 && !Pause(pace)) return false;
                    return sink.write(body->data() + offset, 1);
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~CannedServer() {
        stopping_ = true;  // ends a trickle within one pause step
        server_.stop();
        thread_.join();
    }

    // From now on each reply goes out one byte per pace: data keeps coming, so no per-wait limit
    // of the client ever ends the transfer.
    void Trickle(std::chrono::milliseconds pace) { tricklePaceMs_ = pace.count(); }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> Log() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    // Waits ms milliseconds unless the server stops first; false when it stopped.
    bool Pause(long long ms) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (stopping_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !stopping_;
    }

    Reply reply_;
    std::atomic<long long> tricklePaceMs_{0};
    std::atomic<bool> stopping_{false};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
};

// A loopback port with nothing listening on it: bound once by us, then released.
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot find a free port");
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace apitest
