// A listening socket on loopback that a test drives by hand: it accepts one
// connection at a time, reads exactly what it is told to and writes the
// bytes it is given, so a test can hold a client to fixed bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class RawPeer {
  public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    int Port() const { return m_port; }
    // Waits at most 5 s for the next connection; false on time-out.
    bool Accept();
    // Reads exactly n bytes (5 s at most); shorter on time-out or close.
    std::vector<std::uint8_t> Read(std::size_t n);
    // Reads one whole frame of the login and update libraries: u16 payload
    // length, u16 flags, the payload, and 4 checksum bytes when flag bit 2
    // is set.
    std::vector<std::uint8_t> ReadFrame();
    bool Write(const std::vector<std::uint8_t>& bytes);
    void CloseConnection();
    // True when nothing arrives within ms.
    bool Quiet(int ms);

  private:
    int m_listen = -1;
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace testsupport
