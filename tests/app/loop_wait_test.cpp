// The message loop waits between the frame driver's calls for what comes
// first: a message, the receive thread's hand-over or the next stamp. On the
// virtual clock, moved one millisecond at a time from another thread, the
// loop shows what a loop that never waits shows, at the same milliseconds,
// and takes a server message at the millisecond it arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "app/startup.h"
#include "core/command_state.h"
#include "core/defs.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/random.h"
#include "core/tables.h"
#include "display/sprite.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tools/peers/records/server_records.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "world/actors.h"
#include "world/effects.h"
#include "world/map.h"
#include "world/map_setup.h"
#include "world/visible.h"

namespace {

constexpr u16 kMe = 7;
// A message of the tests' window: the frame level, as the main menu's slider sets it.
constexpr u32 kSetFrameLevel = plat::kMsgUser + 1;

plat::LResult Proc(plat::WindowId w, u32 msg, plat::WParam wp, plat::LParam lp) {
    if (msg == kSetFrameLevel) g_frameLevel = static_cast<i32>(wp);
    if (msg == plat::kMsgDestroy) plat::PostQuitMessage(0);
    return plat::DefWindowProc(w, msg, wp, lp);
}

// The requests the map mouse sent, with their clock times.
std::vector<std::pair<u32, std::vector<u8>>> g_sent;
void Capture(const u8* data, int n) {
    g_sent.push_back({plat::TimeGetTime(), std::vector<u8>(data, data + n)});
}

// The bytes the fake socket gives the receive side's next read.
std::vector<u8> g_incoming;
int Incoming(u8* data, int length) {
    if (g_incoming.empty()) return -2;
    const int n = std::min<int>(length, static_cast<int>(g_incoming.size()));
    std::memcpy(data, g_incoming.data(), n);
    g_incoming.erase(g_incoming.begin(), g_incoming.begin() + n);
    return n;
}

// A server message: a monster walks one cell on.
std::vector<u8> MonsterWalks(int index, int x, int y) {
    const peers::RecordKind* kind = peers::FindRecordKind("monster_walks");
    std::string error;
    const peers::Bytes body = kind->build({{"index", std::to_string(index)},
                                           {"x1", std::to_string(x)},
                                           {"y1", std::to_string(y)},
                                           {"x2", std::to_string(x + 1)},
                                           {"y2", std::to_string(y)},
                                           {"type", "1"}},
                                          &error);
    return peers::FrameMessage(body);
}

// The receive thread's turn on a read event, as the game socket gives it.
void Arrive(const std::vector<u8>& message) {
    g_incoming = message;
    net::HandleReceiveEvents(plat::NetworkEvents{plat::kNetRead, 0, 0});
}

// What the frame driver, the clock and the actors show at one time, with the
// requests sent then.
struct Shot {
    i32 time;
    std::vector<i64> values;
    std::vector<std::vector<u8>> sent;
    bool operator==(const Shot& o) const {
        return time == o.time && values == o.values && sent == o.sent;
    }
};

std::string Describe(const std::vector<Shot>& shots, size_t i) {
    if (i >= shots.size()) return "(none)";
    std::ostringstream os;
    os << "t" << shots[i].time << ":";
    for (i64 v : shots[i].values) os << " " << v;
    os << " / " << shots[i].sent.size() << " sent";
    return os.str();
}

// (g_mouseClick is left out: after a release it keeps its value until the
// next poll, which a loop that never waits makes at once and a waiting loop
// at its next call; each reader polls first in the same call.)
std::vector<i64> Values() {
    std::vector<i64> v = {g_tickStamp,
                          g_renderStamp,
                          g_pickGridStamp,
                          g_mapMouseStamp,
                          g_mapMouseBusy,
                          g_ambientStamp,
                          g_clock.stamp50,
                          g_clock.stamp100,
                          g_clock.stamp200,
                          g_map.animStamp,
                          g_receiveState.load(),
                          g_mouseLatch,
                          g_mouseHeld,
                          static_cast<i64>(g_cameraX * 16),
                          static_cast<i64>(g_cameraY * 16),
                          g_effectCount};
    for (i32 i : {1, 2, 3, static_cast<int>(kMe)}) {
        const CharInfo& c = g_characters[i];
        v.insert(v.end(), {c.tileX, c.tileY, c.frame, c.offX, c.offY, c.state, c.pending});
    }
    for (i32 i : {1, 2}) {
        const MonsterInfo& m = g_monsters[i];
        v.insert(v.end(), {m.tileX, m.tileY, m.frame, m.offX, m.offY, m.state, m.pending});
    }
    return v;
}

void Record(std::vector<Shot>* shots, i32 t) {
    Shot s{t, Values(), {}};
    for (auto& [at, bytes] : g_sent) s.sent.push_back(bytes);
    g_sent.clear();
    if (shots->empty() || s.values != shots->back().values || !s.sent.empty())
        shots->push_back(std::move(s));
}

// What happens from outside while the scene runs, by milliseconds after the
// start: the player presses and releases the left button over the map, and
// the server's messages arrive.
struct Arrival {
    i32 at;
    std::function<void()> act;
};
std::vector<Arrival> Arrivals() {
    return {
        {300, [] { plat::headless::PushMouseButton(400, 200, false, true); }},
        {650, [] { plat::headless::PushMouseMove(460, 250); }},
        {1100, [] { plat::headless::PushMouseButton(400, 200, false, false); }},
        {777, [] { Arrive(MonsterWalks(1, 44, 40)); }},
        {1501, [] { Arrive(MonsterWalks(2, 38, 42)); }},
        {1502, [] { plat::headless::PushMouseMove(100, 300); }},
        // The frame level slider: frames 24 ms apart, then 2.
        {1600, [] { plat::PostMessage(plat::MainWindow(), kSetFrameLevel, 76, 0); }},
        {2000, [] { plat::PostMessage(plat::MainWindow(), kSetFrameLevel, 99, 0); }},
    };
}

constexpr i32 kRun = 2200;

class LoopWaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net::SetSendHook(Capture);
        net::SetRecvHook(Incoming);
    }
    void TearDown() override {
        net::SetSendHook(nullptr);
        net::SetRecvHook(nullptr);
        net::ResetReceiveState();
        ResetRecordTables();
        ResetSpriteSets();
        g_windowActive = 0;
        g_playPhase = 1;
    }

    // The world as the frame driver finds it after the world entry: the own
    // character, two others walking and attacking, two monsters, sprite sets
    // whose animations have frames. On the thread that owns the queue.
    static void Scene() {
        plat::Message m;
        while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
        plat::SetVirtualClock(4000000);  // both runs from the same time
        ResetFrameStamps();
        g_clock = CClock();
        g_clock.Update();
        g_map.animStamp = 0;
        SeedRandom(5);
        net::ResetReceiveState();
        g_incoming.clear();
        g_sent.clear();
        g_playPhase = 1;
        g_inWorld = 1;
        g_windowActive = 1;
        g_panelLayout = 0;
        g_mainMenuOpen = 0;
        g_frameLevel = 50;
        g_dragging = 0;
        g_clickConsumed = 0;
        g_mouseLatch = g_mouseHeld = g_mouseClick = 0;
        g_noticePresent = 0;
        ResetRecordTables();
        ResetSpriteSets();
        ClearPlayerBlock();
        for (i32 set : {1, 2, 513}) {
            while (g_spriteSets[set].animationCount < 51) g_spriteSets[set].AddAnimation(64, 8);
        }
        for (MonsterType& t : g_monsterTypes) t = MonsterType{70, 45};
        ASSERT_TRUE(g_map.Resize(100));
        g_map.ClearLayers();
        g_myCharIndex = kMe;
        g_map.ownCharIndex = kMe;
        auto character = [](i32 i, i32 x, i32 y) -> CharInfo& {
            CharInfo& c = g_characters[i];
            c.active = c.present = 1;
            c.spriteSet = 1;
            c.tileX = c.cmdX = static_cast<u16>(x);
            c.tileY = c.cmdY = static_cast<u16>(y);
            c.state = 255;
            return c;
        };
        character(kMe, 40, 40);
        CharInfo& walker = character(1, 42, 38);
        walker.cmdTargetX = 43, walker.cmdTargetY = 38, walker.destX = 48, walker.destY = 38;
        walker.pending = static_cast<u8>(CharCommand::kWalk);
        CharInfo& fighter = character(2, 38, 41);
        fighter.attackInterval = 35;
        fighter.cmdTargetX = 39, fighter.cmdTargetY = 42;
        fighter.pending = static_cast<u8>(CharCommand::kAttack);
        character(3, 41, 43).state = 0;
        for (i32 i : {1, 2}) {
            MonsterInfo& mo = g_monsters[i];
            mo.active = 1;
            mo.type = 1;
            mo.spriteSet = 513;
            mo.tileX = static_cast<u16>(i == 1 ? 44 : 38);
            mo.tileY = static_cast<u16>(i == 1 ? 40 : 42);
            mo.state = 0;
        }
    }

    // A loop that never waits: messages first, then many calls in every
    // millisecond. On the queue's thread, which drives the clock.
    static std::vector<Shot> EveryMillisecond() {
        plat::UseVirtualClock(true);
        Scene();
        const u32 start = plat::TimeGetTime();
        std::vector<Arrival> arrivals = Arrivals();
        std::vector<Shot> shots;
        for (i32 ms = 0; ms <= kRun; ++ms) {
            plat::SetVirtualClock(start + ms);
            bool posted = false;
            for (const Arrival& a : arrivals)
                if (a.at == ms) a.act(), posted = true;
            plat::Message m;
            if (posted) {
                while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
                plat::SetVirtualClock(start + ms);  // the last empty peek moved it
            }
            for (int k = 0; k < 8; ++k) RunFrame();
            Record(&shots, ms);
        }
        return shots;
    }

    // The message loop on a thread of its own, while this thread moves the
    // clock on by a millisecond whenever the loop waits with nothing due.
    static std::vector<Shot> TheLoop(std::vector<i32>* pendingAfterArrival = nullptr) {
        std::atomic<int> phase{0};
        u32 start = 0;
        std::thread owner([&] {
            ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
            ASSERT_NE(plat::CreateMainWindow("loop", Proc), 0);
            Scene();
            start = plat::TimeGetTime();
            phase = 1;
            while (phase != 2) std::this_thread::yield();
            RunMessageLoop();
            phase = 3;
            plat::Shutdown();
        });
        while (phase != 1) std::this_thread::yield();
        plat::UseVirtualClock(true);  // this thread drives the clock now
        phase = 2;
        // The loop waits for a time still to come, and nothing has ended it.
        auto settled = [] {
            for (int i = 0; i < 200000; ++i) {
                const plat::OwnerWait w = plat::CurrentOwnerWait();
                if (w.waiting && static_cast<i32>(w.until - plat::TimeGetTime()) > 0) return true;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            return false;
        };
        std::vector<Arrival> arrivals = Arrivals();
        std::vector<Shot> shots;
        EXPECT_TRUE(settled());
        Record(&shots, 0);
        for (i32 ms = 1; ms <= kRun; ++ms) {
            plat::SetVirtualClock(start + ms);
            bool arrived = false;
            for (const Arrival& a : arrivals)
                if (a.at == ms) a.act(), arrived = true;
            if (!settled()) {
                ADD_FAILURE() << "the loop did not come to wait at " << ms;
                break;
            }
            if (arrived && pendingAfterArrival) pendingAfterArrival->push_back(g_receiveState);
            Record(&shots, ms);
        }
        plat::headless::PushClose();
        owner.join();
        plat::UseVirtualClock(false);
        EXPECT_EQ(phase.load(), 3);
        return shots;
    }
};

TEST_F(LoopWaitTest, WaitingForTheNextStampShowsWhatALoopThatNeverWaitsShows) {
    ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
    ASSERT_NE(plat::CreateMainWindow("every", Proc), 0);
    const std::vector<Shot> every = EveryMillisecond();
    plat::Shutdown();
    const std::vector<Shot> loop = TheLoop();
    ASSERT_GT(every.size(), 300u);  // a busy scene
    size_t i = 0;
    while (i < every.size() && i < loop.size() && every[i] == loop[i]) ++i;
    EXPECT_EQ(i, every.size()) << "first difference:\nnever waits " << Describe(every, i)
                               << "\nwaits       " << Describe(loop, i);
    EXPECT_EQ(every.size(), loop.size());
    // The held button walked again and again; the server's messages moved
    // the monsters.
    size_t sent = 0;
    for (const Shot& s : every) sent += s.sent.size();
    EXPECT_GE(sent, 2u);
}

// A message that the receive thread hands over while the loop waits is
// applied before the clock has moved on: within the millisecond it came in.
TEST_F(LoopWaitTest, AServerMessageArrivingWhileTheLoopWaitsIsAppliedAtOnce) {
    std::vector<i32> pending;
    const std::vector<Shot> loop = TheLoop(&pending);
    ASSERT_FALSE(pending.empty());
    for (i32 state : pending) EXPECT_EQ(state, 0);
    // The walks were taken at their arrival: the monsters left their rest.
    const size_t monsterState = 16 + 4 * 7 + 5;  // monster 1's state; monster 2's 7 on
    for (const auto& [at, index] : {std::pair<i32, size_t>{777, monsterState},
                                    std::pair<i32, size_t>{1501, monsterState + 7}}) {
        const Shot* then = nullptr;
        for (const Shot& s : loop)
            if (s.time == at) then = &s;
        ASSERT_NE(then, nullptr) << at;
        EXPECT_NE(then->values[index], 0) << at << ": still at rest";
    }
}

}  // namespace
