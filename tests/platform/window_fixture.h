// A headless main window whose procedure records what it is given.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"

namespace wintest {

struct Seen {
    plat::WindowId window;
    u32 message;
    plat::WParam wParam;
    plat::LParam lParam;
    std::thread::id thread;
};

inline std::vector<Seen>& Calls() {
    static std::vector<Seen> calls;
    return calls;
}

// What the procedure does beyond recording; by default DefWindowProc.
inline std::function<plat::LResult(plat::WindowId, u32, plat::WParam, plat::LParam)>& Handler() {
    static std::function<plat::LResult(plat::WindowId, u32, plat::WParam, plat::LParam)> h;
    return h;
}

inline plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    Calls().push_back({w, m, wp, lp, std::this_thread::get_id()});
    if (Handler()) return Handler()(w, m, wp, lp);
    return plat::DefWindowProc(w, m, wp, lp);
}

// Dispatches everything queued; returns the messages taken.
inline std::vector<plat::Message> Drain() {
    std::vector<plat::Message> out;
    plat::Message m;
    while (plat::PeekMessage(&m, true)) {
        out.push_back(m);
        if (m.message != plat::kMsgQuit) plat::DispatchMessage(m);
    }
    return out;
}

class HeadlessWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Calls().clear();
        Handler() = nullptr;
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        window = plat::CreateMainWindow("test", Proc);
        ASSERT_NE(window, 0);
    }
    void TearDown() override {
        plat::Shutdown();
        Handler() = nullptr;
    }
    // Opens the display and takes the size message it posts.
    void OpenDisplay() {
        ASSERT_TRUE(plat::DisplayOpen(window));
        Drain();
        Calls().clear();
    }
    plat::WindowId window = 0;
};

}  // namespace wintest
