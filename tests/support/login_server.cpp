/*
 * Runs the login server as a child process on files in a fresh temporary folder, and writes the
 * client settings that lead to it. The constructor must come first, as WriteIni needs the port the
 * running server reported.
 */
#include "tests/support/login_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/support.h"

namespace testsupport {

const char* const kSampleLoginAccounts =
    "test test 1001\n"
    "guest guest 1002\n"
    "frozen frozen -104\n"
    "busy busy -110\n";

LoginServer::LoginServer(const std::string& accounts, const std::vector<std::string>& switches) {
    const std::string dir = TempDir();
    const std::string file = dir + "/login-accounts.txt";
    WriteBytes(file, accounts);
    m_log = dir + "/login-server.log";
    // Port 0 asks for a free port; the number in use comes back through PeerProcess.
    std::vector<std::string> args = {
        VELMORA_LOGIN_SERVER_EXE, "--port", "0", "--accounts", file, "--log", m_log};
    args.insert(args.end(), switches.begin(), switches.end());
    m_peer = std::make_unique<PeerProcess>(args);
}

LoginServer::~LoginServer() = default;

// Reads the file anew on each call, so later calls see later logins.
std::vector<std::string> LoginServer::Log() const {
    std::vector<std::string> lines;
    std::string line;
    for (u8 c : ReadBytes(m_log)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    // A last line without its newline is left out, so a line still being written is not returned:
    // "a\nb" gives only "a".
    return lines;
}

bool LoginServer::WriteIni(const std::string& folder, int returnTimeoutMs) const {
    return WriteBytes(
        folder + "/Login.ini",
        "Login.ini\n==========================\n\n:CLIENT\naddress\t127.0.0.1\nport\t" +
            std::to_string(Port()) +
            "\nsend_timeout\t3000\nrecv_timeout\t3000\nsend_packet_size\t0\n"
            "recv_packet_size\t65000\nmax_send_data_size\t4096\n"
            "max_recv_data_size\t4096\nsecurity_type\t1\n\n:AUTHLINK\n"
            "return_timeout\t" +
            std::to_string(returnTimeoutMs) + "\n\n");
}

}  // namespace testsupport
