// CPatchLink: blocking requests on one TCP connection. Every wait polls the
// socket together with a wake descriptor that Close signals, so Close from
// another thread ends a request at once; the socket itself is closed only
// once no request is using it.
#include "patchlink/PatchLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "patchlink/protocol.h"
#include "patchlink/settings.h"

using patchlink::Put32;

namespace patchlink {

struct LinkState {
    std::mutex call;  // held by each request for its whole exchange
    std::mutex fd;    // guards `socket` against Close's shutdown
    int socket = -1;
    int wake = -1;
    std::atomic<bool> closing{false};
    bool created = false;
    patchlink::Settings settings;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> buffer;
    std::string failure;  // why the last call failed, for GetLastFailure
};

}  // namespace patchlink

using State = patchlink::LinkState;

namespace {

// The monotonic clock keeps deadlines unaffected by changes to the wall clock.
std::uint64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1000 + std::uint64_t(t.tv_nsec / 1000000);
}

enum class Ready { Yes, Timeout, Stopped };

std::string Seconds(std::uint32_t ms) {
    char b[32];
    if (ms % 1000 == 0)
        std::snprintf(b, sizeof b, "%u s", unsigned(ms / 1000));
    else
        std::snprintf(b, sizeof b, "%.1f s", ms / 1000.0);
    return b;
}

std::string Endpoint(const State* s) {
    return std::string(s->settings.address) + ":" + std::to_string(s->settings.port);
}

// Why a wait or a transfer ended without its bytes.
void NoteWait(State* s, Ready r, const char* what) {
    if (r == Ready::Timeout)
        s->failure = std::string("no ") + what + " within " + Seconds(s->settings.replyTimeout);
    else
        s->failure = "the request was stopped";
}

// Waits until `fd` is ready for `events`, the deadline passes or Close wakes us.
Ready WaitFor(State* s, int fd, short events, std::uint64_t deadline) {
    for (;;) {
        if (s->closing.load()) return Ready::Stopped;
        const std::uint64_t now = NowMs();
        if (now >= deadline) return Ready::Timeout;
        std::uint64_t left = deadline - now;
        pollfd p[2] = {{fd, events, 0}, {s->wake, POLLIN, 0}};
        // poll takes an int, but a configured timeout may use all 32 bits, so long waits are cut
        // up: 150000 ms left becomes waits of 60000, 60000 and about 30000.
        int r = poll(p, 2, left > 60000 ? 60000 : int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Ready::Stopped;
        // Tested before the socket, because Close's shutdown makes the socket ready as well and
        // the wait must then count as stopped.
        if (p[1].revents) return Ready::Stopped;
        // Errors and hang-ups count as ready too; the caller's next send, recv or getsockopt
        // reports them.
        if (p[0].revents) return Ready::Yes;
    }
}

bool SendAll(State* s, int fd, const std::uint8_t* p, std::size_t n, std::uint64_t deadline) {
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k > 0) {
            p += k;
            n -= std::size_t(k);
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Ready r = WaitFor(s, fd, POLLOUT, deadline);
            if (r != Ready::Yes) {
                NoteWait(s, r, "room to send the request");
                return false;
            }
            continue;
        }
        s->failure = std::string("the request could not be sent (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool RecvAll(State* s, int fd, std::uint8_t* p, std::size_t n, std::uint64_t deadline) {
    while (n) {
        ssize_t k = recv(fd, p, n, 0);
        if (k > 0) {
            p += k;
            n -= std::size_t(k);
            continue;
        }
        if (k == 0) {
            s->failure = "the server closed the connection";
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const Ready r = WaitFor(s, fd, POLLIN, deadline);
            if (r != Ready::Yes) {
                NoteWait(s, r, "answer");
                return false;
            }
            continue;
        }
        s->failure = std::string("the answer could not be read (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// With the call lock held: the socket goes away.
void DropSocket(State* s) {
    // The lock keeps Close from calling shutdown on a descriptor number that has just been closed
    // and perhaps reused.
    std::lock_guard<std::mutex> lock(s->fd);
    if (s->socket >= 0) close(s->socket);
    s->socket = -1;
}

// One request and its response, with the call lock held. On success `body`
// and `n` name the response body inside the state's buffer. Any failure
// ends the connection, so a later request never reads a stale answer.
bool Exchange(State* s, std::uint32_t type, const std::vector<std::uint8_t>& request,
              const std::uint8_t** body, std::size_t* n) {
    const int fd = s->socket;
    if (fd < 0 || s->closing.load()) {
        s->failure = fd < 0 ? "no connection to the update server" : "the request was stopped";
        return false;
    }
    s->sequence += 1;
    const std::uint32_t sequence = s->sequence;
    std::vector<std::uint8_t> frame;
    if (!patchlink::BuildFrame(patchlink::kKindRequest, s->settings.securityType & 1, type,
                               sequence, request.data(), request.size(), &frame)) {
        s->failure = "the request does not fit a frame";
        return false;
    }
    const std::uint64_t deadline = NowMs() + s->settings.replyTimeout;
    if (!SendAll(s, fd, frame.data(), frame.size(), deadline)) {
        DropSocket(s);
        return false;
    }
    for (;;) {
        std::uint8_t header[patchlink::kHeaderSize];
        if (!RecvAll(s, fd, header, sizeof header, deadline)) break;
        const std::size_t size = patchlink::kHeaderSize + patchlink::Rd16(header) +
                                 ((patchlink::Rd16(header + 2) & patchlink::kFlagChecksum) ? 4 : 0);
        s->buffer.resize(size);
        std::memcpy(s->buffer.data(), header, sizeof header);
        if (!RecvAll(s, fd, s->buffer.data() + sizeof header, size - sizeof header, deadline))
            break;
        patchlink::Frame f;
        if (!patchlink::ParseFrame(s->buffer.data(), size, &f)) {
            s->failure = "the answer is no sound frame (its length or checksum is wrong)";
            break;
        }
        // Only the answer to this request counts; anything else is skipped.
        if (f.kind != patchlink::kKindResponse || f.type != type || f.sequence != sequence)
            continue;
        *body = f.body;
        *n = f.bodySize;
        return true;
    }
    DropSocket(s);
    return false;
}

}  // namespace

CPatchLink::CPatchLink() : m_state(new (std::nothrow) patchlink::LinkState) {}

CPatchLink::~CPatchLink() {
    if (!m_state) return;
    // Close returns only after it has held `call`, so a request in progress has finished before
    // the wake descriptor and the state go away.
    Close();
    if (m_state->wake >= 0) close(m_state->wake);
    delete m_state;
    m_state = nullptr;
}

int CPatchLink::Create(_PATCHLINK_CREATE_INFO* info) {
    try {
        if (!m_state || !info) return 0;
        Close();
        std::lock_guard<std::mutex> lock(m_state->call);
        m_state->created = false;
        m_state->failure.clear();
        if (m_state->wake < 0) m_state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_state->wake < 0) {
            m_state->failure = std::string("no wake event (") + std::strerror(errno) + ")";
            return 0;
        }
        if (!patchlink::LoadSettings(info->iniName, &m_state->settings, &m_state->failure))
            return 0;
        m_state->created = true;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CPatchLink::ConnectServer() {
    try {
        State* s = m_state;
        if (!s) return 0;
        std::lock_guard<std::mutex> lock(s->call);
        s->failure.clear();
        if (!s->created || s->socket >= 0 || s->closing.load()) {
            s->failure = !s->created      ? "the library was not set up (Create)"
                         : s->socket >= 0 ? "a connection is open already"
                                          : "the connection was stopped";
            return 0;
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(s->settings.port);
        if (inet_pton(AF_INET, s->settings.address, &addr.sin_addr) != 1) {
            s->failure = std::string("the address ") + s->settings.address + " is no IPv4 address";
            return 0;
        }
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            s->failure = std::string("no socket (") + std::strerror(errno) + ")";
            return 0;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard<std::mutex> f(s->fd);
            s->socket = fd;
        }
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        int error = connected ? 0 : errno;
        if (!connected && error == EINPROGRESS) {
            const Ready r = WaitFor(s, fd, POLLOUT, NowMs() + s->settings.connectTimeout);
            if (r == Ready::Yes) {
                socklen_t len = sizeof error;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
                connected = error == 0;
            } else {
                error = r == Ready::Timeout ? ETIMEDOUT : ECANCELED;
            }
        }
        if (!connected) {
            s->failure = "no connection to " + Endpoint(s) + " (" +
                         (error == ETIMEDOUT ? "none within " + Seconds(s->settings.connectTimeout)
                                             : std::string(std::strerror(error))) +
                         ")";
            DropSocket(s);
            return 0;
        }
        std::vector<std::uint8_t> request;
        Put32(&request, patchlink::kHandshakeWord);
        const std::uint8_t* body = nullptr;
        std::size_t n = 0;
        if (Exchange(s, patchlink::kTypeHandshake, request, &body, &n)) {
            if (n >= 4 && patchlink::Rd32(body) == patchlink::kHandshakeWord) return 1;
            s->failure = "the handshake answer is not the handshake";
        }
        s->failure = Endpoint(s) + " took the connection, but the handshake failed: " + s->failure;
        DropSocket(s);
        return 0;
    } catch (...) {
        return 0;
    }
}

int CPatchLink::IsUpdate(unsigned long version) {
    try {
        State* s = m_state;
        if (!s) return -1;
        std::lock_guard<std::mutex> lock(s->call);
        std::vector<std::uint8_t> request;
        Put32(&request, std::uint32_t(version));
        const std::uint8_t* body = nullptr;
        std::size_t n = 0;
        s->failure.clear();
        if (!Exchange(s, patchlink::kTypeVersion, request, &body, &n)) return -1;
        if (n < 4) {
            s->failure = "the answer holds no result";
            return -1;
        }
        const std::int32_t result = std::int32_t(patchlink::Rd32(body));
        if (result != 0 && result != 1)
            s->failure = "the server's result is " + std::to_string(result);
        return result;
    } catch (...) {
        return -1;
    }
}

int CPatchLink::GetUpdateInfo(unsigned long version, _UPDATE_INFO* info) {
    try {
        State* s = m_state;
        if (!s || !info) return -1;
        std::lock_guard<std::mutex> lock(s->call);
        std::vector<std::uint8_t> request;
        Put32(&request, std::uint32_t(version));
        const std::uint8_t* body = nullptr;
        std::size_t n = 0;
        s->failure.clear();
        if (!Exchange(s, patchlink::kTypeFileList, request, &body, &n)) {
            std::memset(info, 0, sizeof(*info));
            return -1;
        }
        return patchlink::ParseFileList(body, n, std::uint32_t(version), info, &s->failure);
    } catch (...) {
        return -1;
    }
}

int CPatchLink::GetFile(_UPDATE_GET_PACKET_INFO* request, _UPDATE_PACKET_INFO* packet) {
    try {
        State* s = m_state;
        if (!s || !request || !packet) return 0;
        const std::uint32_t asked = request->length;
        std::lock_guard<std::mutex> lock(s->call);
        s->failure.clear();
        if (asked == 0 || asked > kPatchMaxChunk || !patchlink::PlainName(request->name)) {
            s->failure = "the request is not one to send (a length of 1 to 64000 and a plain name)";
            return 0;
        }
        std::vector<std::uint8_t> body;
        Put32(&body, request->offset);
        Put32(&body, asked);
        body.insert(body.end(), request->name, request->name + patchlink::kNameSize);
        const std::uint8_t* reply = nullptr;
        std::size_t n = 0;
        if (!Exchange(s, patchlink::kTypeChunk, body, &reply, &n)) return 0;
        return patchlink::ParseChunk(reply, n, request->offset, asked, packet, &s->failure);
    } catch (...) {
        return 0;
    }
}

int CPatchLink::GetLastFailure(char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = '\0';
    State* s = m_state;
    if (!s) {
        std::snprintf(out, std::size_t(size), "%s", "the library has no memory");
        return int(std::strlen(out));
    }
    std::lock_guard<std::mutex> lock(s->call);
    std::snprintf(out, std::size_t(size), "%s", s->failure.c_str());
    return int(std::strlen(out));
}

void CPatchLink::Close() {
    State* s = m_state;
    if (!s) return;
    {
        // Wakes a request that waits for the server, on whatever thread.
        std::lock_guard<std::mutex> f(s->fd);
        s->closing = true;
        // Shut down but not closed: a request may still be using the descriptor, and its number
        // must not be reused until that request has left.
        if (s->socket >= 0) shutdown(s->socket, SHUT_RDWR);
        if (s->wake >= 0) {
            std::uint64_t one = 1;
            ssize_t r = write(s->wake, &one, sizeof one);
            (void)r;
        }
    }
    // Waits for the running request to leave. Taking `call` while still holding `fd` would
    // deadlock with a request that is inside DropSocket.
    std::lock_guard<std::mutex> lock(s->call);
    DropSocket(s);
    if (s->wake >= 0) {
        // Resets the wake counter to 0; otherwise it would stay readable and stop the first wait
        // of the next connection.
        std::uint64_t drained;
        ssize_t r = read(s->wake, &drained, sizeof drained);
        (void)r;
    }
    s->closing = false;
}
