// Auto-reset events that share one lock and one condition, so a thread can
// wait for any of two of them, and helpers used across the library.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace authlink {

class EventHub {
  public:
    std::mutex mutex;
    std::condition_variable cond;
};

class Event {
  public:
    explicit Event(EventHub* hub) : m_hub(hub) {}
    void Set();
    void Reset();
    // The same with the hub's lock already held.
    void SetLocked() {
        m_signalled = true;
        m_hub->cond.notify_all();
    }
    void ResetLocked() { m_signalled = false; }
    bool SignalledLocked() const { return m_signalled; }
    EventHub* Hub() const { return m_hub; }

  private:
    friend int WaitAny(Event*, Event*, std::uint32_t);
    EventHub* m_hub;
    bool m_signalled = false;
};

// Waits at most timeoutMs for a or b (both of one hub) and resets the one that
// ended the wait: 0 for a, 1 for b (a wins when both are set), -1 on time-out.
int WaitAny(Event* a, Event* b, std::uint32_t timeoutMs);

// Clears memory that held a secret; the compiler may not drop it.
inline void SecureWipe(void* p, std::size_t n) {
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--) *v++ = 0;
}

inline std::uint32_t ReadU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t ReadU16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
inline void WriteU32(unsigned char* p, std::uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}
inline void WriteU16(unsigned char* p, std::uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}

// The word the server must echo in its handshake answer.
constexpr std::uint32_t kHandshakeWord = 0x4B4E4C41;

}  // namespace authlink
