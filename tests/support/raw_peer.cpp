/*
 * Plain blocking sockets, with a poll before each accept and receive so that a silent client
 * cannot hang a test. The constructor listens at once; Accept then picks up a client, and the
 * reads and writes work on that one connection.
 */
#include "tests/support/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {

RawPeer::RawPeer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is zero, so the system picks a free one, and getsockname reads it
    // back.
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(m_listen, 4);
    socklen_t len = sizeof(a);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
}

RawPeer::~RawPeer() {
    CloseConnection();
    if (m_listen >= 0) close(m_listen);
}

bool RawPeer::Accept() {
    CloseConnection();
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    m_fd = accept(m_listen, nullptr, nullptr);
    return m_fd >= 0;
}

std::vector<std::uint8_t> RawPeer::Read(std::size_t n) {
    std::vector<std::uint8_t> out;
    while (out.size() < n && m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        std::uint8_t buf[512];
        // Never asks for more than is still wanted, so later bytes stay in the socket for the next
        // Read. The 5 s wait starts afresh for each piece.
        ssize_t k = recv(m_fd, buf, std::min(sizeof(buf), n - out.size()), 0);
        if (k <= 0) break;
        out.insert(out.end(), buf, buf + k);
    }
    return out;
}

std::vector<std::uint8_t> RawPeer::ReadFrame() {
    std::vector<std::uint8_t> f = Read(4);
    if (f.size() < 4) return f;
    std::size_t n = f[0] | f[1] << 8;
    // Header 0C 00 06 00 means 12 payload bytes, and flags 6 include 4, so 16 more bytes are read.
    std::size_t rest = n + ((f[2] & 4) ? 4 : 0);
    std::vector<std::uint8_t> tail = Read(rest);
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}

bool RawPeer::Write(const std::vector<std::uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE
    // that ends the test process.
    return m_fd >= 0 &&
           send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

void RawPeer::CloseConnection() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool RawPeer::Quiet(int ms) {
    if (m_fd < 0) return true;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char c;
    // Peeking leaves the byte for the next Read. A closed connection also wakes poll, but recv
    // then gives 0, which counts as quiet.
    return recv(m_fd, &c, 1, MSG_PEEK) <= 0;
}

}  // namespace testsupport
