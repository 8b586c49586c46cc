// A test peer (login, update or game server) run as a child process: it
// listens on a free port, says "port N" on its standard output, and ends
// with the object or with the test process, however that ends.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class PeerProcess {
  public:
    // args[0] is the program. Its standard error goes to errPath when one
    // is given. Port() is 0 when it did not start or never said its port.
    explicit PeerProcess(const std::vector<std::string>& args, const std::string& errPath = "");
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    // Ends the peer now (SIGTERM) and waits for it; safe to call again.
    void Stop();

  private:
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace testsupport
