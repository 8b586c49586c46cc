// One connection to the login server: its socket, buffers, gates and the
// framing of the messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "authlink/AuthLink.h"
#include "authlink/_HEADER/event.h"

namespace authlink {

using IoCallback = void (*)(CoverlappedIO* io, CAuthLink* user);

// A growable byte block; bytes are kept from the start of the allocation.
class CByteBuffer {
  public:
    CByteBuffer() { Resize(4); }
    ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    void Resize(std::uint32_t block);
    void Append(const void* bytes, std::uint32_t n);
    void Reserve(std::uint32_t need);
    std::uint32_t Read(void* dst, std::uint32_t n);
    std::uint32_t Consume(std::uint32_t n);
    // Zeroes every byte of the allocation and empties the buffer.
    void Wipe();

    unsigned char* Data() { return m_data; }
    std::uint32_t Held() const { return m_held; }
    std::uint32_t Capacity() const { return m_capacity; }
    unsigned char* FreeEnd() { return m_data + m_held; }
    void Grow(std::uint32_t n) { m_held += n; }

  private:
    unsigned char* m_data = nullptr;
    std::uint32_t m_held = 0;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_block = 4;
};

// The sum of the bytes taken as signed 8-bit values, wrapping in 32 bits.
std::int32_t ComputeChecksum(const void* bytes, std::size_t n);

// Frames: u16 payload length, u16 flags (bits 0-1 kind, bit 2 checksum
// follows), the payload, then the i32 checksum when bit 2 is set. A payload
// starts with u32 type and i32 sequence number.
constexpr std::uint32_t kFrameHeader = 4;
constexpr std::uint32_t kPayloadHeader = 8;
constexpr std::uint16_t kKindRequest = 2;
constexpr std::uint16_t kKindResponse = 3;

enum class FrameStatus { NeedMore, Whole, Refused };
struct FrameView {
    std::uint16_t payloadLength = 0;
    std::uint16_t kind = 0;
    bool hasChecksum = false;
    bool checksumOk = true;
    std::int32_t sum = 0;
    std::uint32_t total = 0;  // header, payload and checksum
};
// Looks at the bytes held at the front of a receive buffer of `limit` bytes.
// A frame whose payload is shorter than the payload header, or that cannot
// fit the buffer, is refused.
FrameStatus ParseFrame(const unsigned char* data, std::size_t held, std::size_t limit,
                       FrameView* out);
// Builds one frame into out; returns its size.
std::uint32_t BuildFrame(const void* payload, std::uint16_t n, std::uint16_t kind,
                         std::uint16_t securityType, CByteBuffer* out);

// The text for a Windows Sockets error code; WsaCodeFromErrno maps the
// system's error numbers onto those codes.
std::string GetWsaErrorText(int code);
int WsaCodeFromErrno(int error);
std::string ErrnoText(int error);

struct IoSettings {
    std::uint32_t maxSendDataSize = 4096;
    std::uint32_t maxRecvDataSize = 4096;
    std::uint32_t sendTimeout = 10000;
    std::uint32_t recvTimeout = 10000;
    std::uint16_t securityType = 1;
};

class CoverlappedIO {
  public:
    CoverlappedIO();
    ~CoverlappedIO();
    CoverlappedIO(const CoverlappedIO&) = delete;
    CoverlappedIO& operator=(const CoverlappedIO&) = delete;

    // Takes the connected socket (closed by this object from now on).
    int Open(int socket, const IoSettings& settings, IoCallback onRecv, CAuthLink* user);
    // Owner's thread: frames the payload as a request once the previous frame
    // has gone and the previous request has had its response.
    int Send(const void* payload, std::uint32_t n);

    // Worker: the descriptor to poll and whether a send is waiting to go.
    int Socket() const { return m_socket; }
    int WakeFd() const { return m_wakeFd; }
    bool SendPending();
    // Worker: reads what the socket holds and hands over every whole frame.
    // 0 ends the connection.
    int OnReadable();
    // Worker: writes more of the pending frame. 0 ends the connection.
    int OnWritable();
    // Worker: the connection has ended; later sends fail.
    void Shutdown();

    // What the receive callback sees of the frame being handed over.
    bool Bad() const { return m_bad; }
    std::uint16_t Kind() const { return m_kind; }
    std::uint16_t PayloadLength() const { return m_payloadLength; }
    const unsigned char* Payload() { return m_recv.Data(); }

    std::uint32_t FramesSent() const { return m_framesSent; }
    CByteBuffer& SendBuffer() { return m_send; }
    std::uint32_t FramesReceived() const { return m_framesReceived; }

  private:
    int HandleFrames();

    std::string m_peerAddress;
    int m_peerPort = 0;
    int m_socket = -1;
    int m_wakeFd = -1;
    CByteBuffer m_send;
    CByteBuffer m_recv;
    std::mutex m_mutex;  // the send buffer, the gates and the closed flag
    std::condition_variable m_gateCond;
    bool m_sendGate = true;
    bool m_responseGate = true;
    bool m_closed = false;
    IoCallback m_onRecv = nullptr;
    CAuthLink* m_user = nullptr;
    IoSettings m_settings;
    std::uint32_t m_outstanding = 0;
    std::uint32_t m_reported = 0;
    std::uint32_t m_framesSent = 0;
    std::uint32_t m_framesReceived = 0;
    bool m_bad = false;
    std::uint16_t m_payloadLength = 0;
    std::uint16_t m_kind = 0;
};

}  // namespace authlink
