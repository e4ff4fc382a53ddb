// plenko-standin: a stand-in Plenko server on 127.0.0.1 for tests, the demo and benchmarks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "standin/ControlRoutes.h"
#include "standin/HttpLib.h"
#include "standin/Options.h"
#include "standin/PlenkoRoutes.h"
#include "standin/StandinState.h"

namespace {

using standin::Options;
using standin::StandinState;

standin::Settings InitialSettings(const Options& options, std::string& error) {
    standin::Settings settings;
    settings.requestType = options.requestType;
    settings.sessionName = options.sessionName;
    settings.sessionId = options.sessionId.empty() ? standin::RandomSessionId() : options.sessionId;
    settings.fixedSession = !options.sessionId.empty();
    settings.account = options.account;
    settings.password = options.password;
    if (options.randJson.empty()) {
        std::random_device device;
        settings.rand = std::uniform_int_distribution<int>(1000, 9999)(device);
    } else {
        auto parsed = nlohmann::json::parse(options.randJson, nullptr, false);
        if (parsed.is_discarded()) error = "--rand is not JSON: " + options.randJson;
        settings.rand = std::move(parsed);
    }
    return settings;
}

void Handle(StandinState& state, const httplib::Request& req, httplib::Response& res) {
    try {
        if (req.target.rfind(standin::kControlPrefix, 0) == 0)
            return standin::ServeControl(state, req.target, res);
        state.Log(req.target);
        const standin::Settings settings = state.Current();
        if (settings.fault == "all-slow") state.Sleep(settings.slowSeconds);
        standin::ServePlenko(state, req.target, res);
    } catch (const std::exception& e) {
        res.status = 500;
        res.set_content(std::string("stand-in error: ") + e.what() + "\n", "text/plain");
    } catch (...) {
        res.status = 500;
        res.set_content("stand-in error\n", "text/plain");
    }
}

// Whether a plain bind of the port fails for being in use, which httplib does not tell.
bool PortTaken(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken =
        bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == EADDRINUSE;
    close(sock);
    return taken;
}

// One new item every so often, in turn a todo, a task, a bug and a story.
void AddItemsOverTime(StandinState& state, double seconds) {
    for (int turn = 0; state.Sleep(seconds); ++turn) {
        int kind = turn % 4;
        state.AddItems(kind, standin::DefaultFilter(kind), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = standin::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "plenko-standin: " << error << "\n" << standin::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << standin::Usage();
        return 0;
    }
    standin::Settings settings = InitialSettings(*options, error);
    if (!error.empty()) {
        std::cerr << "plenko-standin: " << error << "\n";
        return 2;
    }

    // SIGTERM and SIGINT are taken by sigwait on a watcher thread, never by a handler, so that
    // stopping the server is ordinary code; every thread started below inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A test that dies (a sanitizer halting it, say) must not leave its server behind. The
    // signal follows the thread that started us: tests and scripts start it from their main one.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return 0;  // the parent was gone before the line above

    std::unique_ptr<httplib::Server> server;
    const bool https = !options->certFile.empty();
    if (https)
        server = std::make_unique<httplib::SSLServer>(options->certFile.c_str(),
                                                      options->keyFile.c_str());
    else
        server = std::make_unique<httplib::Server>();
    if (!server->is_valid()) {
        std::cerr << "plenko-standin: cannot use the certificate or key\n";
        return 1;
    }
    StandinState state(std::move(settings));
    server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    // httplib's default adds SO_REUSEPORT, with which a second stand-in binds a taken port and
    // the two share its connections; SO_REUSEADDR alone only skips a closed socket's wait.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_keep_alive_timeout(1);  // an idle connection must not hold up the stop
    // A reply written in pieces would otherwise wait for the client's delayed acknowledgement
    // (about 40 ms); set on the listening socket, Linux hands it to every accepted one.
    server->set_tcp_nodelay(true);
    server->Get(".*", [&state](const httplib::Request& req, httplib::Response& res) {
        Handle(state, req, res);
    });

    int port = options->port;
    if (port == 0)
        port = server->bind_to_any_port("127.0.0.1");
    else if (!server->bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0) {
        std::cerr << "plenko-standin: cannot listen on 127.0.0.1:" << options->port
                  << (options->port != 0 && PortTaken(options->port)
                          ? ": the port is taken (another server listens there); choose another "
                            "--port, or --port 0 for a free one"
                          : "")
                  << "\n";
        return 1;
    }

    const std::string address =
        std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
    std::cout << "plenko-standin listening on " << address << std::endl;
    if (!options->quiet) {
        std::cout << "Sign in with:\n"
                  << "  address:  " << address << "\n"
                  << "  account:  " << options->account << "\n"
                  << "  password: " << options->password << "\n"
                  << "Stop with Ctrl-C." << std::endl;
    }

    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        state.Stop();
        server->stop();
    });
    std::thread adder;
    if (options->addEverySeconds > 0)
        adder = std::thread(AddItemsOverTime, std::ref(state), options->addEverySeconds);

    const bool listened = server->listen_after_bind();
    if (!state.Stopping()) pthread_kill(watcher.native_handle(), SIGTERM);  // wake the watcher
    watcher.join();
    if (adder.joinable()) adder.join();
    return listened ? 0 : 1;
}
