// Starts plenko-standin for one test (or one fixture) on a free loopback port and talks to its
// /__standin/ control endpoints. The process is stopped when the object goes away.
#pragma once

#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

class Standin {
public:
    // Starts the server with "--quiet" and `extraArgs` and waits up to 10 s for its address line;
    // throws std::runtime_error when it does not come up.
    explicit Standin(std::vector<std::string> extraArgs = {});
    ~Standin();
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    // A stand-in whose port can be had again after a stop: one below the range the system
    // hands out for port 0, where no other test's server can take it meanwhile.
    static std::unique_ptr<Standin> Restartable(std::vector<std::string> extraArgs = {});

    // The server goes down (its process ends); nothing listens on the port.
    void Stop();
    // Stops the server if it runs and starts a new one on the same port with the same
    // arguments, as a restart of the real server looks to its clients: every session it
    // handed out is unknown to it. Throws std::runtime_error when it does not come up. Only a
    // Restartable stand-in is sure to get its port back.
    void Restart();

    int Port() const { return port_; }
    std::string BaseUrl() const { return baseUrl_; }  // "http://127.0.0.1:PORT" or "https://..."

    // GET /__standin/<pathAndQuery>, the reply parsed as JSON; throws on a failed transfer, a
    // status other than 200 or a body that is not JSON.
    nlohmann::json Control(const std::string& pathAndQuery) const;
    std::vector<std::string> RequestLog() const;
    void ClearLog() const;
    // /__standin/set?name=value, with the value percent-encoded.
    void Set(const std::string& name, const std::string& value) const;

private:
    void Start(const std::vector<std::string>& extraArgs);

    std::vector<std::string> extraArgs_;
    pid_t pid_ = -1;
    int outputFd_ = -1;
    int port_ = 0;
    std::string baseUrl_;
};

// Signs the API client in to the stand-in with its default account, "demo" with password
// "demo123", as the tests of lists, links and the main window need; a fatal failure when it
// cannot.
void SignInAsDemo(const Standin& standin);

// Percent-encodes everything but unreserved characters (RFC 3986).
std::string UrlEncode(const std::string& text);

}  // namespace testsupport
