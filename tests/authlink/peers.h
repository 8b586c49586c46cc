// Test peers for the login library: the login server program, a raw peer
// that records the bytes it receives, and a working folder for the log.
#pragma once
#include <sys/types.h>
#include "tests/support/peer_process.h"
#include "tests/support/raw_peer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "authlink/AuthLink.h"

namespace authtest {

// Runs velmora-login-server with the given switches on an ephemeral port.
class LoginServer {
  public:
    explicit LoginServer(const std::vector<std::string>& switches,
                         const std::string& accountsFile = "");
    ~LoginServer();
    int Port() const { return m_peer ? m_peer->Port() : 0; }

  private:
    std::unique_ptr<testsupport::PeerProcess> m_peer;
};

using testsupport::RawPeer;

// A response frame with checksum (or without when checksum is false).
std::vector<std::uint8_t> Response(std::uint32_t type, std::int32_t seq,
                                   const std::vector<std::uint8_t>& body, bool checksum = true,
                                   std::uint16_t kind = 3);
std::vector<std::uint8_t> Le32(std::uint32_t v);
std::uint32_t Rd32(const std::uint8_t* p);

// Moves the process into a fresh temporary folder for the test's lifetime.
class WorkFolder {
  public:
    WorkFolder();
    ~WorkFolder();
    const std::string& Path() const { return m_path; }
    std::string ReadFile(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& text) const;

  private:
    std::string m_old, m_path;
};

// Counts what the library tells the host.
struct HostRecorder {
    std::atomic<int> posts{0};
    std::atomic<int> closes{0};
    std::atomic<std::intptr_t> lastWindow{-1};
    std::atomic<int> boxes{0};
    std::string lastBox;
};
HostRecorder& Host();
void ResetHost();
AuthLinkHostHooks RecordingHooks();

// A create record for loopback with short time-outs.
_AUTHLINK_CREATE_EX_INFO ExInfo(int port, std::uint32_t returnTimeout = 2000,
                                std::uint32_t sendTimeout = 2000, std::uint16_t securityType = 1);

// A login record for id and password, server number 1.
_DB_LOGIN_INFO LoginRecord(const char* id, const char* password);

// Milliseconds on a monotonic clock.
long long NowMs();

// The accounts the tests' servers know.
std::string WriteAccounts(const WorkFolder& folder);

}  // namespace authtest
