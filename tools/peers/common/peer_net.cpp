/*
 * Carries a peer from its port argument to whole messages on blocking sockets. ParsePort checks
 * the number, ListenLoopback turns it into a listening socket, and AcceptLoop gives each
 * connection a detached thread, on which SendAll and RecvAll can hide partial transfers.
 * AcceptLoop never returns, so any set-up has to come before it.
 */
#include "tools/peers/common/peer_net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace peers {

bool ParsePort(const char* text, int* port) {
    char* end = nullptr;
    errno = 0;
    long v = text ? std::strtol(text, &end, 10) : -1;
    // An empty text leaves end at its start, "80x" leaves it on the x, and a number too big for
    // long sets errno, which strtol never clears itself.
    if (!text || end == text || *end != '\0' || errno != 0 || v < 0 || v > 65535) {
        std::fprintf(stderr, "port must be 0..65535 (0: any free port), not '%s'\n",
                     text ? text : "");
        return false;
    }
    *port = static_cast<int>(v);
    return true;
}

int ListenLoopback(int port, int* boundPort) {
    int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ls < 0) {
        std::perror("socket");
        return -1;
    }
    int one = 1;
    // Lets a restarted peer bind its port again while old connections still linger in TIME_WAIT.
    setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(ls, 64) != 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
        close(ls);
        return -1;
    }
    socklen_t len = sizeof addr;
    // With port 0 the system chooses at bind time, so the real number has to be read back from the
    // socket.
    getsockname(ls, reinterpret_cast<sockaddr*>(&addr), &len);
    if (boundPort) *boundPort = ntohs(addr.sin_port);
    return ls;
}

void AcceptLoop(int listenFd, const std::function<void(int fd)>& serve) {
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors or memory: wait for connections to end.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        int one = 1;
        // Small replies leave at once instead of being held back until earlier data is
        // acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The thread keeps a reference to serve, which holds because this loop never returns to
        // the caller; fd is copied, since each round has its own.
        std::thread([fd, &serve] { serve(fd); }).detach();
    }
}

bool SendAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool RecvAll(int fd, void* data, size_t n, int idleMs) {
    auto* p = static_cast<uint8_t*>(data);
    while (n) {
        pollfd pfd{fd, POLLIN, 0};
        // The time-out starts afresh with every read, so it limits the silence between bytes and
        // not the whole transfer.
        int r = poll(&pfd, 1, idleMs < 0 ? -1 : idleMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;  // idle too long, or an error
        ssize_t k = recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace peers
