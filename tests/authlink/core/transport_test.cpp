// The connection object over a socket pair: whole frames go out even when the
// socket takes them in parts, and nothing of a sent request stays behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "authlink/_HEADER/_socket.h"

namespace {

// Drives one connection object by hand on a single thread, with the test acting as the peer at the
// other end of the socket pair. Send queues a frame, OnWritable pushes out as much as the socket
// takes, and Drain empties the peer side so that the next round has room. Open must come first,
// since it hands over the descriptor and the limits that the tests run into.
class TransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // Without this a send on the full socket would block, and the thread that should drain it
        // is the same one.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        // Small buffers force a 50000 byte payload to leave in several parts.
        int small = 1024;
        setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        authlink::IoSettings s;
        s.maxSendDataSize = 60000;
        s.sendTimeout = 100;
        ASSERT_EQ(io.Open(fds[0], s, nullptr, nullptr), 1);
    }
    void TearDown() override { close(fds[1]); }
    std::vector<unsigned char> Drain() {
        std::vector<unsigned char> got;
        unsigned char buf[4096];
        ssize_t n;
        // Non-blocking, so recv fails once the socket is empty and ends the loop instead of
        // waiting.
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        while ((n = recv(fds[1], buf, sizeof(buf), 0)) > 0) got.insert(got.end(), buf, buf + n);
        return got;
    }
    int fds[2];
    authlink::CoverlappedIO io;
};

TEST_F(TransportTest, PartialSendsGoOnUntilTheWholeFrameHasGoneAndTheBufferIsWiped) {
    std::vector<unsigned char> payload(50000);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<unsigned char>(i * 7);
    // Recognizable text inside the payload, which must be gone from the send buffer afterwards.
    std::memcpy(payload.data() + 20, "hunter2", 7);
    ASSERT_EQ(io.Send(payload.data(), std::uint32_t(payload.size())), 1);
    std::vector<unsigned char> got;
    int rounds = 0;
    // The round limit turns a send that makes no progress into a failed test rather than an
    // endless loop.
    while (io.SendPending() && rounds++ < 10000) {
        ASSERT_EQ(io.OnWritable(), 1);
        std::vector<unsigned char> part = Drain();
        got.insert(got.end(), part.begin(), part.end());
    }
    std::vector<unsigned char> rest = Drain();
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_GT(rounds, 1);  // the socket took the frame in parts
    // Header, payload and checksum.
    ASSERT_EQ(got.size(), 4 + payload.size() + 4);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.begin() + 4));
    // Counts frames, not the partial sends that carried this one.
    EXPECT_EQ(io.FramesSent(), 1u);

    authlink::CByteBuffer& sent = io.SendBuffer();
    EXPECT_EQ(sent.Held(), 0u);
    const unsigned char* b = sent.Data();
    // Looks at the whole capacity, because Held() of 0 shows that the length was reset, not that
    // the bytes were cleared.
    EXPECT_TRUE(std::all_of(b, b + sent.Capacity(), [](unsigned char c) { return c == 0; }));
}

TEST_F(TransportTest, SendWaitsForTheResponseGateAndRefusesOversizedPayloads) {
    unsigned char payload[12] = {};
    ASSERT_EQ(io.Send(payload, sizeof(payload)), 1);
    ASSERT_EQ(io.OnWritable(), 1);
    // Sent, but no response yet: the next send times out at its gate.
    EXPECT_EQ(io.Send(payload, sizeof(payload)), 0);
    // One byte above maxSendDataSize.
    std::vector<unsigned char> big(60001);
    EXPECT_EQ(io.Send(big.data(), std::uint32_t(big.size())), 0);
}

}  // namespace
