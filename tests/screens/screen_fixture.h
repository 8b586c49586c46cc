// What the login and character screens' tests share: a datakit folder with
// the screens' pictures loaded, the headless window and display, a window
// procedure that does for these screens what the program's does (keys into
// g_lastKey and the typed line, Tab between the login fields, the left
// button's release flag), the login and game servers, and helpers that
// read the presented frame.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tests/net/game_server.h"
#include "tests/support/login_server.h"

namespace screentest {

std::string U(const char8_t* s);

// An input script built as it goes: each step waits `gap` ms.
class Keys {
  public:
    explicit Keys(int start = 100) : t_(start) {}
    Keys& Key(int vk, int hold = 20) {
        // Written in hex: a single digit would read as that digit's key.
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", vk);
        Line(std::string("key ") + code + " down");
        t_ += hold;
        Line(std::string("key ") + code + " up");
        t_ += 30;
        return *this;
    }
    Keys& Type(const std::string& text) {
        for (char c : text) Key(c >= 'a' && c <= 'z' ? c - 32 : c);
        return *this;
    }
    Keys& Click(int x, int y, int hold = 30) {
        Line("press left " + std::to_string(x) + " " + std::to_string(y));
        t_ += hold;
        Line("release left " + std::to_string(x) + " " + std::to_string(y));
        t_ += 30;
        return *this;
    }
    Keys& Press(int x, int y) {
        return Raw("press left " + std::to_string(x) + " " + std::to_string(y));
    }
    Keys& Release(int x, int y) {
        return Raw("release left " + std::to_string(x) + " " + std::to_string(y));
    }
    Keys& Raw(const std::string& what) {
        Line(what);
        t_ += 30;
        return *this;
    }
    Keys& Wait(int ms) {
        t_ += ms;
        return *this;
    }
    const std::string& Text() const { return s_; }

  private:
    void Line(const std::string& what) { s_ += "at " + std::to_string(t_) + " " + what + "\n"; }
    int t_;
    std::string s_;
};

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the login server with these switches (and the sample's
    // accounts unless others are given) and points Login.ini and the login
    // library at it.
    void StartLoginServer(const std::vector<std::string>& switches = {},
                          const std::string& accounts = "", int returnTimeoutMs = 3000);
    // Starts the game server and aims the game connection at it.
    void StartGameServer(const std::vector<std::string>& switches = {},
                         const std::string& accounts = "");
    // Logs into the game server with the key and marks the connection
    // alive (the lobby's start); the verdict.
    i32 GameLogin(i32 key = 1001);

    // Loads an input script (times in ms after now).
    void Script(const std::string& text);
    // The sounds played, as the headless log names them ("sound play ...").
    std::vector<std::string> Logged(const std::string& prefix) const;

    // The last presented frame, and one pixel of it.
    std::vector<u16> Frame() const;
    u16 Pixel(int x, int y) const;
    // Compares the last frame with tests/screens/golden/<name>.png
    // (VELMORA_UPDATE_GOLDEN=1 writes it) and leaves it in test-output.
    void ExpectGolden(const std::string& name) const;

    std::string kit_;
    std::string oldDir_;
    std::unique_ptr<testsupport::LoginServer> login_;
    std::unique_ptr<nettest::GameServer> game_;
};

// The frame of animation `anim` of the screen sheet (or another set) drawn
// alone at (x, y) onto a copy of `under`: what the screen should show there.
std::vector<u16> Drawn(const std::vector<u16>& under, int set, int anim, int frame, int x, int y);
// Compares a frame with tests/screens/golden/<name>.png (VELMORA_UPDATE_GOLDEN=1
// writes it) and leaves it in the test output folder.
void ExpectGoldenFrame(const std::vector<u16>& frame, const std::string& name);
// 50 % of a pixel and 50 % of a colour, as the tinted blit mixes them.
u16 Half(u16 a, u16 b);

}  // namespace screentest
