// TCP sockets and Windows-style event selection on poll(2).
//
// An event is bound to one socket. Its conditions are computed from the
// socket's state each time they are asked for: "read" while bytes wait in the
// receive queue, "close" once the peer has ended the stream (or the
// connection failed), until an enumeration has reported it. The stop signal
// is an eventfd polled together with the socket.
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

namespace plat {
namespace {

i64 NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return i64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Milliseconds left until deadline for poll; -1 for no deadline.
int Remaining(i64 deadline) {
    if (deadline < 0) return -1;
    i64 left = deadline - NowMs();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : int(left);
}

i64 Deadline(int timeoutMs) {
    return timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
}

// Moves a descriptor that landed on 0-2 (standard streams closed) above them,
// so that a socket is never taken for "no socket" or a standard stream.
int AboveStdio(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

// Polls one descriptor, retrying on signals; poll's result.
int PollOne(int fd, short events, short* revents, int timeoutMs) {
    i64 deadline = Deadline(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, Remaining(deadline));
        if (r < 0 && errno == EINTR) continue;
        *revents = r > 0 ? p.revents : 0;
        return r;
    }
}

bool SetNonBlocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags || fcntl(fd, F_SETFL, wanted) == 0;
}

// Identity of an open socket: its descriptor number may be reused by a later
// socket, its inode is not while it is open.
struct SocketId {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
};

bool IdentifySocket(int fd, SocketId* id) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    *id = {fd, st.st_dev, st.st_ino};
    return true;
}

bool StillOpen(const SocketId& id) {
    SocketId now;
    return IdentifySocket(id.fd, &now) && now.dev == id.dev && now.ino == id.ino;
}

// What the socket shows now, without waiting.
struct Probe {
    bool readable = false;  // bytes wait in the receive queue
    bool ended = false;     // the peer ended the stream, or the connection failed
    bool failed = false;    // ended by an error (reset, time-out)
    bool inert = false;     // never connected: nothing will happen on it
};

Probe ProbeSocket(int fd) {
    Probe p;
    short rev = 0;
    // Poll first: once the end of stream shows, every byte sent before it is
    // already in the queue that FIONREAD counts.
    if (PollOne(fd, POLLIN | POLLRDHUP, &rev, 0) < 0) return p;
    p.failed = (rev & POLLERR) != 0;
    p.ended = (rev & (POLLRDHUP | POLLERR)) != 0;
    p.inert = (rev & POLLHUP) && !p.ended;
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) == 0)
        p.readable = queued > 0;
    else
        p.readable = (rev & POLLIN) && !p.ended;
    return p;
}

}  // namespace

bool ParseIPv4(const char* text, u32* out) {
    if (!text || !out) return false;
    in_addr a;
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *out = a.s_addr;
    return true;
}

Socket TcpSocket() {
    int fd = AboveStdio(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd < 0 ? kInvalidSocket : fd;
}

int TcpConnect(Socket s, const char* ipv4, u16 port, int timeoutMs) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    u32 ip;
    if (!ParseIPv4(ipv4, &ip)) {
        errno = EINVAL;
        return -1;
    }
    addr.sin_addr.s_addr = ip;

    int flags = fcntl(s, F_GETFL);
    if (flags < 0) return -1;
    // Connect without blocking and wait for the outcome ourselves, so that
    // the time-out holds; the caller's blocking mode is put back afterwards.
    if (!(flags & O_NONBLOCK) && fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
    int result = 0;
    if (connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            result = -1;
        } else {
            short rev = 0;
            int r = PollOne(s, POLLOUT, &rev, timeoutMs);
            int err = 0;
            socklen_t len = sizeof err;
            if (r == 0) {
                err = ETIMEDOUT;
            } else if (r < 0) {
                err = errno;
            } else if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                err = errno;
            }
            if (err != 0) {
                errno = err;
                result = -1;
            }
        }
    }
    int saved = errno;
    if (!(flags & O_NONBLOCK)) fcntl(s, F_SETFL, flags);
    errno = saved;
    return result;
}

Socket TcpListen(u16 port, u16* boundPort) {
    int fd = AboveStdio(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd < 0) return kInvalidSocket;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return kInvalidSocket;
    }
    if (boundPort) *boundPort = ntohs(addr.sin_port);
    return fd;
}

Socket TcpAccept(Socket listener, int timeoutMs) {
    short rev = 0;
    if (PollOne(listener, POLLIN, &rev, timeoutMs) <= 0 || !(rev & POLLIN)) return kInvalidSocket;
    int fd;
    do {
        fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    fd = AboveStdio(fd);
    return fd < 0 ? kInvalidSocket : fd;
}

int SocketSend(Socket s, const void* data, int len) {
    if (len < 0 || (len > 0 && !data)) return -1;
    for (;;) {
        ssize_t n = send(s, data, size_t(len), MSG_NOSIGNAL);
        if (n >= 0) return int(n);
        if (errno != EINTR) return -1;
    }
}

int SocketRecv(Socket s, void* data, int len) {
    if (len < 0 || (len > 0 && !data)) return -1;
    for (;;) {
        ssize_t n = recv(s, data, size_t(len), 0);
        if (n >= 0) return int(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
        if (errno != EINTR) return -1;
    }
}

void CloseSocket(Socket& s) {
    if (s > 2) ::close(s);
    s = kInvalidSocket;
}

struct NetEvent::State {
    int stopFd = -1;
    std::mutex mutex;  // guards the selection below
    bool bound = false;
    SocketId socket;
    u32 conditions = 0;
    bool closeReported = false;

    struct Selection {
        bool bound;
        SocketId socket;
        u32 conditions;
        bool closeReported;
    };
    Selection Current() {
        std::lock_guard<std::mutex> lock(mutex);
        return {bound, socket, conditions, closeReported};
    }

    bool Stopped() const {
        short rev = 0;
        return PollOne(stopFd, POLLIN, &rev, 0) > 0 && (rev & POLLIN);
    }
};

namespace {

u32 Holding(const Probe& p, u32 conditions, bool closeReported) {
    u32 events = 0;
    if ((conditions & kNetRead) && p.readable) events |= kNetRead;
    if ((conditions & kNetClose) && p.ended && !closeReported) events |= kNetClose;
    return events;
}

}  // namespace

NetEvent::NetEvent() : state_(new State) {
    state_->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

NetEvent::~NetEvent() {
    if (state_->stopFd >= 0) ::close(state_->stopFd);
}

int NetEvent::Select(Socket s, u32 conditions) {
    SocketId id;
    bool ok = IdentifySocket(s, &id) && SetNonBlocking(s, true);
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!ok) {
        state_->bound = false;
        return -1;
    }
    bool same = state_->bound && state_->socket.fd == id.fd && state_->socket.dev == id.dev &&
                state_->socket.ino == id.ino;
    if (!same) state_->closeReported = false;
    state_->bound = true;
    state_->socket = id;
    state_->conditions = conditions & (kNetRead | kNetClose);
    return 0;
}

WaitResult NetEvent::Wait(int timeoutMs) {
    State& st = *state_;
    if (st.stopFd < 0) return WaitResult::Failed;
    i64 deadline = Deadline(timeoutMs);
    for (bool polled = false;; polled = true) {
        if (st.Stopped()) return WaitResult::Stopped;
        State::Selection sel = st.Current();
        if (!sel.bound || !StillOpen(sel.socket)) return WaitResult::Failed;
        Probe p = ProbeSocket(sel.socket.fd);
        if (Holding(p, sel.conditions, sel.closeReported)) return WaitResult::Signalled;
        if (polled && Remaining(deadline) == 0) return WaitResult::Timeout;

        // Watch the socket only for what could still signal: new bytes
        // (read selected), the end of the stream (close selected and not yet
        // reported). An ended or never-connected socket shows as ready to
        // poll for ever, so it is left out and only the stop signal is watched.
        short events = 0;
        if (!p.ended && !p.inert) {
            if (sel.conditions & kNetRead) events |= POLLIN;
            if ((sel.conditions & kNetClose) && !sel.closeReported) events |= POLLRDHUP;
        }
        pollfd fds[2] = {{st.stopFd, POLLIN, 0}, {events ? sel.socket.fd : -1, events, 0}};
        int r = poll(fds, 2, Remaining(deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (r == 0) return WaitResult::Timeout;
    }
}

bool NetEvent::Enumerate(NetworkEvents* out) {
    NetworkEvents result;
    std::lock_guard<std::mutex> lock(state_->mutex);
    bool ok = state_->bound && StillOpen(state_->socket);
    if (ok) {
        int fd = state_->socket.fd;
        Probe p = ProbeSocket(fd);
        result.events = Holding(p, state_->conditions, state_->closeReported);
        if (result.events & kNetClose) {
            state_->closeReported = true;
            if (p.failed) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                result.closeError = err ? err : ECONNRESET;
            }
        }
    }
    if (out) *out = result;
    return ok;
}

void NetEvent::Stop() {
    if (state_->stopFd >= 0) eventfd_write(state_->stopFd, 1);
}

void NetEvent::ClearStop() {
    eventfd_t value;
    if (state_->stopFd >= 0) eventfd_read(state_->stopFd, &value);
}

}  // namespace plat
