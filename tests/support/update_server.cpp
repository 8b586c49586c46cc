/*
 * Builds the update server's command line and leaves starting, port reading and stopping to
 * PeerProcess. WriteIni points a client folder at the port found.
 */
#include "tests/support/update_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/support.h"

namespace testsupport {

UpdateServer::UpdateServer(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {VELMORA_UPDATE_SERVER_EXE, "--port", "0"};
    // The caller's switches follow the fixed arguments.
    args.insert(args.end(), switches.begin(), switches.end());
    m_peer = std::make_unique<PeerProcess>(args);
}

// Releasing m_peer runs PeerProcess's destructor, which stops the server and waits for it.
UpdateServer::~UpdateServer() = default;

// Writes port 0 when the server did not start.
bool UpdateServer::WriteIni(const std::string& folder, int replyTimeoutMs) const {
    return WriteBytes(folder + "/Update.ini",
                      "Update.ini\n==========================\n\n:PATCHLINK\naddress\t127.0.0.1\n"
                      "port\t" +
                          std::to_string(Port()) + "\nconnect_timeout\t5000\nreply_timeout\t" +
                          std::to_string(replyTimeoutMs) + "\nsecurity_type\t1\n\n");
}

}  // namespace testsupport
