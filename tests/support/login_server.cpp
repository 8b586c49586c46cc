/*
 * Runs the login server as a child process and learns its port from the "port N" line it prints to
 * a pipe. The constructor returns once that line is read, the pipe ends or a wait times out.
 * WriteIni then puts the port into the client's settings, so it is called after construction.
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
    const std::string file = TempDir() + "/login-accounts.txt";
    WriteBytes(file, accounts);
    int out[2];
    // m_pid stays -1 and the port 0, so the destructor has nothing to stop.
    if (pipe(out) != 0) return;
    std::vector<std::string> args = {VELMORA_LOGIN_SERVER_EXE, "--port", "0", "--accounts", file};
    args.insert(args.end(), switches.begin(), switches.end());
    m_pid = fork();
    if (m_pid == 0) {
        // The server ends with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the atexit handlers copied from the test
        // process, which would delete its temporary folders.
        _exit(127);
    }
    // While the parent holds a write end, a server that dies early would not show as end of file.
    close(out[1]);
    char line[64] = {};
    size_t got = 0;
    pollfd p{out[0], POLLIN, 0};
    // The 5 seconds apply to each byte, not to the whole line.
    while (got < sizeof(line) - 1 && poll(&p, 1, 5000) > 0) {
        ssize_t n = read(out[0], line + got, 1);
        if (n <= 0 || line[got] == '\n') break;
        ++got;
    }
    close(out[0]);
    std::sscanf(line, "port %d", &m_port);
}

LoginServer::~LoginServer() {
    // kill with -1 would signal every process the user may signal.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

bool LoginServer::WriteIni(const std::string& folder, int returnTimeoutMs) const {
    return WriteBytes(
        folder + "/Login.ini",
        "Login.ini\n==========================\n\n:CLIENT\naddress\t127.0.0.1\nport\t" +
            std::to_string(m_port) +
            "\nsend_timeout\t3000\nrecv_timeout\t3000\nsend_packet_size\t0\n"
            "recv_packet_size\t65000\nmax_send_data_size\t4096\n"
            "max_recv_data_size\t4096\nsecurity_type\t1\n\n:AUTHLINK\n"
            "return_timeout\t" +
            std::to_string(returnTimeoutMs) + "\n\n");
}

}  // namespace testsupport
