// The game server peer itself, as the later tests rely on it: its request
// log, its abuse rules, its switches and files, and the sample accounts.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/game_socket.h"
#include "platform/net.h"
#include "tests/net/game_server.h"

namespace {

using namespace nettest;

// Builds the ten-byte command: group, code and argument between FE markers at offsets 1, 4 and 9,
// with value in little-endian order at offsets 5 to 8. Command(2, 0x6F, 11, 1001) gives 02 FE 6F
// 0B FE E9 03 00 00 FE, since 1001 is 0x3E9.
std::vector<u8> Command(int group, int code, int arg, u32 value = 0) {
    return Bytes({group, 0xFE, code, arg, 0xFE, int(value & 0xFF), int((value >> 8) & 0xFF),
                  int((value >> 16) & 0xFF), int(value >> 24), 0xFE});
}

std::vector<u8> GameLogin(u32 key) {
    return Command(2, 0x6F, 11, key);
}

TEST(GameServerLog, EveryRequestIsLoggedParsedInTheOrderItArrived) {
    GameServer server;
    RawClient c(server.Port());
    ASSERT_TRUE(c.Connected());
    c.Send(GameLogin(1001));
    // The verdict byte has to be read off first, or it would be taken as the start of the create
    // result below.
    ASSERT_EQ(c.Read(1), Bytes({99}));
    // The chat record by its own length (at least 10 bytes), the create
    // request's 22 bytes, and commands after each: all in one write.
    std::vector<u8> burst = Bytes({1, 3, 'a', 'b', 'c', 0, 0, 0, 0, 0});
    // Two head bytes plus 20 of text make 22, past the ten-byte minimum. The chat before it needs
    // only 2 + 3 = 5 bytes and is padded with zeros to ten.
    std::vector<u8> longChat(2 + 20, 'x');
    longChat[0] = 1;
    longChat[1] = 20;
    burst.insert(burst.end(), longChat.begin(), longChat.end());
    // The ten-byte command and a twelve-byte name field, zero-filled after "abcd", make the 22
    // bytes.
    std::vector<u8> create = Command(2, 0x6F, 3, 2);
    const char name[12] = "abcd";
    create.insert(create.end(), name, name + 12);
    burst.insert(burst.end(), create.begin(), create.end());
    std::vector<u8> list = Command(2, 0x6F, 1, 0);
    burst.insert(burst.end(), list.begin(), list.end());
    c.Send(burst);
    EXPECT_EQ(c.Read(4).size(), 4u);  // the create result
    // The ignored chats send nothing back, so the list's 136 bytes follow the create result
    // directly.
    EXPECT_EQ(c.Read(136).size(), 136u);
    // The list is the last request of the burst, so once its line is logged the four before it are
    // in the log too.
    ASSERT_TRUE(server.WaitForLog("| list"));

    std::vector<std::string> log = server.Log();
    std::vector<std::string> what;
    // Keeps what follows the first " | " and skips lines without one, which are not requests. The
    // 3 is the separator's length.
    for (const std::string& line : log)
        if (line.find(" | ") != std::string::npos)
            what.push_back(line.substr(line.find(" | ") + 3));
    ASSERT_EQ(what.size(), 5u);
    EXPECT_EQ(what[0], "login key 1001 verdict 99");
    EXPECT_EQ(what[1], "chat length 3 (outside the world, ignored)");
    EXPECT_EQ(what[2], "chat length 20 (outside the world, ignored)");
    // The result is the new character's slot: the test account already fills 0 and 1, so it gets
    // 2.
    EXPECT_EQ(what[3], "create class 2 name abcd result 2");
    EXPECT_EQ(what[4], "list");
    std::vector<std::string> bytes = server.RequestBytes();
    EXPECT_EQ(bytes[1], "01 03 61 62 63 00 00 00 00 00");
    // Two hex digits for each byte and a space between neighbours: 22 * 3 - 1 = 65 characters.
    EXPECT_EQ(bytes[3].size(), 22u * 3 - 1);
}

TEST(GameServerRules, ARequestBeforeTheGameLoginIsRefused) {
    GameServer server;
    RawClient c(server.Port());
    c.Send(Command(2, 0x6F, 1));
    EXPECT_TRUE(c.Ended());
    EXPECT_TRUE(server.WaitForLog("02 FE 6F 01 FE 00 00 00 00 FE | refused before the game login"));
}

TEST(GameServerRules, ACommandWithoutItsMarkersEndsTheConnection) {
    GameServer server;
    RawClient c(server.Port());
    c.Send(GameLogin(1001));
    ASSERT_EQ(c.Read(1), Bytes({99}));
    std::vector<u8> bad = Command(2, 0x6F, 1);
    // Offset 4 is the middle marker. The rest stays a valid list request, so only the marker can
    // be the cause.
    bad[4] = 0;
    c.Send(bad);
    EXPECT_TRUE(c.Ended());
    EXPECT_TRUE(server.WaitForLog("| bad markers"));
}

TEST(GameServerRules, SilenceAndHalfRequestsAreCutOffAfterTheIdleTimeOut) {
    // 200 ms is far below the 5 s that Ended() waits, so the cut-off shows well before the client
    // gives up.
    GameServer server({"--idle", "200"});
    RawClient silent(server.Port());
    EXPECT_TRUE(silent.Ended());
    EXPECT_TRUE(server.WaitForLog("idle time-out"));

    RawClient half(server.Port());
    half.Send(GameLogin(1001));
    ASSERT_EQ(half.Read(1), Bytes({99}));
    // Four of a command's ten bytes; the log must show just these.
    half.Send(Bytes({2, 0xFE, 0x6F, 1}));
    EXPECT_TRUE(half.Ended());
    EXPECT_TRUE(server.WaitForLog("half a request (02 FE 6F 01)"));
}

TEST(GameServerRules, AnUnknownKeyIsAnsweredWithZeroAndClosed) {
    GameServer server;
    RawClient c(server.Port());
    c.Send(GameLogin(7));
    EXPECT_EQ(c.Read(1), Bytes({0}));
    EXPECT_TRUE(c.Ended());
}

TEST(GameServerProgram, PortsOutsideTheRangeAreRefused) {
    for (const char* port : {"70000", "-1", "abc", ""}) {
        std::string out;
        EXPECT_EQ(GameServer::RunToEnd({"--port", port}, &out), 2) << port;
        EXPECT_NE(out.find("port must be 0..65535"), std::string::npos) << out;
    }
}

TEST(GameServerProgram, PortZeroPicksAFreePortAndSaysWhich) {
    GameServer server;
    // Port() gives 0 when there is no peer, so this also proves that the server started.
    EXPECT_GT(server.Port(), 0);
    RawClient c(server.Port());
    EXPECT_TRUE(c.Connected());
}

TEST(GameServerProgram, BadFilesAreRefusedNamingTheLine) {
    const std::string dir = "/tmp";
    struct Case {
        const char* flag;
        const char* text;
        const char* message;
    };
    // The number that opens each message is the line in the file. Comment lines count: the script
    // that starts with "# fine" fails at :2:.
    const Case cases[] = {
        {"--accounts", "account 1001 test\ncharacter name=a class=4\n", ":2: bad field class=4"},
        {"--accounts", "character name=a\n", ":1: a character before any account"},
        {"--accounts", "account 5 x\ncharacter name=aaaaaaaaaaaaa\n", ":2: bad field"},
        {"--script", "at 10 hex 0G\n", ":1: bad hex bytes 0G"},
        {"--script", "# fine\nat x hex 00\n", ":2: bad milliseconds x"},
        {"--script", "at 0 noSuchRecord a=1\n", ":1: no record kind named noSuchRecord"},
        {"--script", "on 02 FE hex 00\n", ":1: on HEX... : what to send"},
    };
    for (const Case& c : cases) {
        // mkstemp writes the chosen name into this array, so each case needs a fresh, writable
        // template.
        char path[] = "/tmp/vt-gsXXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, c.text, std::strlen(c.text)), ssize_t(std::strlen(c.text)));
        close(fd);
        std::string out;
        // Port 0 is valid, which leaves the file as the only reason for exit status 2.
        EXPECT_EQ(GameServer::RunToEnd({"--port", "0", c.flag, path}, &out), 2) << c.text;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        unlink(path);
    }
}

TEST(GameServerScript, TimedRepeatedAndAnsweredMessagesWithTheOwnIndex) {
    // own16 stands for the character's index in two little-endian bytes, so index 3 is sent as 03
    // 00. The "on" line names only the first three bytes of a request, so any argument and value
    // match it.
    GameServer server({"--keepalive", "50"},
                      "at 0 hex 77 own16 + hex 01\n"
                      "on 02 FE 01 : hex 02 own16\n"
                      "every 40 hex 55\n");
    RawClient c(server.Port());
    c.Send(GameLogin(1002));
    ASSERT_EQ(c.Read(1), Bytes({99}));
    c.Send(Command(2, 0x6F, 4, 0));  // guest's 나그네, index 3
    // Own record, list head and two list entries of 27 bytes. All must be drained before the first
    // framed message can be read at its header.
    ASSERT_EQ(c.Read(2088 + 7 + 54).size(), 2088u + 7 + 54);
    // The first message: header, then 77 03 00 01.
    EXPECT_EQ(c.Read(14), Bytes({0xDE, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0x77, 3, 0, 1}));
    c.Send(Command(2, 1, 0, 0x00200010));
    // Within the next messages: the answer, repeats of 55 and keep-alives 2C.
    int answers = 0, repeats = 0, keepalives = 0;
    // The two timers and the answer may interleave in any order, so messages are counted by body,
    // not compared in sequence.
    for (int i = 0; i < 8; ++i) {
        std::vector<u8> h = c.Read(10);
        ASSERT_EQ(h.size(), 10u);
        ASSERT_EQ(h[0], 0xDE);
        // Byte 4 of the ten-byte header holds the body's length, 4 for the first message above.
        std::vector<u8> body = c.Read(h[4]);
        if (body == Bytes({2, 3, 0})) ++answers;
        if (body == Bytes({0x55})) ++repeats;
        if (body == Bytes({0x2C})) ++keepalives;
    }
    EXPECT_EQ(answers, 1);
    EXPECT_GE(repeats, 2);
    EXPECT_GE(keepalives, 2);
    EXPECT_TRUE(server.WaitForLog("02 FE 01 00 FE 10 00 20 00 FE | command 2/1 arg 0"));
}

TEST(GameServerScript, LeavingAnswersWithTheLeaveRecordAndQuittingCloses) {
    GameServer server;
    RawClient c(server.Port());
    c.Send(GameLogin(1001));
    ASSERT_EQ(c.Read(1), Bytes({99}));
    c.Send(Command(2, 0x6F, 4, 1));  // 하늘궁수, index 2
    ASSERT_EQ(c.Read(2088 + 7 + 54).size(), 2088u + 7 + 54);
    c.Send(Command(3, 0, 0));
    // A ten-byte header and a ten-byte body: 100, the index 2 in two bytes, zeros and a closing
    // FE.
    EXPECT_EQ(c.Read(20),
              Bytes({0xDE, 1, 2, 3, 10, 0, 0, 0, 0, 0, 100, 2, 0, 0, 0, 0, 0, 0, 0, 0xFE}));
    // Leaving keeps the connection and its login. Lobby replies come bare, without the DE header,
    // so exactly 136 bytes are due.
    c.Send(Command(2, 0x6F, 1));  // back in the lobby
    EXPECT_EQ(c.Read(136).size(), 136u);
    c.Send(Command(2, 0x6F, 4, 0));
    ASSERT_EQ(c.Read(2088 + 7 + 54).size(), 2088u + 7 + 54);
    c.Send(Command(3, 1, 0));
    EXPECT_TRUE(c.Ended());
    EXPECT_TRUE(server.WaitForLog("closed by the server (the client quits)"));
}

TEST(GameServerSample, TheSampleAccountsServeTheSampleLogins) {
    GameServer server({}, "", kSampleAccounts);
    struct Case {
        u32 key;
        u32 count;
        const char* first;
    };
    for (const Case& k : {Case{1001, 2, "바람검객"}, Case{1002, 1, "나그네"}}) {
        RawClient c(server.Port());
        c.Send(GameLogin(k.key));
        ASSERT_EQ(c.Read(1), Bytes({99}));
        c.Send(Command(2, 0x6F, 1));
        std::vector<u8> list = c.Read(136);
        ASSERT_EQ(list.size(), 136u);
        EXPECT_EQ(Rd32(list.data()), 123456789u);
        EXPECT_EQ(Rd32(list.data() + 4), k.count);
        // The first entry starts at offset 8, after the magic and the count, and its name lies 4
        // bytes into it.
        EXPECT_STREQ(reinterpret_cast<const char*>(list.data() + 12), k.first);
        // Every character can enter the world with a valid own record.
        for (u32 slot = 0; slot < k.count; ++slot) {
            c.Send(Command(2, 0x6F, 4, slot));
            std::vector<u8> own = c.Read(2088);
            ASSERT_EQ(own.size(), 2088u);
            EXPECT_EQ(Rd32(own.data() + 2080), 123456789u);
            EXPECT_LT(Rd16(own.data() + 2084), 2000);
            std::vector<u8> head = c.Read(7);
            ASSERT_EQ(head.size(), 7u);
            // The head carries the list's length at offset 2. Reading exactly that many bytes
            // leaves the stream at the leave record.
            EXPECT_EQ(c.Read(Rd32(head.data() + 2)).size(), Rd32(head.data() + 2));
            c.Send(Command(3, 0, 0));
            // The leave record must be consumed, or the next slot's own record would be read 20
            // bytes too early.
            EXPECT_EQ(c.Read(20).size(), 20u);
        }
    }
}

}  // namespace
