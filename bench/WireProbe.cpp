// What one copy of the program costs a server: a TCP relay on loopback in front of the
// stand-in that counts, per minute since it started, the connections (each an HTTP request; over
// HTTPS each also a full handshake) and the bytes each way (TCP payload: HTTP, or TLS records).
//
// Usage: plenko_probe_wire TARGET_PORT SECONDS
// Prints "listening PORT" at once, then after SECONDS one line per minute and the totals.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Minute {
    long connections = 0;
    long long up = 0;    // client to server
    long long down = 0;  // server to client
};

std::mutex mutex;
std::vector<Minute> minutes;
const auto started = std::chrono::steady_clock::now();

Minute& Now() {
    const auto index = static_cast<size_t>(
        std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - started)
            .count());
    if (minutes.size() <= index) minutes.resize(index + 1);
    return minutes[index];
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Copies both ways until either side closes; counts what it copied.
void Relay(int client, int targetPort) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(targetPort);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        close(server);
        return;
    }
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[65536];
    bool open = true;
    while (open && poll(fds, 2, -1) > 0) {
        for (int side = 0; side < 2 && open; ++side) {
            if ((fds[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t n = read(fds[side].fd, buffer, sizeof buffer);
            if (n <= 0) {
                open = false;
                break;
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w =
                    write(fds[1 - side].fd, buffer + done, static_cast<size_t>(n - done));
                if (w <= 0) {
                    open = false;
                    break;
                }
                done += w;
            }
            std::lock_guard<std::mutex> lock(mutex);
            (side == 0 ? Now().up : Now().down) += n;
        }
    }
    close(client);
    close(server);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET_PORT SECONDS\n", argv[0]);
        return 2;
    }
    const int targetPort = std::atoi(argv[1]);
    const int seconds = std::atoi(argv[2]);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("listening %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    std::thread acceptor([&] {
        while (true) {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0) return;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++Now().connections;
            }
            std::thread(Relay, client, targetPort).detach();
        }
    });
    acceptor.detach();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));

    std::lock_guard<std::mutex> lock(mutex);
    Minute total;
    for (size_t i = 0; i < minutes.size(); ++i) {
        const Minute& m = minutes[i];
        std::printf("minute %zu: connections %ld, bytes up %lld, down %lld\n", i, m.connections,
                    m.up, m.down);
        total.connections += m.connections;
        total.up += m.up;
        total.down += m.down;
    }
    std::printf("total over %d s: connections %ld, bytes up %lld, down %lld\n", seconds,
                total.connections, total.up, total.down);
    std::fflush(stdout);
    std::_Exit(0);  // relays may still block in poll
}
