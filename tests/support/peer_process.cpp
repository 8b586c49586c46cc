/*
 * Starts a peer program with its standard output on a pipe, reads the port it announces, and later
 * ends and reaps it. Port keeps its value after Stop, while Pid goes back to -1.
 */
#include "tests/support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

PeerProcess::PeerProcess(const std::vector<std::string>& args, const std::string& errPath) {
    int out[2];
    if (args.empty() || pipe(out) != 0) return;
    // If the file can't be opened, err is -1 and the peer keeps the test's standard error. The
    // descriptor itself closes at exec; the copy on 2 stays open.
    const int err = errPath.empty()
                        ? -1
                        : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_pid = fork();
    if (m_pid == 0) {
        // The peer ends with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], 1);
        if (err >= 0) dup2(err, 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit keeps a failed exec from running the test process's exit handlers in the child.
        _exit(127);
    }
    // Leaves the child as the writer, so its death ends the read loop.
    close(out[1]);
    if (err >= 0) close(err);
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

PeerProcess::~PeerProcess() {
    Stop();
}

void PeerProcess::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        // Makes a second call, or the destructor after Stop, do nothing instead of signalling a
        // process id that may have been reused.
        m_pid = -1;
    }
}

}  // namespace testsupport
