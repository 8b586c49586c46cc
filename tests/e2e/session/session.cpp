/*
 * Writes timed input scripts, runs the program on them as a headless child process beside its
 * servers, and measures the pictures it takes. The script calls append "at <time> <event>" lines
 * and push the script's clock forward, so the order of calls is the order of events. A test builds
 * the servers, hands their folder and a script to Start, then calls Finish before reading the
 * status, the stderr text or the screenshots. The picture helpers share one mapping from map cells
 * to screen pixels with the clicks, so a box and a click on the same cell agree.
 */
#include "tests/e2e/session/session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "display/sprite.h"
#include "platform/clock.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"
#include "world/map_files.h"

extern char** environ;

namespace session {

namespace {

// Leaves the clock alone: each caller adds its own delay afterwards, and two events written
// without one share a time.
void Event(std::string* text, int t, const std::string& what) {
    *text += "at " + std::to_string(t) + " " + what + "\n";
}

std::string Hex(int vk) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", vk);
    return b;
}

}  // namespace

void Script::KeyDown(int vk) {
    Event(&text_, t_, "key " + Hex(vk) + " down");
    t_ += 20;
}

void Script::KeyUp(int vk) {
    Event(&text_, t_, "key " + Hex(vk) + " up");
    t_ += 30;
}

void Script::Key(int vk) {
    KeyDown(vk);
    KeyUp(vk);
}

// Letters are sent as their capital's code, 'a' (97) as 65, and digits as themselves. No Shift is
// pressed, so 'a' and 'A' give the same key. Each character takes 50 ms.
void Script::Type(const std::string& keys) {
    for (char c : keys) Key(c >= 'a' && c <= 'z' ? c - 32 : c == ' ' ? kSpace : c);
}

void Script::Click(int x, int y, bool right) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    const std::string button = right ? "right " : "left ";
    // The pointer rests there first, so the press finds it where it is.
    Event(&text_, t_, "move " + at);
    t_ += 50;
    Event(&text_, t_, "press " + button + at);
    t_ += 30;
    Event(&text_, t_, "release " + button + at);
    t_ += 40;
}

// The second press comes 80 ms after the first, closer together than two Click calls, which would
// put 120 ms between them.
void Script::DoubleClick(int x, int y) {
    for (int i = 0; i < 2; ++i) {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        Event(&text_, t_, "move " + at);
        t_ += 20;
        Event(&text_, t_, "press left " + at);
        t_ += 20;
        Event(&text_, t_, "release left " + at);
        t_ += 40;
    }
}

void Script::Drag(int x1, int y1, int x2, int y2) {
    Event(&text_, t_, "move " + std::to_string(x1) + " " + std::to_string(y1));
    t_ += 50;
    Event(&text_, t_, "press left " + std::to_string(x1) + " " + std::to_string(y1));
    t_ += 60;
    // Multiplying before dividing makes the fifth step land exactly on the end point: from 10 to
    // 22 the stops are 12, 14, 17, 19 and 22.
    for (int k = 1; k <= 5; ++k) {
        Event(&text_, t_,
              "move " + std::to_string(x1 + (x2 - x1) * k / 5) + " " +
                  std::to_string(y1 + (y2 - y1) * k / 5));
        t_ += 30;
    }
    Event(&text_, t_, "release left " + std::to_string(x2) + " " + std::to_string(y2));
    t_ += 60;
}

// The own cell gives (320, 208). Seen from (30, 32), cell (33, 33) has dx 3 and dy 1, so it lies
// at (448, 176).
void CellPoint(int ownX, int ownY, int x, int y, int* sx, int* sy) {
    // The camera keeps the own character's cell at (288, 208), its left
    // corner; a cell's middle lies 32 pixels right of its left corner.
    const int dx = x - ownX, dy = y - ownY;
    *sx = 320 + 32 * (dx + dy);
    *sy = 208 + 16 * (dy - dx);
}

// The click lands `up` pixels above the cell's middle. The own position must be the one held when
// the click happens, as the camera follows the character.
void Script::ClickCell(int ownX, int ownY, int x, int y, int up) {
    int sx, sy;
    CellPoint(ownX, ownY, x, y, &sx, &sy);
    Click(sx, sy - up);
}

void Script::Shot(const std::string& path) {
    Event(&text_, t_, "shot " + path);
}

// Writes the text as it stands and takes no script time; a following step that needs a delay must
// ask for it.
void Script::Line(const std::string& what) {
    Event(&text_, t_, what);
}

void SignIn(Script& s, const std::string& account) {
    s.At(3000);
    s.Key(kEnter);
    s.Type(account);
    s.Key(kTab);
    s.Type(account);
    s.Key(kEnter);
    s.Wait(4000);
}

void IntoTheWorld(Script& s, const std::string& account) {
    SignIn(s, account);
    s.DoubleClick(120, 150);
    s.Wait(8000);
    s.Click(350, 360);
}

Servers::Servers(const std::vector<std::string>& gameSwitches, const std::string& gameAccounts) {
    folder_ = testsupport::CopyDatakit();
    updates_ = std::make_unique<testsupport::UpdateServer>();
    EXPECT_TRUE(updates_->WriteIni(folder_));
    login_ = std::make_unique<testsupport::LoginServer>(testsupport::kSampleLoginAccounts);
    EXPECT_TRUE(login_->WriteIni(folder_));
    std::vector<std::string> switches = {"--port",       "5001",         "--world", "7",
                                         "--world-calm", "--world-tick", "1"};
    // The caller's switches go after the fixed ones.
    switches.insert(switches.end(), gameSwitches.begin(), gameSwitches.end());
    game_ = std::make_unique<nettest::GameServer>(
        switches, "", gameAccounts.empty() ? nettest::kSampleAccounts : gameAccounts);
    // The port is fixed, so two Servers cannot be alive at once.
    EXPECT_EQ(game_->Port(), 5001) << "the game port is taken";
}

void Servers::StopGame() {
    game_.reset();
}

std::string Program::Log() const {
    std::vector<u8> b = testsupport::ReadBytes(folder + "/headless.log");
    return std::string(b.begin(), b.end());
}

// The script and stderr files carry `name`, but the log and the registry file do not: programs
// running at the same time need separate folders.
Program Start(const std::string& folder, const std::string& name, const Script& script) {
    Program run;
    run.folder = folder;
    const std::string path = folder + "/input-" + name + ".txt";
    testsupport::WriteBytes(path, script.Text());
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        const size_t eq = s.find('=');
        // Settings of the test's own environment under this prefix are dropped, so that only the
        // four set below reach the program.
        if (eq == std::string::npos || s.rfind("VELMORA_", 0) == 0) continue;
        vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    vars["VELMORA_BACKEND"] = "headless";
    vars["VELMORA_REGISTRY"] = folder + "/velmora.reg";
    vars["VELMORA_INPUT_SCRIPT"] = path;
    vars["VELMORA_HEADLESS_LOG"] = folder + "/headless.log";
    std::vector<std::string> env;
    for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers reach into the strings of `env`, which must not grow or change from here until
    // execve.
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = VELMORA_VELMORA_EXE;
    char* argv[] = {exe.data(), nullptr};
    const std::string errPath = folder + "/stderr-" + name + ".txt";
    // Holds the file's path until Finish replaces it with the file's text.
    run.err = errPath;
    run.pid = fork();
    if (run.pid == 0) {
        // The child is killed if its parent dies first, so an aborted test leaves no program
        // running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
        if (err && chdir(folder.c_str()) == 0) execve(exe.c_str(), argv, envp.data());
        // Reached only when the setup or execve failed. _exit keeps the child from running the
        // test process's exit handlers.
        _exit(127);
    }
    return run;
}

// Call it once per program, since it turns `err` from a path into text. Death by a signal gives
// 128 plus its number, so 11 reads as 139. A program still running after the wait is killed and
// keeps status -1, which matches no expected exit status.
void Finish(Program* run, int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
        int st = 0;
        if (waitpid(run->pid, &st, WNOHANG) == run->pid) {
            run->status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        plat::Sleep(20);
    }
    if (run->status == -1) {
        kill(run->pid, SIGKILL);
        waitpid(run->pid, nullptr, 0);
    }
    std::vector<u8> b = testsupport::ReadBytes(run->err);
    run->err.assign(b.begin(), b.end());
}

Box CharacterBox(int ownX, int ownY, int x, int y) {
    int sx, sy;
    CellPoint(ownX, ownY, x, y, &sx, &sy);
    return {sx - 20, sy - 70, sx + 20, sy + 8};
}

Box MonsterBox(int ownX, int ownY, int x, int y) {
    int sx, sy;
    CellPoint(ownX, ownY, x, y, &sx, &sy);
    return {sx - 26, sy - 40, sx + 26, sy + 12};
}

// Packs the pixel as 0xRRGGBB, so pure white is 0xFFFFFF. The point must lie inside the image.
unsigned Pixel(const plat::Rgb8Image& image, int x, int y) {
    const u8* p = &image.rgb[(size_t(y) * image.width + x) * 3];
    return unsigned(p[0]) << 16 | p[1] << 8 | p[2];
}

// Areas that vary between runs are painted magenta before comparing, so their content cannot
// matter; the golden picture needs the same areas painted. An unreadable shot ends only this
// function, not the calling test.
void ExpectGolden(const std::string& name, const std::string& shot, const std::vector<Box>& skip) {
    plat::Rgb8Image drawn;
    ASSERT_TRUE(plat::ReadPng(shot, &drawn)) << shot;
    for (const Box& b : skip)
        for (int y = std::max(0, b.y0); y <= std::min(drawn.height - 1, b.y1); ++y)
            for (int x = std::max(0, b.x0); x <= std::min(drawn.width - 1, b.x1); ++x) {
                u8* p = &drawn.rgb[(size_t(y) * drawn.width + x) * 3];
                p[0] = 255, p[1] = 0, p[2] = 255;
            }
    testsupport::ExpectGoldenPicture(drawn, "e2e", name);
}

std::set<u16> SolidColours(const std::string& folder, const std::string& name) {
    const std::vector<u8> bytes = testsupport::ReadBytes(folder + "/obj/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    auto set = std::make_unique<CSpriteSet>();
    LoadSpriteSetBytes(*set, bytes.data(), bytes.size(), false);
    std::set<u16> colours;
    for (int a = 0; a < set->animationCount; ++a) {
        const CAnimation* anim = set->animations[a];
        if (!anim || anim->drawMode <= 4) continue;
        for (int f = 0; f < anim->frameCount; ++f) {
            // The stream: a key token and a count for a transparent run, a
            // count and that many pixels for an opaque one.
            const CSprite& frame = anim->frames[f];
            const i32 tokens = anim->frameTokens[f];
            for (i32 i = 0; frame.pixels && i < tokens;) {
                const u16 t = frame.pixels[i];
                if (t == anim->key) {
                    i += 2;
                    continue;
                }
                // For key, 2, 3, a, b, c the index goes 0, 2, 6 and a, b, c are collected. A
                // zero-length opaque run adds nothing and moves on by one token.
                for (i32 k = 1; k <= t && i + k < tokens; ++k) colours.insert(frame.pixels[i + k]);
                i += t + 1;
            }
        }
    }
    set->Reset();  // a sprite set frees its animations only when reset
    return colours;
}

// Counts the pixels in `box` that can only come from the wanted sprite: their colour is in `own`
// and appears nowhere in the view outside the actor boxes. `actors` must cover `box` too, or the
// sprite's own pixels would rule out their colours.
int OwnPixels(const plat::Rgb8Image& shot, const Box& box, const std::set<u16>& own,
              const std::vector<Box>& actors) {
    auto colour = [&](int x, int y) {
        const u8* p = &shot.rgb[(size_t(y) * shot.width + x) * 3];
        // Reduces to 5, 6 and 5 bits to match the sprite's 16-bit colours: (255, 128, 8) becomes
        // 0xFC01.
        return u16((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
    };
    auto inside = [](const Box& b, int x, int y) {
        return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
    };
    constexpr int kViewBottom = 395;  // the status bar below
    std::set<u16> elsewhere;
    for (int y = 0; y < kViewBottom; ++y)
        for (int x = 0; x < shot.width; ++x) {
            bool inActor = false;
            for (const Box& b : actors) inActor |= inside(b, x, y);
            if (!inActor) elsewhere.insert(colour(x, y));
        }
    int count = 0;
    for (int y = std::max(0, box.y0); y <= std::min(kViewBottom - 1, box.y1); ++y)
        for (int x = std::max(0, box.x0); x <= std::min(shot.width - 1, box.x1); ++x) {
            const u16 c = colour(x, y);
            count += own.count(c) && !elsewhere.count(c);
        }
    return count;
}

}  // namespace session
