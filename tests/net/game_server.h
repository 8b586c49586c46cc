// The game server peer for the net tests: runs velmora-game-server with
// switches, a script and an accounts file on an ephemeral port, and reads
// its request log; and a fixture that aims the client's game connection at
// it and plays the main thread's side of the mailbox.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include "tests/support/peer_process.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace nettest {

// Stands for the datakit's game-accounts.txt as the accounts of a server.
extern const char* const kSampleAccounts;

class GameServer {
  public:
    // accounts: the accounts file's text; empty for the tests' own (test
    // 1001: two characters, guest 1002: one), kSampleAccounts for the
    // datakit's file.
    explicit GameServer(const std::vector<std::string>& switches = {},
                        const std::string& script = "", const std::string& accounts = "");
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int Port() const { return peer_ ? peer_->Port() : 0; }
    // What the server printed on stderr (its refusals); only once it ended.
    std::string Stderr() const;
    // The log's lines so far.
    std::vector<std::string> Log() const;
    // The log's request lines' bytes (the part before " | "), in order.
    std::vector<std::string> RequestBytes() const;
    // Waits up to ms (real time) for a log line containing text.
    bool WaitForLog(const std::string& text, int ms = 5000) const;
    // Runs the server program with these arguments to its end; its exit
    // status, with its stdout and stderr in *output.
    static int RunToEnd(const std::vector<std::string>& args, std::string* output);

  private:
    std::unique_ptr<testsupport::PeerProcess> peer_;
    std::string dir_;
};

// Milliseconds on the real monotonic clock (also while the virtual one runs).
long long RealMs();

// A bare connection to a server on loopback that sends what a test writes.
class RawClient {
  public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    bool Connected() const { return connected_; }
    void Send(const std::vector<u8>& bytes);
    // Reads n bytes within 5 s; fewer on a close or a time-out.
    std::vector<u8> Read(size_t n);
    // True when the server ends the stream within 5 s.
    bool Ended();

  private:
    int fd_;
    bool connected_ = false;
};

// Aims the game connection at a server and resets it afterwards. The
// virtual clock runs (driven by the test thread), so the game login's
// pauses cost no time.
class GameConnection : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Points the client at port with this login key.
    void Aim(int port, i32 key = 1001);
    // CreateGameSocket and ConnectGameServer; the verdict.
    i32 Login();
    // Sends the lobby request with a sub-code and a slot.
    void SendLobby(u8 sub, u8 slot = 0);
    // Starts with the slot and reads the own record, the list head and the
    // list as the world entry does; then the receive thread runs and
    // g_inWorld is 1 (unless inWorld is false). False when a reply is
    // missing or invalid.
    bool EnterWorld(u8 slot = 0, bool inWorld = true);

    // The main thread's side of the mailbox: waits up to ms (real) for a
    // handed-over body, copies it (checking the terminator after it) and
    // frees the mailbox as the frame driver does.
    bool TakeMessage(std::vector<u8>* body, int ms = 5000);
    // Lets the receive thread run for ms of real time without taking.
    void Idle(int ms);
};

std::vector<u8> Bytes(std::initializer_list<int> values);
u32 Rd32(const u8* p);
u16 Rd16(const u8* p);

}  // namespace nettest
