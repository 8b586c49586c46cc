// The login server peer for tests that sign in through the login library:
// started on a free port with an accounts file and switches, Login.ini in a
// folder pointed at it, stopped when the object goes.
#pragma once
#include <sys/types.h>
#include "tests/support/peer_process.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class LoginServer {
  public:
    // accounts: the accounts file's text ("id password result" lines).
    explicit LoginServer(const std::string& accounts,
                         const std::vector<std::string>& switches = {});
    ~LoginServer();
    LoginServer(const LoginServer&) = delete;
    LoginServer& operator=(const LoginServer&) = delete;
    int Port() const { return m_peer ? m_peer->Port() : 0; }
    // The server's log of logins so far, one line each ("login id ID
    // server N result R").
    std::vector<std::string> Log() const;
    // Writes folder/Login.ini for this server with the library's answer
    // time-out in ms.
    bool WriteIni(const std::string& folder, int returnTimeoutMs = 3000) const;

  private:
    std::unique_ptr<PeerProcess> m_peer;
    std::string m_log;
};

// The sample's login accounts (the datakit's login-accounts.txt).
extern const char* const kSampleLoginAccounts;

}  // namespace testsupport
