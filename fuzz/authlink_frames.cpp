// The login library's receive path on arbitrary bytes from the server: the
// frame parser, checksums and the matching of answers to the waiting request.
// The first two bytes choose the receive buffer's size.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The transport's internals are hidden in the shared library: build them in.
// CAuthLink itself comes from the library.
#include "authlink/_source/_socket.cpp"
#include "authlink/_source/app.cpp"
#include "fuzz/scratch.h"

namespace {

struct Probe : CAuthLink {
    static void Recv(authlink::CoverlappedIO* io, CAuthLink* self) { OnRecv(io, self); }
};

CAuthLink* Link() {
    static CAuthLink* link = [] {
        // The log goes to a folder of its own.
        std::string dir = FuzzScratchDir() + "/fuzz-authlink-" + std::to_string(::getpid());
        ::mkdir(dir.c_str(), 0700);
        char old[4096];
        if (!::getcwd(old, sizeof(old)) || ::chdir(dir.c_str()) != 0) std::abort();
        auto* l = new CAuthLink;
        _AUTHLINK_CREATE_EX_INFO info{};
        info.caption = "fuzz";
        info.iniPath = "Login.ini";
        info.address = "127.0.0.1";
        info.return_timeout = 10;
        info.send_timeout = 10;
        info.max_send_data_size = 4096;
        info.max_recv_data_size = 4096;
        info.security_type = 1;
        if (!l->Create(&info) || ::chdir(old) != 0) std::abort();
        std::atexit([] {
            std::string d = FuzzScratchDir() + "/fuzz-authlink-" + std::to_string(::getpid());
            std::remove((d + "/authLink.log").c_str());
            ::rmdir(d.c_str());
        });
        return l;
    }();
    return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    CAuthLink* link = Link();
    // Pretend a request is waiting, with sequence numbers a server may echo.
    link->m_sequence = 1;
    _DB_MEMBER_INFO out;
    link->m_memberInfoOut = (data[0] & 1) ? &out : nullptr;

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    authlink::IoSettings settings;
    settings.maxRecvDataSize = 1 + ((data[0] | data[1] << 8) % 4200);
    data += 2;
    size -= 2;
    {
        authlink::CoverlappedIO io;
        if (io.Open(fds[0], settings, &Probe::Recv, link)) {
            bool alive = true;
            while (size && alive) {
                ssize_t n = write(fds[1], data, size);
                if (n <= 0) break;
                data += n;
                size -= size_t(n);
                alive = io.OnReadable();
            }
            shutdown(fds[1], SHUT_WR);
            while (alive) alive = io.OnReadable();
        }
    }
    close(fds[1]);
    link->m_memberInfoOut = nullptr;
    return 0;
}
