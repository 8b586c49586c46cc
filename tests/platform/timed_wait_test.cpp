// The queue owner's wait with a time-out (WaitMessageUntil): what ends it, on
// the real clock, on the virtual clock driven by the owner or by another
// thread, and on the headless back end with and without a script.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/window_fixture.h"
#include "tests/support/support.h"

using namespace plat;
using wintest::HeadlessWindow;

namespace {

double RealMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The headless window with a script loaded from `text`.
class TimedWait : public HeadlessWindow {
  protected:
    void Load(const std::string& text) {
        const std::string path = testsupport::TempDir() + "/input.txt";
        testsupport::WriteBytes(path, text);
        ASSERT_TRUE(headless::LoadInputScript(path));
    }
};

// On the virtual clock the owner, which drives it, moves it on to the time;
// whatever ends the wait sooner leaves the clock where it was.
TEST_F(TimedWait, TheTimeAMessageOrAWakeUpEndsItWhicheverComesFirst) {
    struct Case {
        const char* what;
        void (*before)(WindowId);
        bool ended;      // true: by a message or a wake-up
        u32 clockMoved;  // ms the clock moved during the wait
    } cases[] = {
        {"nothing", [](WindowId) {}, false, 40},
        {"a message", [](WindowId w) { PostMessage(w, kMsgUser, 0, 0); }, true, 0},
        {"a wake-up", [](WindowId) { PostWakeUp(); }, true, 0},
        {"a quit", [](WindowId) { PostQuitMessage(0); }, true, 0},
    };
    for (const Case& c : cases) {
        wintest::Drain();
        c.before(window);
        const u32 start = TimeGetTime();
        EXPECT_EQ(WaitMessageUntil(start + 40), c.ended) << c.what;
        EXPECT_EQ(TimeGetTime() - start, c.clockMoved) << c.what;
        Message m;
        if (c.ended && std::string(c.what) != "a wake-up") {
            EXPECT_TRUE(PeekMessage(&m, false)) << c.what << ": the message stays queued";
        }
    }
}

TEST_F(TimedWait, AWakeUpEndsOneWaitAndATimeThatHasComeEndsItAtOnce) {
    PostWakeUp();
    PostWakeUp();  // not counted: one wake-up waits at a time
    const u32 start = TimeGetTime();
    EXPECT_TRUE(WaitMessageUntil(start + 10));
    EXPECT_FALSE(WaitMessageUntil(start + 10));
    EXPECT_EQ(TimeGetTime(), start + 10);
    EXPECT_FALSE(WaitMessageUntil(start + 10));  // the time has come
    EXPECT_FALSE(WaitMessageUntil(start));       // and gone
    EXPECT_EQ(TimeGetTime(), start + 10);
    // Only the owner waits.
    std::thread other([&] { EXPECT_FALSE(WaitMessageUntil(start + 1000)); });
    other.join();
    EXPECT_EQ(TimeGetTime(), start + 10);
}

// A busy loop's empty peeks let the headless clock move, a millisecond each;
// a peek right after a wait does not, so a loop that waits keeps its times.
TEST_F(TimedWait, APeekAfterAWaitLeavesTheClockAlone) {
    Message m;
    const u32 start = TimeGetTime();
    EXPECT_FALSE(PeekMessage(&m, false));
    EXPECT_FALSE(PeekMessage(&m, false));
    EXPECT_EQ(TimeGetTime(), start + 2);
    EXPECT_FALSE(WaitMessageUntil(start + 10));
    EXPECT_FALSE(PeekMessage(&m, false));
    EXPECT_EQ(TimeGetTime(), start + 10);
    EXPECT_FALSE(PeekMessage(&m, false));
    EXPECT_EQ(TimeGetTime(), start + 11);
}

// With a script the clock goes to its next event or to the time, whichever
// comes first; the event's message ends the wait.
TEST_F(TimedWait, AScriptedEventBeforeTheTimeEndsTheWaitAtItsTime) {
    Load("at 30 key A down\nat 100 key A up\n");
    const u32 start = TimeGetTime();
    EXPECT_FALSE(WaitMessageUntil(start + 20));
    EXPECT_EQ(TimeGetTime(), start + 20);
    EXPECT_TRUE(WaitMessageUntil(start + 60));
    EXPECT_EQ(TimeGetTime(), start + 30);
    Message m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, kMsgKeyDown);
    EXPECT_FALSE(WaitMessageUntil(start + 60));
    EXPECT_EQ(TimeGetTime(), start + 60);
    EXPECT_TRUE(WaitMessageUntil(start + 100));  // an event exactly at the time
    EXPECT_EQ(TimeGetTime(), start + 100);
    EXPECT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, kMsgKeyUp);
}

// On the real clock the wait ends at the time, never before it (the clock
// reads the time or later), or as soon as another thread posts.
TEST_F(TimedWait, OnTheRealClockItEndsAtTheTimeOrAtAPostFromAnotherThread) {
    UseVirtualClock(false);
    const u32 start = TimeGetTime();
    EXPECT_FALSE(WaitMessageUntil(start + 30));
    EXPECT_GE(TimeGetTime(), start + 30);
    struct Case {
        const char* what;
        void (*post)(WindowId);
    } cases[] = {
        {"a wake-up", [](WindowId) { PostWakeUp(); }},
        {"a message", [](WindowId w) { PostMessage(w, kMsgUser, 0, 0); }},
    };
    for (const Case& c : cases) {
        wintest::Drain();
        std::thread t([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.post(window);
        });
        const double t0 = RealMs();
        // Generous: only a lost post would wait the minute.
        EXPECT_TRUE(WaitMessageUntil(TimeGetTime() + 60000)) << c.what;
        EXPECT_LT(RealMs() - t0, 30000.0) << c.what;
        t.join();
    }
}

// A thread other than the clock's driver waits until the driver has moved
// the clock to the time, however long that takes in real time; a wake-up
// from the driver ends it with the clock where it stands.
TEST_F(TimedWait, AnOwnerThatDoesNotDriveTheClockWaitsForTheDriver) {
    Shutdown();
    std::atomic<int> step{0};
    std::atomic<bool> firstEnded{true}, secondEnded{false};
    std::atomic<u32> at{0};
    std::thread owner([&] {
        ASSERT_TRUE(InitWith(Backend::Headless));
        ASSERT_NE(CreateMainWindow("t", wintest::Proc), 0);
        const u32 base = TimeGetTime();
        at = base;
        step = 1;
        while (step != 2) std::this_thread::yield();
        firstEnded = WaitMessageUntil(base + 50);
        at = TimeGetTime();
        step = 3;
        secondEnded = WaitMessageUntil(base + 500);
        at = TimeGetTime();
        step = 4;
        while (step != 5) std::this_thread::yield();
        Shutdown();
    });
    while (step != 1) std::this_thread::yield();
    UseVirtualClock(true);  // this thread drives the clock from now on
    const u32 base = at;
    step = 2;
    auto waitingFor = [](u32 until) {
        for (int i = 0; i < 20000; ++i) {
            const OwnerWait w = CurrentOwnerWait();
            if (w.waiting && w.until == until) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    };
    ASSERT_TRUE(waitingFor(base + 50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: no end
    EXPECT_EQ(step.load(), 2);
    SetVirtualClock(base + 49);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(step.load(), 2);
    SetVirtualClock(base + 50);
    while (step != 3) std::this_thread::yield();
    EXPECT_FALSE(firstEnded.load());
    EXPECT_EQ(at.load(), base + 50);
    ASSERT_TRUE(waitingFor(base + 500));
    PostWakeUp();
    while (step != 4) std::this_thread::yield();
    EXPECT_TRUE(secondEnded.load());
    EXPECT_EQ(at.load(), base + 50);
    step = 5;
    owner.join();
    UseVirtualClock(false);
}

// The program's own start (Init, from the environment) of the headless back
// end; the environment as it was afterwards.
class TimedWaitPaced : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"VELMORA_BACKEND", "VELMORA_INPUT_SCRIPT"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? v : "", v != nullptr});
        }
        setenv("VELMORA_BACKEND", "headless", 1);
        unsetenv("VELMORA_INPUT_SCRIPT");
    }
    void TearDown() override {
        Shutdown();
        for (const Saved& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};

// The program's own headless run paces its virtual clock with the real one
// once its script is over: waits and sleeps then take real time, and the
// clock moves by as much.
TEST_F(TimedWaitPaced, AProgramRunWithoutAScriptWaitsInRealTime) {
    ASSERT_TRUE(Init());
    ASSERT_NE(CreateMainWindow("t", wintest::Proc), 0);
    struct Case {
        const char* what;
        bool (*wait)(u32 until);
    } cases[] = {
        {"a timed wait", [](u32 until) { return WaitMessageUntil(until); }},
        {"a sleep",
         [](u32 until) {
             Sleep(until - TimeGetTime());
             return false;
         }},
    };
    for (const Case& c : cases) {
        const u32 start = TimeGetTime();
        const double t0 = RealMs();
        EXPECT_FALSE(c.wait(start + 60)) << c.what;
        EXPECT_GE(RealMs() - t0, 59.0) << c.what;
        EXPECT_EQ(TimeGetTime(), start + 60) << c.what;
    }
    // A wake-up ends a paced wait early; the clock has moved by about as
    // long as it waited, not to the time.
    std::thread t([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        PostWakeUp();
    });
    const u32 start = TimeGetTime();
    EXPECT_TRUE(WaitMessageUntil(start + 60000));
    t.join();
    EXPECT_GE(TimeGetTime() - start, 39u);
    EXPECT_LT(TimeGetTime() - start, 30000u);
}

TEST_F(TimedWaitPaced, AScriptedProgramRunKeepsTheVirtualClockUntilTheScriptIsOver) {
    const std::string path = testsupport::TempDir() + "/input.txt";
    testsupport::WriteBytes(path, "at 5000 key A down\n");
    setenv("VELMORA_INPUT_SCRIPT", path.c_str(), 1);
    ASSERT_TRUE(Init());
    ASSERT_NE(CreateMainWindow("t", wintest::Proc), 0);
    const u32 start = TimeGetTime();
    const double t0 = RealMs();
    EXPECT_TRUE(WaitMessageUntil(start + 60000));  // the key, at once in real time
    EXPECT_LT(RealMs() - t0, 2500.0);
    EXPECT_GE(TimeGetTime() - start, 5000u);
    const u32 over = TimeGetTime();
    const double t1 = RealMs();
    Sleep(60);
    EXPECT_GE(RealMs() - t1, 59.0);
    EXPECT_EQ(TimeGetTime(), over + 60);
}

// A test's own start (InitWith) keeps the clock purely virtual.
TEST_F(TimedWaitPaced, ATestsStartKeepsTheClockVirtual) {
    ASSERT_TRUE(InitWith(Backend::Headless));
    ASSERT_NE(CreateMainWindow("t", wintest::Proc), 0);
    const u32 start = TimeGetTime();
    const double t0 = RealMs();
    EXPECT_FALSE(WaitMessageUntil(start + 600000));
    Sleep(600000);
    EXPECT_LT(RealMs() - t0, 2500.0);
    EXPECT_EQ(TimeGetTime(), start + 1200000);
}

}  // namespace
