// The TCP client: settings, connect with a time-out, and the worker thread.
#include "authlink/_HEADER/_overlappedClient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "authlink/_HEADER/app.h"
#include "authlink/_HEADER/config.h"

namespace authlink {

namespace {
// Runs one outgoing TCP connection at a time. Settings are stored first, then Connect waits for
// the socket on the calling thread, wraps it in an I/O object and hands that object to the connect
// callback. After that a worker thread polls the stop event, the socket and the wake event until
// the connection ends, and reports the close. The I/O object outlives the close callback; Reap
// frees it after joining the worker, on the next Connect or Disconnect.
constexpr const char* kClientModule = "_overlappedClient.cpp";

// Milliseconds left until deadline, for poll.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    // Clamped at both ends: a deadline passed 5 ms ago gives 0, so poll returns at once, whereas
    // -5 would make it wait without limit.
    return left < 0 ? 0 : left > 0x7FFFFFFF ? 0x7FFFFFFF : int(left);
}
}  // namespace

CoverlappedClient::CoverlappedClient(IoCallback onConnect, IoCallback onRecv, IoCallback onClose,
                                     CAuthLink* user)
    : m_onConnect(onConnect), m_onRecv(onRecv), m_onClose(onClose), m_user(user) {}

CoverlappedClient::~CoverlappedClient() {
    Disconnect();
    if (m_stopFd >= 0) close(m_stopFd);
}

int CoverlappedClient::CreateFromIni(const char* iniPath) {
    if (!iniPath || !iniPath[0]) return 0;
    ClientSettings s;
    CConfigFile file(iniPath);
    file.SetSection(":CLIENT");
    file.AddString("address", s.address, sizeof(s.address), "127.0.0.1");
    file.AddUShort("port", &s.port, 1000);
    file.AddUInt("send_timeout", &s.sendTimeout, 10000);
    file.AddUInt("recv_timeout", &s.recvTimeout, 10000);
    file.AddUShort("send_packet_size", &s.sendPacketSize, 0);
    file.AddUShort("recv_packet_size", &s.recvPacketSize, 65000);
    file.AddUShort("max_send_data_size", &s.maxSendDataSize, 4096);
    file.AddUShort("max_recv_data_size", &s.maxRecvDataSize, 4096);
    file.AddUShort("security_type", &s.securityType, 1);
    // Read fails when even one key is missing, but it has filled in the defaults by then. Write
    // then saves the section with them, so a missing file still gives usable settings; it takes
    // both failing to give up.
    if (!file.Read() && !file.Write()) return 0;
    return Create(s);
}

int CoverlappedClient::Create(const ClientSettings& settings) {
    m_settings = settings;
    // The address may come from a caller's struct, so its last byte is forced to zero before
    // inet_pton reads it as a string.
    m_settings.address[sizeof(m_settings.address) - 1] = 0;
    return 1;
}

// Ends an attempt that has not reached the connect callback. A negative socket is not closed and a
// zero error is not logged. errno is passed by value, so the close here cannot change what is
// logged.
int CoverlappedClient::FailAttempt(int socket, int line, const char* what, int error) {
    if (what && g_log) g_log->WriteAt(kClientModule, line, "%s", what);
    if (error && g_log) g_log->WriteAt(kClientModule, line, "%s", ErrnoText(error).c_str());
    if (socket >= 0) close(socket);
    m_connecting = false;
    return 0;
}

int CoverlappedClient::Connect(std::uint32_t connectTimeoutMs) {
    if (m_connected || m_connecting) return 0;
    m_connecting = true;
    // The previous connection may have ended by itself and left its finished thread and I/O object
    // behind. Reap joins that thread, so Connect must not run on the worker.
    Reap();

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_settings.port);
    if (inet_pton(AF_INET, m_settings.address, &address.sin_addr) != 1) {
        AUTHLINK_LOG("address error(%s)", m_settings.address);
        return FailAttempt(-1, __LINE__, nullptr, 0);
    }
    if (m_stopFd < 0) {
        m_stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_stopFd < 0) return FailAttempt(-1, __LINE__, nullptr, errno);
    }
    // A Disconnect made on the worker leaves its stop signal unread; without this the new worker
    // would end at once.
    DrainStop();

    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) return FailAttempt(-1, __LINE__, nullptr, errno);
    // The settings are 16-bit, while setsockopt reads an int for both sizes.
    int sendSize = m_settings.sendPacketSize, recvSize = m_settings.recvPacketSize;
    if (setsockopt(s, SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof(sendSize)) != 0)
        return FailAttempt(s, __LINE__, nullptr, errno);
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, &recvSize, sizeof(recvSize)) != 0)
        return FailAttempt(s, __LINE__, nullptr, errno);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
        errno != EINPROGRESS)
        return FailAttempt(s, __LINE__, nullptr, errno);

    // Wait for the connect, at most the time-out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    // Stays in force when poll returns 0, so running out of time needs no branch of its own.
    int error = ETIMEDOUT;
    for (;;) {
        pollfd p{s, POLLOUT, 0};
        int r = poll(&p, 1, MsLeft(deadline));
        // The remaining time is worked out afresh: interrupted after 2000 of 5000 ms, poll next
        // waits about 3000.
        if (r < 0 && errno == EINTR) continue;
        if (r > 0) {
            socklen_t len = sizeof(error);
            // Being writable just means the attempt is over; SO_ERROR tells how, with 0 for
            // connected.
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        }
        break;
    }
    CoverlappedIO* io = nullptr;
    if (error == 0) {
        io = new (std::nothrow) CoverlappedIO;
        IoSettings ios;
        ios.maxSendDataSize = m_settings.maxSendDataSize;
        ios.maxRecvDataSize = m_settings.maxRecvDataSize;
        ios.sendTimeout = m_settings.sendTimeout;
        ios.recvTimeout = m_settings.recvTimeout;
        ios.securityType = m_settings.securityType;
        if (!io) {
            close(s);
            s = -1;
        } else if (!io->Open(s, ios, m_onRecv, m_user)) {
            delete io;  // closes the socket
            io = nullptr;
            // The deleted object has closed the socket, so -1 keeps the failure path below from
            // closing that number again.
            s = -1;
        }
    }
    if (!io) {
        if (error) AUTHLINK_LOG_AT(kClientModule, "%s", ErrnoText(error).c_str());
        AUTHLINK_LOG("서버와 접속 실패");
        if (s >= 0) close(s);
        m_connected = false;
        // A null connection tells the owner of the failure. m_connecting is still set, so a
        // Connect made inside this callback returns 0.
        if (m_onConnect) m_onConnect(nullptr, m_user);
        m_connecting = false;
        return 0;
    }
    m_io = io;
    // Set before the callback so that Send accepts a request from inside it. The frame stays
    // queued until the worker runs.
    m_connected = true;
    m_refused = false;
    if (m_onConnect) m_onConnect(io, m_user);
    // The flag is cleared just before the callback and tested right after it, so raising it in
    // between turns the connection down. No worker exists yet, hence no close callback follows.
    if (m_refused) {
        m_io = nullptr;
        m_connected = false;
        delete io;
        m_connecting = false;
        return 0;
    }
    try {
        m_worker = std::thread(&CoverlappedClient::Worker, this);
    } catch (const std::system_error&) {
        // Nobody would complete the connection's operations: drop it.
        AUTHLINK_LOG_AT(kClientModule, "%s", ErrnoText(EAGAIN).c_str());
        m_io = nullptr;
        m_connected = false;
        delete io;
        m_connecting = false;
        return 0;
    }
    m_connecting = false;
    return 1;
}

void CoverlappedClient::Worker() {
    CoverlappedIO* io = m_io;
    for (;;) {
        // Writability is asked for just while a frame is pending, since an idle socket is nearly
        // always writable and poll would spin. The wake event breaks the wait when another thread
        // queues a frame.
        pollfd fds[3] = {{m_stopFd, POLLIN, 0},
                         {io->Socket(), short(POLLIN | (io->SendPending() ? POLLOUT : 0)), 0},
                         {io->WakeFd(), POLLIN, 0}};
        int r = poll(fds, 3, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            AUTHLINK_LOG_AT(kClientModule, "%s", ErrnoText(errno).c_str());
            break;
        }
        // A stop request goes before pending completions.
        if (fds[0].revents) break;
        if (fds[2].revents & POLLIN) {
            // Reading resets the event's counter. The next pass then asks SendPending again and
            // adds POLLOUT.
            std::uint64_t n;
            while (read(io->WakeFd(), &n, sizeof(n)) > 0) continue;
        }
        short ev = fds[1].revents;
        if (ev & POLLNVAL) {
            AUTHLINK_LOG("Error: WSAWaitForMultipleEvents() = %d", int(ev));
            break;
        }
        // What arrived with a close is handled before the close.
        if ((ev & (POLLIN | POLLHUP | POLLERR)) && !io->OnReadable()) break;
        if (io->SendPending() && (ev & POLLOUT) && !io->OnWritable()) break;
    }
    // The connection has ended: close it, then tell the owner.
    io->Shutdown();
    // Cleared ahead of the callback, so a Send made from it returns 0.
    m_connected = false;
    if (m_onClose) m_onClose(io, m_user);
}

void CoverlappedClient::DrainStop() {
    std::uint64_t drained;
    while (m_stopFd >= 0 && read(m_stopFd, &drained, sizeof(drained)) > 0) continue;
}

void CoverlappedClient::Reap() {
    // The worker uses m_io until it returns, so the join has to come before the delete.
    if (m_worker.joinable()) m_worker.join();
    delete m_io;
    m_io = nullptr;
}

void CoverlappedClient::Disconnect() {
    // The worker does not read the stop event, so it stays signalled until DrainStop, even if the
    // worker was busy when it was written.
    if (m_stopFd >= 0 && m_worker.joinable()) {
        std::uint64_t one = 1;
        ssize_t ignored = write(m_stopFd, &one, sizeof(one));
        (void)ignored;
    }
    // On the worker itself (a close notification that closes): it ends by
    // itself; waiting for it here would never return.
    if (m_worker.joinable() && m_worker.get_id() == std::this_thread::get_id()) return;
    Reap();
    DrainStop();
}

// Can block for up to the send time-out while the I/O object waits for its gates.
int CoverlappedClient::Send(const void* payload, std::uint32_t n) {
    if (!m_connected || !m_io) return 0;
    return m_io->Send(payload, n);
}

}  // namespace authlink
