// One connection: buffers, framing, checksums, gates and the receive path.
#include "authlink/_HEADER/_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "authlink/_HEADER/app.h"

namespace authlink {

namespace {
// Frames, sends and receives the messages of one connection, and turns socket errors into text.
// Send builds a frame in the send buffer and wakes the worker, which writes it out through
// OnWritable. Incoming bytes gather in the receive buffer, where HandleFrames cuts them into
// frames and calls the receive callback for each. Two gates under one mutex hold back the next
// request until the last frame has left and a response has come; Shutdown releases whoever waits
// on them.
constexpr const char* kSocketModule = "_socket.cpp";
}

CByteBuffer::~CByteBuffer() {
    // The whole capacity is wiped, not just the held part, because Consume leaves old bytes behind
    // the ones it moves forward.
    if (m_data) SecureWipe(m_data, m_capacity);
    std::free(m_data);
}

// Drops the contents and starts with one block, which is also the step in which Reserve grows. If
// the allocation fails, capacity is 0 and the next Reserve tries again.
void CByteBuffer::Resize(std::uint32_t block) {
    if (block == 0) block = 4;
    if (m_data) SecureWipe(m_data, m_capacity);
    std::free(m_data);
    m_block = block;
    m_data = static_cast<unsigned char*>(std::malloc(block));
    m_capacity = m_data ? block : 0;
    m_held = 0;
}

void CByteBuffer::Reserve(std::uint32_t need) {
    if (need <= m_capacity) return;
    // Rounds up to whole blocks: with a block of 4096, a need of 4100 gives 8195 / 4096 = 2
    // blocks, so 8192 bytes.
    std::uint32_t size = (need + m_block - 1) / m_block * m_block;
    auto* data = static_cast<unsigned char*>(std::malloc(size));
    // Thrown before anything is changed, so the old contents stay valid.
    if (!data) throw std::bad_alloc();
    if (m_held) std::memcpy(data, m_data, m_held);
    // A fresh block and a wipe take the place of realloc, which could release the old bytes
    // unwiped.
    if (m_data) SecureWipe(m_data, m_capacity);
    std::free(m_data);
    m_data = data;
    m_capacity = size;
}

// The source must not lie inside this buffer, since Reserve may free the old block before the
// copy.
void CByteBuffer::Append(const void* bytes, std::uint32_t n) {
    Reserve(m_held + n);
    if (n) std::memcpy(m_data + m_held, bytes, n);
    m_held += n;
}

// Takes bytes from the front and returns how many there were, which is less than asked when fewer
// are held.
std::uint32_t CByteBuffer::Read(void* dst, std::uint32_t n) {
    if (n > m_held) n = m_held;
    if (n) std::memcpy(dst, m_data, n);
    return Consume(n);
}

std::uint32_t CByteBuffer::Consume(std::uint32_t n) {
    if (n > m_held) n = m_held;
    // The ranges can overlap, hence memmove: consuming 4 of 20 bytes slides the other 16 to the
    // front.
    std::memmove(m_data, m_data + n, m_held - n);
    m_held -= n;
    return n;
}

// Keeps the allocation, so the next frame can reuse it.
void CByteBuffer::Wipe() {
    if (m_data) SecureWipe(m_data, m_capacity);
    m_held = 0;
}

// Adds the bytes as signed values: 01 FF 80 counts as 1 - 1 - 128 = -128. The sum is kept unsigned
// so that wrapping round is well defined.
std::int32_t ComputeChecksum(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const signed char*>(bytes);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += std::uint32_t(std::int32_t(p[i]));
    return std::int32_t(sum);
}

// Examines the front of the buffer without removing anything. While even the header is incomplete,
// out is left untouched; on a refusal it holds the sizes, so the caller can log them.
FrameStatus ParseFrame(const unsigned char* data, std::size_t held, std::size_t limit,
                       FrameView* out) {
    if (held < kFrameHeader) return FrameStatus::NeedMore;
    FrameView v;
    v.payloadLength = ReadU16(data);
    std::uint16_t flags = ReadU16(data + 2);
    // The two low bits are the kind and the next one announces a checksum, so flags of 5 mean kind
    // 1 with a checksum.
    v.kind = flags & 3;
    v.hasChecksum = (flags & 4) != 0;
    v.total = kFrameHeader + v.payloadLength + (v.hasChecksum ? 4 : 0);
    *out = v;
    // Judged from the header alone, so an oversized frame is turned down without waiting for its
    // body. The limit equals the size asked for the receive buffer, so an accepted frame fits in
    // it.
    if (v.payloadLength < kPayloadHeader || v.total > limit) return FrameStatus::Refused;
    if (held < v.total) return FrameStatus::NeedMore;
    if (v.hasChecksum) {
        // The sum covers the payload but not the header.
        v.sum = ComputeChecksum(data + kFrameHeader, v.payloadLength);
        v.checksumOk = std::int32_t(ReadU32(data + kFrameHeader + v.payloadLength)) == v.sum;
    }
    *out = v;
    return FrameStatus::Whole;
}

// Appends one frame to out and returns its size; a 20-byte payload with a checksum makes 4 + 20 +
// 4 = 28. Send relies on out being empty beforehand, because sending starts at offset 0.
std::uint32_t BuildFrame(const void* payload, std::uint16_t n, std::uint16_t kind,
                         std::uint16_t securityType, CByteBuffer* out) {
    unsigned char header[4];
    WriteU16(header, n);
    // The shift puts bit 0 of the security type where ParseFrame looks for the checksum flag; type
    // 1 with kind 1 gives 5.
    WriteU16(header + 2, std::uint16_t((securityType << 2) | (kind & 3)));
    out->Append(header, 4);
    out->Append(payload, n);
    std::uint32_t size = 4u + n;
    if (securityType & 1) {
        unsigned char sum[4];
        WriteU32(sum, std::uint32_t(ComputeChecksum(payload, n)));
        out->Append(sum, 4);
        size += 4;
    }
    return size;
}

CoverlappedIO::CoverlappedIO() = default;

CoverlappedIO::~CoverlappedIO() {
    Shutdown();
}

int CoverlappedIO::Open(int socket, const IoSettings& settings, IoCallback onRecv,
                        CAuthLink* user) {
    // The socket belongs to this object from here on, even if Open fails later: the destructor
    // closes it.
    m_socket = socket;
    m_settings = settings;
    m_onRecv = onRecv;
    m_user = user;
    sockaddr_in peer{};
    socklen_t len = sizeof(peer);
    // A failure here is just logged, as the peer's address serves the checksum message and not the
    // transfer.
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
        AUTHLINK_LOG_AT(kSocketModule, "%s", ErrnoText(errno).c_str());
    } else {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
        m_peerAddress = text;
        m_peerPort = ntohs(peer.sin_port);
    }
    // Frame overhead is not counted here. A full 4096-byte payload needs 4104 bytes with header
    // and checksum, and Append then grows the buffer to 8192.
    m_send.Resize(settings.maxSendDataSize);
    m_recv.Resize(settings.maxRecvDataSize);
    // Non-blocking, so the worker can read it until it is empty without getting stuck.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        AUTHLINK_LOG_AT(kSocketModule, "%s", ErrnoText(errno).c_str());
        return 0;
    }
    return 1;
}

// Returns 1 once the frame is queued, not once it is sent. The payload is copied, so the caller
// may reuse its memory afterwards.
int CoverlappedIO::Send(const void* payload, std::uint32_t n) {
    // The second test protects the 16-bit length field of the header.
    if (n > m_settings.maxSendDataSize || n > 0xFFFF) {
        AUTHLINK_LOG("buff size error(%dbyte)", int(n));
        return 0;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.sendTimeout);
    // Waits for both gates or for the close, up to the send time-out. The close is part of the
    // condition so that Shutdown can free a waiting sender early.
    bool open = m_gateCond.wait_until(lock, deadline,
                                      [&] { return m_closed || (m_sendGate && m_responseGate); });
    if (!open || m_closed) return 0;
    // Both gates shut under the same lock that found them open, so two senders cannot pass
    // together.
    m_sendGate = false;
    m_responseGate = false;
    try {
        m_outstanding =
            BuildFrame(payload, std::uint16_t(n), kKindRequest, m_settings.securityType, &m_send);
    } catch (const std::bad_alloc&) {
        m_send.Wipe();
        return 0;
    }
    m_reported = 0;
    std::uint64_t one = 1;
    // EAGAIN means the counter is full, so the event is readable anyway and the worker will wake.
    // The lock is still held, which keeps Shutdown from closing the descriptor in between.
    if (write(m_wakeFd, &one, sizeof(one)) < 0 && errno != EAGAIN) return 0;
    return 1;
}

bool CoverlappedIO::SendPending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outstanding != 0;
}

// Called while a frame is pending. Returns 0 when the connection must end and 1 otherwise, even if
// part of the frame is left.
int CoverlappedIO::OnWritable() {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (m_outstanding) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // signal that would end the process.
        ssize_t n = send(m_socket, m_send.Data() + m_reported, m_outstanding, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 1;
            AUTHLINK_LOG_AT("_overlappedClient.cpp", "%s", ErrnoText(errno).c_str());
            return 0;
        }
        // If 60 of 100 bytes go, 40 stay outstanding and the next send starts at offset 60.
        m_outstanding -= std::uint32_t(n);
        m_reported += std::uint32_t(n);
        if (m_outstanding) AUTHLINK_LOG("divide send message");
    }
    // The whole frame has gone: nothing of it (the password included) stays behind.
    m_send.Wipe();
    m_reported = 0;
    ++m_framesSent;
    // Opens one gate of two: a waiting Send still needs a response before it can go on.
    m_sendGate = true;
    m_gateCond.notify_all();
    return 1;
}

// Reads until the socket has no more, which relies on it being non-blocking. The receive buffer
// needs no lock because the worker is the one thread that fills and empties it.
int CoverlappedIO::OnReadable() {
    for (;;) {
        std::uint32_t room = m_recv.Capacity() - m_recv.Held();
        if (room == 0) {
            // Only a buffer smaller than a frame header can be full here.
            if (!HandleFrames()) return 0;
            if (m_recv.Capacity() == m_recv.Held()) {
                AUTHLINK_LOG("buff size error(%dbyte)", int(m_recv.Held()));
                return 0;
            }
            continue;
        }
        ssize_t n = recv(m_socket, m_recv.FreeEnd(), room, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 1;
            AUTHLINK_LOG_AT("_overlappedClient.cpp", "%s", ErrnoText(errno).c_str());
            return 0;
        }
        if (n == 0) return 0;  // end of stream; what came before it has been handled
        m_recv.Grow(std::uint32_t(n));
        // Frames are handled after each read, so the end of the stream cannot overtake those
        // already received, and space is freed for the next read.
        if (!HandleFrames()) return 0;
    }
}

// Handles the complete frames in the buffer, and leaves a partial one there for the next read.
int CoverlappedIO::HandleFrames() {
    for (;;) {
        FrameView frame;
        FrameStatus status =
            ParseFrame(m_recv.Data(), m_recv.Held(), m_settings.maxRecvDataSize, &frame);
        if (status == FrameStatus::NeedMore) return 1;
        if (status == FrameStatus::Refused) {
            AUTHLINK_LOG("frame size error(size:%d)", int(frame.payloadLength));
            return 0;
        }
        m_payloadLength = frame.payloadLength;
        m_kind = frame.kind;
        m_bad = false;
        unsigned char header[4];
        // The header comes off first so that the callback finds the payload at the front of the
        // buffer.
        m_recv.Read(header, 4);
        if (frame.hasChecksum && !frame.checksumOk) {
            AUTHLINK_LOG("time:%s ip(%s:%d)checksum error(size:%d,sum:%d)", __TIME__,
                         m_peerAddress.c_str(), m_peerPort, int(frame.payloadLength), frame.sum);
            // A frame with a wrong checksum still reaches the callback, with this flag set; the
            // connection ends afterwards.
            m_bad = true;
        }
        if (m_onRecv) m_onRecv(this, m_user);
        // Takes off the payload and checksum in one step, 24 bytes for a 28-byte frame. The
        // callback must therefore leave them in the buffer.
        m_recv.Consume(frame.total - 4);
        ++m_framesReceived;
        if (m_kind == kKindResponse) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Opened after the callback has returned, so the next request cannot start while the
            // response is still being handled.
            m_responseGate = true;
            m_gateCond.notify_all();
        }
        if (m_bad) return 0;
    }
}

// Can be called again without effect: the worker calls it at the end of a connection and the
// destructor calls it once more.
void CoverlappedIO::Shutdown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return;
    m_closed = true;
    if (m_socket >= 0) close(m_socket);
    if (m_wakeFd >= 0) close(m_wakeFd);
    // The system may give the same numbers to new descriptors, so the old ones must not be kept.
    m_socket = -1;
    m_wakeFd = -1;
    m_outstanding = 0;
    m_send.Wipe();
    m_gateCond.notify_all();
}

// Translates errno values to Winsock numbers, so that log texts come from one table. An unlisted
// value passes through unchanged: ENOENT, 2 on Linux, ends as "Unknown Error(2)".
int WsaCodeFromErrno(int e) {
    switch (e) {
        case EINTR:
            return 10004;
        case EACCES:
            return 10013;
        case EFAULT:
            return 10014;
        case EINVAL:
            return 10022;
        case EMFILE:
            return 10024;
        // On Linux EWOULDBLOCK has the same value, so a second case label for it would not
        // compile.
        case EAGAIN:
            return 10035;
        case EINPROGRESS:
            return 10036;
        case EALREADY:
            return 10037;
        case ENOTSOCK:
            return 10038;
        case EDESTADDRREQ:
            return 10039;
        case EMSGSIZE:
            return 10040;
        case EPROTOTYPE:
            return 10041;
        case ENOPROTOOPT:
            return 10042;
        case EPROTONOSUPPORT:
            return 10043;
        case ESOCKTNOSUPPORT:
            return 10044;
        case EOPNOTSUPP:
            return 10045;
        case EPFNOSUPPORT:
            return 10046;
        case EAFNOSUPPORT:
            return 10047;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case ENETRESET:
            return 10052;
        case ECONNABORTED:
            return 10053;
        case ECONNRESET:
            return 10054;
        case ENOBUFS:
            return 10055;
        case EISCONN:
            return 10056;
        case ENOTCONN:
            return 10057;
        case EPIPE:
        case ESHUTDOWN:
            return 10058;
        case ETIMEDOUT:
            return 10060;
        case ECONNREFUSED:
            return 10061;
        case EHOSTDOWN:
            return 10064;
        case EHOSTUNREACH:
            return 10065;
        // This and EBADF map to plain Windows system codes, which lie outside the 10000 range.
        case ENOMEM:
            return 8;
        case EBADF:
            return 6;
        default:
            return e;
    }
}

// Also knows codes that the errno mapping does not yield, such as 11001; those have to be passed
// in directly.
std::string GetWsaErrorText(int code) {
    switch (code) {
        case 6:
            return "(OS dependent) Specified event object handle is invalid.";
        case 8:
            return "(OS dependent) Insufficient memory available.";
        case 64:
            return "The specified network name is no longer available.";
        case 87:
            return "(OS dependent) One or more parameters are invalid.";
        case 995:
            return "(OS dependent) Overlapped operation aborted.";
        case 996:
            return "(OS dependent) Overlapped I/O event object not in signaled state.";
        case 997:
            return "(OS dependent) Overlapped operations will complete later.";
        case 10107:
            return "(OS dependent) System call failure.";
        case -1:
            return "test mode";
        case 10004:
            return "Interrupted function call.";
        case 10013:
            return "Permission denied.";
        case 10014:
            return "Bad address.";
        case 10022:
            return "Invalid argument.";
        case 10024:
            return "Too many open files.";
        case 10035:
            return "Resource temporarily unavailable.";
        case 10036:
            return "Operation now in progress.";
        case 10037:
            return "Operation already in progress.";
        case 10038:
            return "Socket operation on non-socket.";
        case 10039:
            return "Destination address required.";
        case 10040:
            return "Message too long.";
        case 10041:
            return "Protocol wrong type for socket.";
        case 10042:
            return "Bad protocol option.";
        case 10043:
            return "Protocol not supported.";
        case 10044:
            return "Socket type not supported.";
        case 10045:
            return "Operation not supported.";
        case 10046:
            return "Protocol family not supported.";
        case 10047:
            return "Address family not supported by protocol family.";
        case 10048:
            return "Address already in use.";
        case 10049:
            return "Cannot assign requested address.";
        case 10050:
            return "Network is down.";
        case 10051:
            return "Network is unreachable.";
        case 10052:
            return "Network dropped connection on reset.";
        case 10053:
            return "Software caused connection abort.";
        case 10054:
            return "Connection reset by peer.";
        case 10055:
            return "No buffer space available.";
        case 10056:
            return "Socket is already connected.";
        case 10057:
            return "Socket is not connected.";
        case 10058:
            return "Cannot send after socket shutdown.";
        case 10060:
            return "Connection timed out.";
        case 10061:
            return "Connection refused.";
        case 10064:
            return "Host is down.";
        case 10065:
            return "No route to host.";
        case 10067:
            return "Too many processes.";
        case 10091:
            return "Network subsystem is unavailable.";
        case 10092:
            return "WINSOCK.DLL version out of range.";
        case 10093:
            return "Successful WSAStartup not yet performed.";
        case 10101:
            return "Graceful shutdown in progress.";
        case 10109:
            return "Class type not found.";
        case 11001:
            return "Host not found.";
        case 11002:
            return "Non-authoritative host not found.";
        case 11003:
            return "This is a non-recoverable error.";
        case 11004:
            return "Valid name, no data record of requested type.";
        default:
            return "Unknown Error(" + std::to_string(code) + ")";
    }
}

// For example, ECONNREFUSED becomes 10061 and then "Connection refused."
std::string ErrnoText(int error) {
    return GetWsaErrorText(WsaCodeFromErrno(error));
}

}  // namespace authlink
