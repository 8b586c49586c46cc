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
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> args = {VELMORA_UPDATE_SERVER_EXE, "--port", "0"};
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
        _exit(127);
    }
    close(out[1]);
    char line[64] = {};
    size_t got = 0;
    pollfd p{out[0], POLLIN, 0};
    while (got < sizeof(line) - 1 && poll(&p, 1, 5000) > 0) {
        ssize_t n = read(out[0], line + got, 1);
        if (n <= 0 || line[got] == '\n') break;
        ++got;
    }
    close(out[0]);
    std::sscanf(line, "port %d", &m_port);
}

UpdateServer::~UpdateServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

bool UpdateServer::WriteIni(const std::string& folder, int replyTimeoutMs) const {
    return WriteBytes(folder + "/Update.ini",
                      "Update.ini\n==========================\n\n:PATCHLINK\naddress\t127.0.0.1\n"
                      "port\t" +
                          std::to_string(m_port) + "\nconnect_timeout\t5000\nreply_timeout\t" +
                          std::to_string(replyTimeoutMs) + "\nsecurity_type\t1\n\n");
}

}  // namespace testsupport
