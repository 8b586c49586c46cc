// What the whole-session tests share: an input script written as a person
// plays (keys, typing, clicks on cells of the map), the update, login and
// game servers of a session, the built program run on the headless back
// end in a copy of the sample folder, and golden pictures with the regions
// that the server's timing animates left out.
#pragma once
#include <sys/types.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/image.h"
#include "tests/net/game_server.h"
#include "tests/support/login_server.h"
#include "tests/support/update_server.h"

namespace session {

// Virtual-key codes the scripts use.
constexpr int kEnter = 0x0D, kTab = 0x09, kEsc = 0x1B, kSpace = 0x20, kShift = 0x10, kCtrl = 0x11,
              kHangul = 0x15, kSlash = 0xBF;

// An input script for the headless back end, built in time order.
class Script {
  public:
    // Events from now on start at ms.
    void At(int ms) { t_ = ms; }
    // Waits of a second or more first give the servers, which answer on real
    // time, a moment for what the events before asked (see Settle): the
    // virtual clock runs far faster than real time.
    void Wait(int ms) {
        if (ms >= 1000) {
            t_ += 100;
            Settle(200);
            ms -= 100;
        }
        t_ += ms;
    }
    int Now() const { return t_; }
    void Key(int vk);
    void KeyDown(int vk);
    void KeyUp(int vk);
    // Letters and digits as their keys (letters lower case unless Shift or
    // Caps Lock; in Hangul mode the letters are the two-set jamo keys).
    void Type(const std::string& keys);
    void Click(int x, int y, bool right = false);
    void DoubleClick(int x, int y);
    // Presses at (x1, y1), moves to (x2, y2) in steps and releases there.
    void Drag(int x1, int y1, int x2, int y2);
    // The own character stands on (ownX, ownY) with the camera on it: a
    // click on the middle of cell (x, y), raised by `up` pixels.
    void ClickCell(int ownX, int ownY, int x, int y, int up = 0);
    void Shot(const std::string& path);
    void Line(const std::string& what);  // any other event ("close", "minimise")
    // Gives the servers `realMs` real milliseconds, the clock stopped, to
    // answer what was just sent.
    void Settle(int realMs) { Line("settle " + std::to_string(realMs)); }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
    int t_ = 0;
};

// From the login screen to the character selection with the account (its
// password is its name), about 7 s in.
void SignIn(Script& s, const std::string& account);
// Then into the world with the first character of the account and the
// notice window closed, about 15 s in.
void IntoTheWorld(Script& s, const std::string& account);

// The screen point of the middle of cell (x, y) with the own character on
// (ownX, ownY) and no page open.
void CellPoint(int ownX, int ownY, int x, int y, int* sx, int* sy);

// The servers of a session and the sample folder that names them: the
// update server with the sample's version, the login server with the
// sample's accounts and the game server on port 5001 with the living world
// (seed 7, calm, 1-ms ticks) and the sample's accounts (or `gameAccounts`,
// the text of another accounts file).
class Servers {
  public:
    explicit Servers(const std::vector<std::string>& gameSwitches = {},
                     const std::string& gameAccounts = "");
    const std::string& Folder() const { return folder_; }
    nettest::GameServer& Game() { return *game_; }
    // Stops the game server as if it went down.
    void StopGame();

  private:
    std::string folder_;
    std::unique_ptr<testsupport::UpdateServer> updates_;
    std::unique_ptr<testsupport::LoginServer> login_;
    std::unique_ptr<nettest::GameServer> game_;
};

// A run of the program.
struct Program {
    pid_t pid = -1;
    std::string folder, err;
    int status = -1;          // exit status, 128 + signal, -1 when it did not end in time
    std::string Log() const;  // the headless log (VELMORA_HEADLESS_LOG)
};

// Starts velmora on the headless back end in `folder` (its settings file
// folder/velmora.reg) playing `script` (written to folder/input-NAME.txt).
Program Start(const std::string& folder, const std::string& name, const Script& script);
// Waits for its end (at most seconds of real time; then it is killed).
void Finish(Program* run, int seconds = 240);

// A rectangle of the screen left out of a golden comparison (inclusive).
struct Box {
    int x0, y0, x1, y1;
};
// The box of a character standing on cell (x, y), or of a monster, with the
// own character on (ownX, ownY).
Box CharacterBox(int ownX, int ownY, int x, int y);
Box MonsterBox(int ownX, int ownY, int x, int y);

// Compares the picture at `shot` with tests/e2e/golden/NAME.png, the boxes
// left out (they are stored magenta). VELMORA_UPDATE_GOLDEN=1 writes it.
void ExpectGolden(const std::string& name, const std::string& shot, const std::vector<Box>& skip);

// The pixel (x, y) of a picture as 0xRRGGBB.
unsigned Pixel(const plat::Rgb8Image& image, int x, int y);

// The RGB565 colours of the frames an object file (obj/NAME of the folder)
// draws solid: every animation but the half-transparent ones (shadows).
std::set<u16> SolidColours(const std::string& folder, const std::string& name);
// How many pixels inside `box` have a colour of `own` that the picture shows
// nowhere outside all of `actors` in the view (above the status bar): the
// pixels an actor drew of itself, not its shadow over the ground.
int OwnPixels(const plat::Rgb8Image& shot, const Box& box, const std::set<u16>& own,
              const std::vector<Box>& actors);

}  // namespace session
