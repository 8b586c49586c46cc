// The update server peer for tests that run the update check: started on a
// free port with the given switches, Update.ini in a folder pointed at it,
// stopped when the object goes.
#pragma once
#include <sys/types.h>
#include "tests/support/peer_process.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class UpdateServer {
  public:
    explicit UpdateServer(const std::vector<std::string>& switches = {});
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;
    int Port() const { return m_peer ? m_peer->Port() : 0; }
    // Writes folder/Update.ini for this server (reply time-out in ms).
    bool WriteIni(const std::string& folder, int replyTimeoutMs = 10000) const;

  private:
    std::unique_ptr<PeerProcess> m_peer;
};

// The sample folder's client version, current on a server started without --version.
constexpr unsigned kDatakitVersion = 2001121400u;

}  // namespace testsupport
