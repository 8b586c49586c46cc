// The main message loop in the world on the real clock, standing still:
// how often it turns and how much of a core it takes while nothing happens
// (beside a loop that never waits, as the loop was before), and how soon a
// key, a click and a server message handed over by the receive thread are
// taken while it waits.
//
//   build/bench/bench_loop [--benchmark_filter=...]
//
// Counters: turns_per_s (calls of the frame driver; for the waiting loop the
// waits that had to block), cpu_percent (the loop thread's processor time
// per real time); the latency benchmarks (argument 0 the waiting loop, 1 the
// loop that never waits) report the real time from the event to its
// handling as their iteration time, with its median, 99th percentile and
// worst.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "app/startup.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/tables.h"
#include "display/display_setup.h"
#include "display/sprite.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/panels.h"
#include "world/map.h"
#include "world/map_setup.h"
#include "world/view_panel.h"

namespace {

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// When the window procedure took the last key-down or button-down.
std::atomic<double> g_handledAt{0};

plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    if (m == plat::kMsgKeyDown || m == plat::kMsgLButtonDown || m == plat::kMsgLButtonUp)
        g_handledAt.store(Seconds(CLOCK_MONOTONIC));
    if (m == plat::kMsgDestroy) plat::PostQuitMessage(0);
    return plat::DefWindowProc(w, m, wp, lp);
}

// The bytes the receive side's next read gives.
std::vector<u8> g_incoming;
int Incoming(u8* data, int length) {
    if (g_incoming.empty()) return -2;
    const int n = std::min<int>(length, static_cast<int>(g_incoming.size()));
    std::memcpy(data, g_incoming.data(), n);
    g_incoming.erase(g_incoming.begin(), g_incoming.begin() + n);
    return n;
}

// The headless back end on the real clock with a display, and the own
// character standing on a small map, three NPCs idling near it, at the
// default frame level.
void Stand() {
    plat::InitWith(plat::Backend::Headless);
    plat::UseVirtualClock(false);
    plat::WindowId w = 0;
    CreateMainWindow(Proc, &w);
    InitDisplay(w);
    LockSurfaces();
    SetupMapViewport();
    ResetRecordTables();
    ClearPlayerBlock();
    ResetFrameStamps();
    g_clock = CClock();
    for (i32 set : {1, 257}) {
        while (g_spriteSets[set].animationCount < 51) g_spriteSets[set].AddAnimation(64, 8);
    }
    g_map.Resize(64);
    g_map.ClearLayers();
    g_myCharIndex = 7;
    g_map.ownCharIndex = 7;
    CharInfo& me = g_characters[7];
    me.active = me.present = 1;
    me.spriteSet = 1;
    me.tileX = me.tileY = 30;
    for (i32 i = 1; i <= 3; ++i) {
        NpcInfo& n = g_npcs[i];
        n.active = 1;
        n.spriteSet = 257;
        n.tileX = static_cast<u16>(28 + i);
        n.tileY = 33;
    }
    g_frameLevel = 50;
    g_playPhase = 1;
    g_inWorld = 1;
    g_windowActive = 1;
    net::ResetReceiveState();
    net::SetRecvHook(Incoming);
}

void Leave() {
    net::SetRecvHook(nullptr);
    net::ResetReceiveState();
    g_windowActive = 0;
    for (NpcInfo& n : g_npcs) n.Reset();
    ResetRecordTables();
    ResetSpriteSets();
    plat::Shutdown();
}

// The loop on the benchmark's thread for one second per iteration.
void BM_WaitingLoopStandingStill(benchmark::State& state) {
    Stand();
    double turns = 0, cpu = 0, real = 0;
    for (auto _ : state) {
        std::thread stop([] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            plat::PostQuitMessage(0);
        });
        const u64 waits = plat::CurrentOwnerWait().count;
        const double c0 = Seconds(CLOCK_THREAD_CPUTIME_ID), r0 = Seconds(CLOCK_MONOTONIC);
        RunMessageLoop();
        cpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
        real += Seconds(CLOCK_MONOTONIC) - r0;
        turns += static_cast<double>(plat::CurrentOwnerWait().count - waits);
        stop.join();
    }
    state.counters["turns_per_s"] = turns / real;
    state.counters["cpu_percent"] = 100.0 * cpu / real;
    Leave();
}
BENCHMARK(BM_WaitingLoopStandingStill)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: the loop as it was, calling the frame driver whenever no
// message waits.
void BM_LoopThatNeverWaitsStandingStill(benchmark::State& state) {
    Stand();
    double turns = 0, cpu = 0, real = 0;
    for (auto _ : state) {
        const double c0 = Seconds(CLOCK_THREAD_CPUTIME_ID), r0 = Seconds(CLOCK_MONOTONIC);
        while (Seconds(CLOCK_MONOTONIC) - r0 < 1.0) {
            plat::Message m;
            if (plat::PeekMessage(&m, false)) {
                plat::GetMessage(&m);
                plat::DispatchMessage(m);
            } else {
                RunFrame();
                turns += 1;
            }
        }
        cpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
        real += Seconds(CLOCK_MONOTONIC) - r0;
    }
    state.counters["turns_per_s"] = turns / real;
    state.counters["cpu_percent"] = 100.0 * cpu / real;
    Leave();
}
BENCHMARK(BM_LoopThatNeverWaitsStandingStill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The loop as it was: the frame driver whenever no message waits, until
// the quit message.
void LoopThatNeverWaits() {
    for (;;) {
        plat::Message m;
        if (plat::PeekMessage(&m, false)) {
            if (plat::GetMessage(&m) == 0) return;
            plat::DispatchMessage(m);
        } else {
            RunFrame();
        }
    }
}

// The loop (the program's, or the one that never waits: range(0) 1) on a
// thread of its own; each iteration brings one event at a random moment and
// times it until it was handled.
template <typename Bring, typename Handled>
void Latency(benchmark::State& state, Bring bring, Handled handled) {
    const bool neverWaits = state.range(0) == 1;
    // The queue belongs to the thread that made the window.
    std::atomic<bool> ready{false};
    std::thread owner([&] {
        Stand();
        ready = true;
        if (neverWaits)
            LoopThatNeverWaits();
        else
            RunMessageLoop();
    });
    while (!ready) std::this_thread::yield();
    std::mt19937 random(7);
    std::vector<double> took;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
        const double t0 = Seconds(CLOCK_MONOTONIC);
        bring();
        double t1 = 0;
        while (!handled(&t1)) std::this_thread::yield();
        took.push_back(t1 - t0);
        state.SetIterationTime(t1 - t0);
    }
    std::sort(took.begin(), took.end());
    if (!took.empty()) {
        state.counters["median_us"] = took[took.size() / 2] * 1e6;
        state.counters["p99_us"] = took[took.size() * 99 / 100] * 1e6;
        state.counters["worst_us"] = took.back() * 1e6;
    }
    state.SetLabel(neverWaits ? "the loop that never waits" : "the waiting loop");
    plat::PostQuitMessage(0);
    owner.join();
    Leave();
}

bool TakenByTheWindow(double* at) {
    const double t = g_handledAt.exchange(0);
    if (t == 0) return false;
    *at = t;
    return true;
}

void BM_KeyWhileTheLoopWaits(benchmark::State& state) {
    Latency(
        state,
        [] {
            g_handledAt = 0;
            plat::headless::PushKey('A', true);
        },
        TakenByTheWindow);
}
BENCHMARK(BM_KeyWhileTheLoopWaits)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

void BM_ClickWhileTheLoopWaits(benchmark::State& state) {
    static bool down = false;
    Latency(
        state,
        [] {
            g_handledAt = 0;
            down = !down;
            plat::headless::PushMouseButton(320, 200, false, down);
        },
        TakenByTheWindow);
}
BENCHMARK(BM_ClickWhileTheLoopWaits)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

// A message of no records, handed over as the receive thread hands it over;
// applied once the mailbox is free again.
void BM_ServerMessageWhileTheLoopWaits(benchmark::State& state) {
    Latency(
        state,
        [] {
            g_incoming = {0xDE, 0x01, 0x02, 0x03, 0, 0, 0, 0, 0, 0};
            net::HandleReceiveEvents(plat::NetworkEvents{plat::kNetRead, 0, 0});
        },
        [](double* at) {
            if (g_receiveState.load() != 0) return false;
            *at = Seconds(CLOCK_MONOTONIC);
            return true;
        });
}
BENCHMARK(BM_ServerMessageWhileTheLoopWaits)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
