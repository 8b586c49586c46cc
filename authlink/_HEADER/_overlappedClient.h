// The library's TCP client: its settings, the connect, and the worker thread
// that completes sends and receives of the current connection.
#pragma once
#include <netinet/in.h>
#include <atomic>
#include <cstdint>
#include <thread>

#include "authlink/_HEADER/_socket.h"

namespace authlink {

struct ClientSettings {
    char address[128] = "127.0.0.1";
    std::uint16_t port = 1000;
    std::uint32_t sendTimeout = 10000;
    std::uint32_t recvTimeout = 10000;
    std::uint16_t sendPacketSize = 0;
    std::uint16_t recvPacketSize = 65000;
    std::uint16_t maxSendDataSize = 4096;
    std::uint16_t maxRecvDataSize = 4096;
    std::uint16_t securityType = 1;
};

class CoverlappedClient {
  public:
    CoverlappedClient(IoCallback onConnect, IoCallback onRecv, IoCallback onClose, CAuthLink* user);
    ~CoverlappedClient();
    CoverlappedClient(const CoverlappedClient&) = delete;
    CoverlappedClient& operator=(const CoverlappedClient&) = delete;

    int CreateFromIni(const char* iniPath);
    int Create(const ClientSettings& settings);
    // Makes the connection (waiting at most connectTimeoutMs) and starts the worker.
    int Connect(std::uint32_t connectTimeoutMs);
    // Stops the worker and waits until it has ended. Not on the worker thread.
    void Disconnect();
    // Asks Connect to drop the connection it is making (from the on-connect callback).
    void RefuseConnection() { m_refused = true; }
    // Owner's thread: sends a request on the open connection.
    int Send(const void* payload, std::uint32_t n);
    bool Connected() const { return m_connected.load(); }

    const ClientSettings& Settings() const { return m_settings; }

  private:
    void Worker();
    void Reap();
    void DrainStop();
    int FailAttempt(int socket, int line, const char* what, int error);

    IoCallback m_onConnect, m_onRecv, m_onClose;
    CAuthLink* m_user;
    ClientSettings m_settings;
    CoverlappedIO* m_io = nullptr;
    int m_stopFd = -1;
    std::thread m_worker;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_connecting{false};
    bool m_refused = false;
};

}  // namespace authlink
