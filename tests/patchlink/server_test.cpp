// The update server's own rules: silent or half-sent connections are closed
// after the idle time-out, nothing is answered before the handshake, frames
// written out by hand get the answers written out by hand, and ports outside
// 0..65535 are refused.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "patchlink/protocol.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"

namespace {

// Monotonic, since the tests below check lower as well as upper bounds on elapsed time.
long long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Returns a connected loopback socket that the caller has to close, or -1, in which case nothing
// is left open.
int Dial(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Milliseconds until the server closes the connection (reading and
// dropping what it sends), or -1 after waitMs.
long long UntilClosed(int fd, int waitMs, std::vector<uint8_t>* got = nullptr) {
    const long long t0 = NowMs();
    for (;;) {
        // Works out the time left anew in each round, so that a server sending now and then cannot
        // stretch the wait beyond waitMs.
        long long left = waitMs - (NowMs() - t0);
        if (left <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) return -1;
        uint8_t buf[256];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // 0 is an orderly close and a negative value an error such as a reset; both count as
        // closed.
        if (n <= 0) return NowMs() - t0;
        if (got) got->insert(got->end(), buf, buf + n);
    }
}

std::vector<uint8_t> Request(uint32_t type, uint32_t seq, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> f;
    patchlink::BuildFrame(patchlink::kKindRequest, true, type, seq, body.data(), body.size(), &f);
    return f;
}

TEST(UpdateServer, SilentAndHalfSentConnectionsAreClosedAfterTheIdleTime) {
    testsupport::UpdateServer server({"--idle-timeout", "300"});
    ASSERT_GT(server.Port(), 0);
    int quiet = Dial(server.Port());
    ASSERT_GE(quiet, 0);
    long long t = UntilClosed(quiet, 5000);
    // The server starts its own clock, so 50 ms of slack are allowed below the 300. The upper
    // bound still tells an idle close from a wait that ran out, which gives -1.
    EXPECT_GE(t, 250);
    EXPECT_LT(t, 3000);
    close(quiet);

    int half = Dial(server.Port());
    ASSERT_GE(half, 0);
    std::vector<uint8_t> f = Request(patchlink::kTypeHandshake, 1, {0x50, 0x54, 0x4C, 0x4B});
    // An unfinished frame must not hold the connection open any longer than silence does.
    ASSERT_EQ(send(half, f.data(), 6, 0), 6);  // the header and two payload bytes
    t = UntilClosed(half, 5000);
    EXPECT_GE(t, 250);
    EXPECT_LT(t, 3000);
    close(half);
}

TEST(UpdateServer, NothingIsAnsweredBeforeTheHandshake) {
    testsupport::UpdateServer server;
    ASSERT_GT(server.Port(), 0);
    int fd = Dial(server.Port());
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> f = Request(patchlink::kTypeVersion, 1, {1, 0, 0, 0});
    ASSERT_EQ(send(fd, f.data(), f.size(), 0), ssize_t(f.size()));
    std::vector<uint8_t> got;
    // Any value from 0 up means that the server itself closed the connection within the 3000 ms.
    EXPECT_GE(UntilClosed(fd, 3000, &got), 0);
    EXPECT_TRUE(got.empty());
    close(fd);

    // After the handshake the same request is answered.
    fd = Dial(server.Port());
    std::vector<uint8_t> hs;
    patchlink::Put32(&hs, patchlink::kHandshakeWord);
    std::vector<uint8_t> both = Request(patchlink::kTypeHandshake, 1, hs);
    std::vector<uint8_t> v = Request(patchlink::kTypeVersion, 2, {1, 0, 0, 0});
    // Both frames go out in one send, so the server also has to split what arrives together.
    both.insert(both.end(), v.begin(), v.end());
    ASSERT_EQ(send(fd, both.data(), both.size(), 0), ssize_t(both.size()));
    // Ends only the sending direction: the answers can still come in, while the server sees that
    // no more requests will follow.
    shutdown(fd, SHUT_WR);
    got.clear();
    UntilClosed(fd, 3000, &got);
    close(fd);
    // Two answers of 20 bytes, each with 4 bytes of header, 12 of fields and 4 of body. The one to
    // the version request therefore starts at offset 20.
    ASSERT_EQ(got.size(), 2 * (4 + 12 + 4u));
    patchlink::Frame answer;
    ASSERT_TRUE(patchlink::ParseFrame(got.data() + 20, 20, &answer));
    EXPECT_EQ(answer.kind, patchlink::kKindResponse);
    EXPECT_EQ(answer.type, patchlink::kTypeVersion);
    // The answer carries the number of its request, 2, by which it can be told from the one to the
    // handshake.
    EXPECT_EQ(answer.sequence, 2u);
    EXPECT_EQ(patchlink::Rd32(answer.body), 1u);  // version 1 is not current
}

// Requests written out byte for byte get answers that are checked byte for
// byte (checksums: the payload bytes summed as signed bytes, by hand).
TEST(UpdateServer, LiteralRequestsGetLiteralAnswers) {
    testsupport::UpdateServer server;  // current version 2001121400, no files
    ASSERT_GT(server.Port(), 0);
    int fd = Dial(server.Port());
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> requests = testsupport::HexBytes(
        // Handshake, type 200, sequence 1, the word: -56 + 1 + 315 = 260.
        "0C 00 06 00  C8 00 00 00  01 00 00 00  50 54 4C 4B  04 01 00 00"
        // Version 2001121400 (78 B0 46 77), type 201, sequence 2:
        // -55 + 2 + 120 - 80 + 70 + 119 = 176.
        "0C 00 06 00  C9 00 00 00  02 00 00 00  78 B0 46 77  B0 00 00 00"
        // File list, type 202, sequence 3: -54 + 3 + 120 - 80 + 70 + 119 = 178.
        "0C 00 06 00  CA 00 00 00  03 00 00 00  78 B0 46 77  B2 00 00 00");
    ASSERT_EQ(send(fd, requests.data(), requests.size(), 0), ssize_t(requests.size()));
    shutdown(fd, SHUT_WR);
    std::vector<uint8_t> got;
    UntilClosed(fd, 3000, &got);
    close(fd);
    const std::vector<uint8_t> want = testsupport::HexBytes(
        // The word echoed, kind 3 with the checksum bit.
        "0C 00 07 00  C8 00 00 00  01 00 00 00  50 54 4C 4B  04 01 00 00"
        // 0, the version is current: -55 + 2 = -53.
        "0C 00 07 00  C9 00 00 00  02 00 00 00  00 00 00 00  CB FF FF FF"
        // Result 0, no bytes, no files: -54 + 3 = -51.
        "14 00 07 00  CA 00 00 00  03 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
        "  CD FF FF FF");
    EXPECT_EQ(got, want);
}

TEST(UpdateServer, PortsOutsideTheRangeAreRefusedWithAMessage) {
    for (const char* port : {"65536", "-1", "abc", ""}) {
        // The order of the redirections matters: stderr goes to the pipe first and only then is
        // stdout dropped, so grep sees the error text alone. The quotes keep the empty port as an
        // argument of its own.
        std::string cmd = std::string("'") + VELMORA_UPDATE_SERVER_EXE + "' --port '" + port +
                          "' 2>&1 >/dev/null | grep -q 'port must be'";
        EXPECT_EQ(testsupport::Run(cmd), 0) << port;
        // A second run without the pipe, because a pipeline returns the status of grep and would
        // hide the server's own.
        cmd = std::string("'") + VELMORA_UPDATE_SERVER_EXE + "' --port '" + port +
              "' >/dev/null 2>&1";
        EXPECT_NE(testsupport::Run(cmd), 0) << port;
    }
}

}  // namespace
