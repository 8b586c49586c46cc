// The world entry's two replies, fed by a peer inside the test that writes
// exactly the bytes (and pieces) each case needs.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "screens/world_entry.h"
#include "tests/screens/screen_fixture.h"
#include "world/map.h"

namespace {

using Bytes = std::vector<u8>;

void Put16(Bytes& b, size_t at, unsigned v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}
void Put32(Bytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// A valid own record: index 7, faction 2, level 12, standing on (30, 32).
Bytes OwnRecord() {
    Bytes b(kOwnRecordSize, 0);
    std::memcpy(b.data(), "바람검객", 8);
    b[14] = 2;
    Put16(b, 16, 12);
    Put16(b, 18, 40);
    Put16(b, 20, 30);
    for (int i = 0; i < 4; ++i) Put16(b, 22 + 2 * i, 10 + i);
    Put16(b, 32, 120);
    Put16(b, 34, 3);
    for (int i = 0; i < 8; ++i) Put16(b, 40 + 2 * i, 100 + i);
    Put16(b, 56 + 2 * 3, 5);        // the weapon worn from bag slot 5
    Put16(b, 72 + 2 * 12, 1);       // spell 12 at level 1
    Put16(b, 472 + 2 * 5, 0x0102);  // bag slot 5
    Put16(b, 472 + 2 * 8, 0x0306);  // bag slots 8 and 9: the same potion
    Put16(b, 472 + 2 * 9, 0x0306);
    Put16(b, 832 + 2 * 8, 4);              // its charges
    Put16(b, 1954, static_cast<u16>(-5));  // HP, negative
    Put16(b, 1956, 50);
    Put16(b, 1958, 200);
    Put16(b, 1960, 60);
    Put32(b, 1964, 4200);
    Put32(b, 1968, 1500);
    Put16(b, 1972, 2);  // guild 2 of mun.txt
    Put16(b, 1974, 9);
    b[1989] = 1;
    b[1990] = 63;  // selected spell: school 1
    Put16(b, 1996, 30);
    Put16(b, 1998, 32);
    Put16(b, 2000, 8);  // item quick slots: bag slot 8, empty, ...
    Put16(b, 2004, 5);
    Put16(b, 2008, 12);  // spell quick slots 12, 12, 300, 5
    Put16(b, 2010, 12);
    Put16(b, 2012, 300);
    Put16(b, 2014, 5);
    Put16(b, 2016, 2);
    Put32(b, 2020, 5000);
    for (int i = 0; i < 5; ++i) b[2048 + i] = static_cast<u8>(i + 1);
    Put16(b, 2070, 4);
    Put32(b, 2080, kLobbyMagic);
    Put16(b, 2084, 7);
    return b;
}

Bytes Head(u32 length, u8 last = 6) {
    Bytes b = {0, 1, 0, 0, 0, 0, last};
    Put32(b, 2, length);
    return b;
}

Bytes Nearby(unsigned index, unsigned x, unsigned y, u8 cls, u8 weapon, const char* name,
             u8 marker0 = 99, u8 marker1 = 0xFE, u8 state = 0) {
    Bytes b(kNearbyRecordSize, 0);
    b[0] = marker0;
    b[1] = marker1;
    Put16(b, 2, index);
    Put16(b, 4, x);
    Put16(b, 6, y);
    b[8] = cls;
    b[9] = weapon;
    b[10] = state;
    Put16(b, 11, 1);
    Put16(b, 13, 255);
    std::memcpy(b.data() + 15, name, std::min<size_t>(12, std::strlen(name)));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A listening socket on loopback; the game connection is made to it.
class RawPeer {
  public:
    RawPeer() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 1);
        socklen_t n = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~RawPeer() {
        if (writer_.joinable()) writer_.join();
        if (fd_ >= 0) close(fd_);
        close(listen_);
    }
    // Connects the game socket to the peer.
    bool Connect() {
        std::strcpy(g_serverAddresses[0], "127.0.0.1");
        g_selectedServer = 0;
        g_gameServerPort = static_cast<u16>(port_);
        if (CreateGameSocket() == 0) return false;
        if (plat::TcpConnect(g_gameSocket, "127.0.0.1", static_cast<u16>(port_), 5000) != 0)
            return false;
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        fd_ = accept(listen_, nullptr, nullptr);
        g_connectionAlive = 1;
        return fd_ >= 0;
    }
    void Write(const Bytes& b) { ASSERT_EQ(send(fd_, b.data(), b.size(), 0), ssize_t(b.size())); }
    // Writes the pieces from a thread, `gapMs` of real time apart.
    void WriteLater(std::vector<Bytes> pieces, int gapMs) {
        writer_ = std::thread([this, pieces, gapMs] {
            for (const Bytes& p : pieces) {
                usleep(gapMs * 1000);
                // The client may have closed by now: no SIGPIPE.
                send(fd_, p.data(), p.size(), MSG_NOSIGNAL);
            }
        });
    }
    // Bytes the peer has been sent (nothing waits: those already there).
    Bytes Received() {
        Bytes out;
        u8 buf[256];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) break;
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

  private:
    int listen_ = -1, fd_ = -1, port_ = 0;
    std::thread writer_;
};

class WorldEntryTest : public screentest::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        LoadGuildNames();
        ASSERT_TRUE(peer_.Connect());
    }
    RawPeer peer_;
};

TEST_F(WorldEntryTest, OwnRecordFillsThePlayerBlock) {
    peer_.Write(OwnRecord());
    ASSERT_EQ(ReceiveOwnCharacter(), 1);
    EXPECT_EQ(g_myCharIndex, 7);
    EXPECT_STREQ(g_myName, "바람검객");
    EXPECT_EQ(g_characters[7].present, 1);
    EXPECT_EQ(g_myFaction, 2);
    EXPECT_EQ(g_level, 12);
    EXPECT_EQ(g_baseStats[3], 13);
    EXPECT_EQ(g_stamina, 120);
    EXPECT_EQ(g_magicPower, 3);
    EXPECT_EQ(g_figurePairs[0][0], 100);
    EXPECT_EQ(g_figurePairs[1][3], 107);
    EXPECT_EQ(g_inventory[3], 5);
    EXPECT_EQ(SpellLevel(12), 1);
    EXPECT_EQ(BagItemCode(9), 0x0306);
    EXPECT_EQ(BagCharges(8), 4);
    EXPECT_EQ(g_hp, -5);
    EXPECT_EQ(g_exp, 4200);
    EXPECT_EQ(g_gold, 1500);
    EXPECT_EQ(g_statPoints, 2);
    EXPECT_EQ(g_spellPoints, 4);
    EXPECT_EQ(g_weaponSkills[4], 5);
    EXPECT_EQ(g_characters[7].tileX, 30);
    EXPECT_EQ(g_characters[7].tileY, 32);
    EXPECT_EQ(g_characters[7].weaponType, 1);
    EXPECT_EQ(g_characters[7].guild, 2);
    EXPECT_EQ(g_characters[7].guildRank, 9);
    EXPECT_STREQ(g_characters[7].guildName, "바람의검");
    EXPECT_EQ(g_selectedSpell, 63);
    EXPECT_EQ(g_spellSchool, 1);
    EXPECT_EQ(g_pkMode, 0);
    // Spell quick slots 12, 12, 300, 5 (spell 5 not learnt): 12, -, -, -.
    EXPECT_EQ(g_spellQuickSlots[0], 12);
    EXPECT_EQ(g_spellQuickSlots[1], 255);
    EXPECT_EQ(g_spellQuickSlots[2], 255);
    EXPECT_EQ(g_spellQuickSlots[3], 255);
    // Item quick slot 0 on bag slot 8: two slots hold that potion.
    EXPECT_EQ(g_quickSlots[0], 8);
    EXPECT_EQ(g_quickSlotCounts[0], 2);
    EXPECT_EQ(g_quickSlots[2], 5);
    EXPECT_EQ(g_quickSlotCounts[2], 1);
}

TEST_F(WorldEntryTest, UnusableOwnRecordChangesNothing) {
    struct Case {
        const char* what;
        size_t at;
        int size;  // 1, 2 or 4 bytes
        u32 value;
        const char* said;  // the check named as the run ends
    } cases[] = {
        {"magic", 2080, 4, 123456780, "its magic number is 123456780, not 123456789"},
        {"own index 0", 2084, 2, 0, "its own index 0 lies outside 1..1999"},
        {"own index 2,000", 2084, 2, 2000, "its own index 2000 lies outside 1..1999"},
        {"faction 7", 14, 1, 7, "its faction 7 is above 3"},
        {"level 250", 16, 2, 250, "its level 250 is beyond the 200 levels of the level table"},
        {"level 200, past the table", 16, 2, 200, "its level 200 is beyond the 200 levels"},
        {"weapon type 6", 1989, 1, 6, "its weapon type 6 has no look"},
        {"cell x outside the map", 1996, 2, 64, "its cell (64, 32) lies outside the 64 x 64 map"},
        {"cell y outside the map", 1998, 2, 9999, "its cell (30, 9999) lies outside the 64 x 64"},
    };
    for (const Case& c : cases) {
        Bytes b = OwnRecord();
        if (c.size == 1) b[c.at] = static_cast<u8>(c.value);
        if (c.size == 2) Put16(b, c.at, c.value);
        if (c.size == 4) Put32(b, c.at, c.value);
        peer_.Write(b);
        EXPECT_EQ(ReceiveOwnCharacter(), -1) << c.what;
        EXPECT_EQ(g_myCharIndex, 0) << c.what;
        EXPECT_EQ(g_level, 0) << c.what;
        EXPECT_EQ(g_myName[0], 0) << c.what;
        EXPECT_EQ(WorldEntryFault().rfind("the own character's record is refused: ", 0), 0u)
            << WorldEntryFault();
        EXPECT_NE(WorldEntryFault().find(c.said), std::string::npos) << WorldEntryFault();
    }
    // The last good values of the table still pass.
    Bytes b = OwnRecord();
    Put16(b, 16, 199);
    Put16(b, 2084, 1999);
    b[14] = 3;
    peer_.Write(b);
    EXPECT_EQ(ReceiveOwnCharacter(), 1);
    EXPECT_EQ(g_myCharIndex, 1999);
}

TEST_F(WorldEntryTest, ShortOwnRecordIsNotApplied) {
    Bytes b = OwnRecord();
    b.resize(2000);
    peer_.Write(b);
    EXPECT_EQ(ReceiveOwnCharacter(), -1);
    EXPECT_EQ(WorldEntryFault(),
              "the own character's record (the start reply) broke off after 2000 of 2088 bytes "
              "(nothing more came within 15 s)");
    EXPECT_EQ(g_myCharIndex, 0);
    EXPECT_EQ(g_level, 0);
    // The rest comes late: the next request drops it, and its own reply is
    // read from its first byte.
    const Bytes whole = OwnRecord();
    peer_.Write(Bytes(whole.begin() + 2000, whole.end()));
    usleep(50 * 1000);
    SendLobbyRequest(kLobbyStart, 0);
    peer_.Write(whole);
    EXPECT_EQ(ReceiveOwnCharacter(), 1);
    EXPECT_EQ(g_myCharIndex, 7);
}

TEST_F(WorldEntryTest, BadQuickSlotsAndSpellAreEmptied) {
    Bytes b = OwnRecord();
    Put16(b, 2000, 300);  // no such bag slot
    Put16(b, 2002, 90);
    Put16(b, 2004, 0);
    b[1990] = 230;  // no such spell
    peer_.Write(b);
    ASSERT_EQ(ReceiveOwnCharacter(), 1);
    EXPECT_EQ(g_quickSlots[0], 0);
    EXPECT_EQ(g_quickSlots[1], 0);
    EXPECT_EQ(g_selectedSpell, 255);
    EXPECT_EQ(g_spellSchool, 0);
}

TEST_F(WorldEntryTest, OwnVitalsAndTheMaximaRecomputedAfterThem) {
    // HP -5 and MP 50 stay as sent; the record's maxima (200, 60) are
    // replaced by the figures of faction 2 at level 12 with base stats
    // 10..13 and nothing worn that adds to them: constitution 12 + 12 x 0.8
    // = 21.6, HP 21.6 x 2.4 = 51; intelligence 13 + 12 x 0.7 = 21.4, MP
    // 21.4 / 100 x 276 = 59.
    peer_.Write(OwnRecord());
    ASSERT_EQ(ReceiveOwnCharacter(), 1);
    EXPECT_EQ(g_hp, -5);
    EXPECT_EQ(g_mp, 50);
    EXPECT_EQ(g_maxHp, 51);
    EXPECT_EQ(g_maxMp, 59);
    EXPECT_EQ(g_nextExp, g_levelTable[13]);  // recomputed too: not the record's 5,000
}

TEST_F(WorldEntryTest, AListShorterThanARecordIsReadWithinOneWait) {
    // A head announcing 20 bytes, which then come one every 500 ms (real):
    // the read ends one wait of 15 s after it began, not when the last
    // byte comes, and the list counts as empty.
    g_myCharIndex = 7;
    peer_.Write(Head(20));
    peer_.WriteLater(std::vector<Bytes>(20, Bytes{0x55}), 500);
    const u32 start = plat::TimeGetTime();
    EXPECT_EQ(ReceiveNearbyCharacters(), 1);
    const u32 spent = plat::TimeGetTime() - start;
    EXPECT_GE(spent, 1000u + 15000u);  // the pause before the list, and the wait
    EXPECT_LT(spent, 1000u + 16500u);
}

TEST_F(WorldEntryTest, NearbyListWithItsHeadInTwoPieces) {
    peer_.Write(OwnRecord());
    ASSERT_EQ(ReceiveOwnCharacter(), 1);
    const Bytes list =
        Cat({Nearby(10, 28, 31, 3, 3, "문지기"), Nearby(11, 34, 34, 1, 0, "상인", 99, 0xFE, 4)});
    const Bytes head = Head(static_cast<u32>(list.size()));
    peer_.Write(Bytes(head.begin(), head.begin() + 4));
    peer_.WriteLater({Bytes(head.begin() + 4, head.end()), list}, 40);
    ASSERT_EQ(ReceiveNearbyCharacters(), 1);
    // The own character is complete.
    const CharInfo& own = g_characters[7];
    EXPECT_EQ(g_map.ownCharIndex, 7);
    EXPECT_STREQ(own.name, "바람검객");
    EXPECT_EQ(own.classId, 2);
    EXPECT_EQ(own.spriteSet, 3);
    EXPECT_EQ(own.animation, 1);
    EXPECT_EQ(own.active, 1);
    // The two listed ones stand where the list puts them; the dying one too.
    const CharInfo& a = g_characters[10];
    EXPECT_EQ(a.active, 1);
    EXPECT_EQ(a.present, 1);
    EXPECT_EQ(a.tileX, 28);
    EXPECT_EQ(a.tileY, 31);
    EXPECT_EQ(a.classId, 3);
    EXPECT_EQ(a.spriteSet, 4);
    EXPECT_EQ(a.animation, 3);
    EXPECT_STREQ(a.name, "문지기");
    EXPECT_STREQ(a.guildName, "붉은달");
    EXPECT_EQ(a.guildRank, 255);
    const CharInfo& b = g_characters[11];
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(b.animation, 0);
    EXPECT_EQ(b.frame, 0);
    EXPECT_EQ(g_highestCharIndex, 11);
}

TEST_F(WorldEntryTest, HeadWithAWrongLastByteIsReadAgain) {
    g_myCharIndex = 7;
    peer_.Write(Cat({Head(0, 7), Head(27)}));
    peer_.WriteLater({Nearby(12, 30, 30, 0, 1, "하나")}, 40);
    ASSERT_EQ(ReceiveNearbyCharacters(), 1);
    EXPECT_EQ(g_characters[12].active, 1);
}

TEST_F(WorldEntryTest, ListLengths) {
    struct Case {
        u32 length;
        int result;
    } cases[] = {{0, 1}, {26, 1}, {65536, 0}, {70000, 0}};
    for (const Case& c : cases) {
        g_myCharIndex = 7;
        peer_.Write(Head(c.length));
        if (c.length == 26) peer_.Write(Bytes(26, 0x55));
        EXPECT_EQ(ReceiveNearbyCharacters(), c.result) << c.length;
        if (c.result == 0)
            EXPECT_EQ(WorldEntryFault(), "the nearby-character list is said to hold " +
                                             std::to_string(c.length) + " bytes, more than 65535");
    }
    // The short list's bytes were read, not left for the receive thread.
    peer_.Write(Head(0));
    EXPECT_EQ(ReceiveNearbyCharacters(), 1);
}

TEST_F(WorldEntryTest, RecordMarkersAndIndexes) {
    g_myCharIndex = 7;
    const Bytes list = Cat({
        Nearby(20, 30, 30, 0, 0, "a", 99, 0),     // one marker is enough
        Nearby(21, 30, 31, 1, 1, "b", 98, 0xFE),  // the other too
        Nearby(2000, 30, 32, 1, 1, "c"),          // outside the table: skipped
        Nearby(22, 30, 33, 9, 1, "d"),            // no such class: skipped
        Nearby(23, 99, 33, 1, 1, "e"),            // outside the map: skipped
        Nearby(24, 31, 30, 1, 1, "f", 98, 0),     // neither: the list fails here
        Nearby(25, 31, 31, 1, 1, "g"),
    });
    peer_.Write(Cat({Head(static_cast<u32>(list.size())), list}));
    EXPECT_EQ(ReceiveNearbyCharacters(), 0);
    EXPECT_EQ(WorldEntryFault(),
              "record 6 of 7 of the nearby-character list has neither marker (it starts 62 00, "
              "not 63 FE)");
    EXPECT_EQ(g_characters[20].active, 1);
    EXPECT_EQ(g_characters[21].active, 1);
    EXPECT_EQ(g_characters[22].active, 0);
    EXPECT_EQ(g_characters[23].active, 0);
    EXPECT_EQ(g_characters[24].active, 0);
    EXPECT_EQ(g_characters[25].active, 0);
    EXPECT_EQ(g_highestCharIndex, 21);
}

TEST_F(WorldEntryTest, WhatCameAfterAWaitIsDroppedBeforeTheNextRequest) {
    // A 4-byte reply that missed its wait: never sent, one byte in time and
    // the rest late, or all of it late. Nothing of it is owed: the next
    // request drops what came in between, and its answer is read whole.
    struct Case {
        const char* what;
        Bytes inTime, late;
    } cases[] = {
        {"never sent", {}, {}},
        {"one byte in time, three late", {0x11}, {0x22, 0x33, 0x44}},
        {"all four late", {}, {0x11, 0x22, 0x33, 0x44}},
    };
    for (const Case& c : cases) {
        if (!c.inTime.empty()) peer_.Write(c.inTime);
        u8 reply[4] = {9, 9, 9, 9};
        EXPECT_FALSE(ReadLobbyReply(reply, 4)) << c.what;
        EXPECT_EQ(reply[0], 9) << c.what;  // not half-filled
        if (!c.late.empty()) peer_.Write(c.late);
        usleep(50 * 1000);
        SendLobbyRequest(kLobbyCreate);
        EXPECT_EQ(peer_.Received(), (Bytes{2, 0xFE, 0x6F, 3, 0xFE, 0, 0, 0, 0, 0xFE})) << c.what;
        peer_.Write({0xC8, 0xFF, 0xFF, 0xFF});
        EXPECT_TRUE(ReadLobbyReply(reply, 4)) << c.what;
        EXPECT_EQ(reply[0], 0xC8) << c.what;
        EXPECT_EQ(reply[3], 0xFF) << c.what;
    }
}

TEST_F(WorldEntryTest, LobbyRequestBytes) {
    SendLobbyRequest(kLobbyStart, 3);
    EXPECT_EQ(peer_.Received(), (Bytes{2, 0xFE, 0x6F, 4, 0xFE, 3, 0, 0, 0, 0xFE}));
}

}  // namespace
