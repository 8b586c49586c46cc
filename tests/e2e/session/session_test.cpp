// Whole sessions of the built program against the update, login and game
// servers, played by input scripts on the headless back end: one person's
// session through every screen, two programs in one world, the game server
// going down, and the window closed on every screen.
//
// The game server's world is calm (nothing moves but what the requests
// move) and its steps come fast, so every walk has ended long before the
// next event; the pictures leave out only the actors, whose animation
// phases follow the moments the server's messages arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/session/session.h"
#include "tests/support/support.h"

namespace {

using namespace session;

// Where everyone stands in the calm sample world (tools/peers/game-server/world.h).
struct Cell {
    int x, y;
};
constexpr Cell kPeople[] = {
    {28, 31}, {34, 34},            // the gatekeeper and the merchant of the accounts file
    {26, 29}, {31, 20}, {33, 31},  // the three scripted players
    {30, 29}, {34, 29}, {29, 34},  // the map's NPCs
};
constexpr Cell kMonsters[] = {{33, 38}, {29, 40}, {37, 41}, {34, 43}};
constexpr Cell kBraziers[] = {{27, 27}, {36, 27}, {27, 36}, {36, 36}};

// The boxes of everyone in the view with the own character on (x, y), and
// the monsters but those listed dead. The braziers' flames are left out as
// well: their frames follow the map's animation clock, and in light mode they
// flicker by the program's random numbers, which the start's clock seeds.
std::vector<Box> Actors(int x, int y, std::vector<int> dead = {}) {
    std::vector<Box> boxes = {CharacterBox(x, y, x, y)};
    for (const Cell& c : kPeople) boxes.push_back(CharacterBox(x, y, c.x, c.y));
    for (int i = 0; i < 4; ++i)
        if (std::find(dead.begin(), dead.end(), i) == dead.end())
            boxes.push_back(MonsterBox(x, y, kMonsters[i].x, kMonsters[i].y));
    for (const Cell& c : kBraziers) {
        int sx, sy;
        CellPoint(x, y, c.x, c.y, &sx, &sy);
        boxes.push_back({sx - 14, sy - 60, sx + 14, sy + 2});
    }
    return boxes;
}

// Signs in as test/test from the login screen.
void SignIn(Script& s) {
    s.Key(kEnter);
    s.Type("test");
    s.Key(kTab);
    s.Type("test");
}

// Types a Hangul text by its two-set keys, switching the typed line's
// Hangul mode on before and off after.
void TypeHangul(Script& s, const std::string& keys) {
    s.Key(kHangul);
    s.Type(keys);
    s.Key(kHangul);
}

// The chat mode selector by Ctrl+Enter, `times` steps on.
void NextChatMode(Script& s, int times) {
    s.KeyDown(kCtrl);
    for (int i = 0; i < times; ++i) s.Key(kEnter);
    s.KeyUp(kCtrl);
}

void ChatLine(Script& s, const std::string& keys) {
    s.Key(kEnter);
    s.Type(keys);
    s.Key(kEnter);
}

TEST(Session, OnePersonPlaysThroughEveryScreen) {
    Servers servers;
    const std::string shots = servers.Folder() + "/shots/";
    testsupport::Run("mkdir -p '" + shots + "'");
    Script s;
    std::vector<std::pair<std::string, std::vector<Box>>> goldens;
    auto shot = [&](const std::string& name, std::vector<Box> skip = {}) {
        s.Shot(shots + name + ".png");
        goldens.push_back({name, skip});
    };

    // The update check finds the sample up to date; the loading screen's
    // first frame; the login screen.
    s.At(0);
    shot("loading", {{121, 380, 519, 383}});  // how far the bar is filled
    s.At(3000);
    shot("login");
    SignIn(s);
    shot("login_filled");
    s.Key(kEnter);
    s.Wait(4000);
    shot("selection");
    // A double click on the first empty slot makes a character of class 0.
    s.DoubleClick(120, 300);
    s.Wait(3000);
    s.Type("nova");
    s.Wait(500);
    shot("creation");
    s.Click(530, 388);
    s.Wait(4000);
    shot("created");
    // Into the world with it, at (30, 32); the notice window closed.
    s.DoubleClick(120, 300);
    s.Wait(8000);
    s.Click(350, 360);
    s.Wait(2000);
    shot("world", Actors(30, 32));

    // Walk three cells, run two (Space switches the run mode on and off).
    s.ClickCell(30, 32, 30, 35);
    s.Wait(12000);
    shot("walked", Actors(30, 35));
    s.Key(kSpace);
    s.ClickCell(30, 35, 31, 37);
    s.Wait(12000);
    s.Key(kSpace);
    // The slime on (33, 38): the first attack walks next to it, to (32, 37);
    // the second kills it (seed 7) and it drops a red potion.
    s.ClickCell(31, 37, 33, 38);
    s.Wait(12000);
    s.Shot(shots + "fight.png");  // the slime has struck back
    s.ClickCell(32, 37, 33, 38);
    s.Wait(1000);
    s.Shot(shots + "dying.png");
    s.Wait(4000);
    shot("killed", Actors(32, 37, {0}));
    // Its body goes after 15 s; then the potion is picked up.
    s.Wait(17000);
    s.ClickCell(32, 37, 33, 38);
    s.Wait(5000);
    // The bag and the character window; the dagger (bag slot 1) dragged
    // onto the character window is put on.
    s.Key('I');
    s.Key('C');
    s.Wait(1000);
    shot("bag");
    s.Drag(433, 251, 100, 250);
    s.Wait(3000);
    shot("equipped");
    s.Key(kEsc);
    s.Wait(1000);

    // To the merchant (NPC 1 on (30, 29)): its window, its shop, one red
    // potion chosen and bought.
    s.ClickCell(32, 37, 32, 33);
    s.Wait(12000);
    shot("square", Actors(32, 33));
    s.ClickCell(32, 33, 30, 29, 26);
    s.Wait(3000);
    s.Click(72, 332);
    s.Wait(2000);
    s.Click(150, 90);
    s.Wait(500);
    shot("shop");
    s.Click(208, 384);
    s.Wait(3000);
    s.Key(kEsc);
    s.Wait(1000);

    // A chat line; a whisper to 수다쟁이, who answers; the population by the
    // slash command 전체유저; then light mode by its hidden word.
    ChatLine(s, "hello");
    s.Wait(2000);
    NextChatMode(s, 1);
    s.Key(kEnter);
    TypeHangul(s, "tnekwoddl");
    s.Type(" hi");
    s.Key(kEnter);
    s.Wait(2000);
    NextChatMode(s, 3);
    s.Key(kEnter);
    s.Key(kSlash);
    TypeHangul(s, "wjscpdbwj");
    s.Key(kEnter);
    s.Wait(2000);
    shot("talked", Actors(32, 33));
    s.Key(kEnter);
    s.Key(kSlash);
    TypeHangul(s, "enend");
    s.KeyDown(kShift);
    s.Type("886");
    s.KeyUp(kShift);
    s.Key(kEnter);
    s.Wait(2000);
    shot("light", Actors(32, 33));

    // The main menu: frame level 40, sound 20, music 80; closing it saves.
    s.Key(kEsc);
    s.Wait(1000);
    s.Click(300, 240);
    s.Click(260, 277);
    s.Click(380, 327);
    s.Wait(1000);
    shot("menu", Actors(32, 33));
    s.Key(kEsc);
    // Out of the combat lock (30 s after the last attack), back to the
    // character selection by the menu, and into the world again.
    s.Wait(30000);
    s.Key(kEsc);
    s.Wait(500);
    s.Click(320, 86);
    s.Wait(6000);
    shot("reselect");
    s.DoubleClick(120, 300);
    s.Wait(8000);
    // After the return the clock runs a few moments behind the script's (the
    // leave record's way back), so the view's animations are left out.
    shot("again", {{0, 0, 639, 395}});
    // Quit from the menu.
    s.Key(kEsc);
    s.Wait(500);
    s.Click(320, 136);

    Program run = Start(servers.Folder(), "session", s);
    Finish(&run);
    EXPECT_EQ(run.status, 0) << run.err;

    for (const auto& [name, skip] : goldens) ExpectGolden(name, shots + name + ".png", skip);
    // The README's picture of the world (tests/e2e/screenshot.png) is this one.
    testsupport::Run("cp '" + shots + "talked.png' '" +
                     testsupport::OutputPath("session_screenshot.png") + "'");
    plat::Rgb8Image bag, equipped, talked, light, loading;
    ASSERT_TRUE(plat::ReadPng(shots + "bag.png", &bag));
    ASSERT_TRUE(plat::ReadPng(shots + "equipped.png", &equipped));
    ASSERT_TRUE(plat::ReadPng(shots + "talked.png", &talked));
    ASSERT_TRUE(plat::ReadPng(shots + "light.png", &light));
    ASSERT_TRUE(plat::ReadPng(shots + "loading.png", &loading));
    // The dagger's icon came into the weapon hand's slot (3, its box 16..59
    // x 165..208) once the server answered; the bag still shows it in slot 1.
    int changed = 0;
    for (int y = 165; y <= 208; ++y)
        for (int x = 16; x <= 59; ++x) changed += Pixel(bag, x, y) != Pixel(equipped, x, y);
    EXPECT_GT(changed, 100);
    // During the fight, while the slime dies and once it lies dead, the own
    // character and every monster in view are drawn: each box holds pixels
    // of the actor's own frames, not only its shadow over the ground.
    struct Drawn {
        const char* what;
        const char* obj;  // its sprite set's file
        int x, y;
    };
    const Drawn drawn[] = {
        {"the own character", "chungbi.obj", 32, 37}, {"the slime fought", "mon_slime.obj", 33, 38},
        {"the other slime", "mon_slime.obj", 29, 40}, {"the wolf", "mon_wolf.obj", 37, 41},
        {"the bones", "mon_bones.obj", 34, 43},
    };
    std::map<std::string, std::set<u16>> colours;
    for (const Drawn& d : drawn) colours[d.obj] = SolidColours(servers.Folder(), d.obj);
    for (const char* name : {"fight", "dying", "killed"}) {
        plat::Rgb8Image picture;
        ASSERT_TRUE(plat::ReadPng(shots + name + ".png", &picture)) << name;
        const std::vector<Box> actors = Actors(32, 37);
        for (const Drawn& d : drawn) {
            const Box box =
                d.obj[0] == 'c' ? CharacterBox(32, 37, d.x, d.y) : MonsterBox(32, 37, d.x, d.y);
            const int own = OwnPixels(picture, box, colours[d.obj], actors);
            EXPECT_GE(own, 40) << name << ": " << d.what << " is not drawn";
        }
    }
    // Light mode darkens the grass far from the braziers.
    auto brightness = [](unsigned c) { return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    EXPECT_LT(brightness(Pixel(light, 600, 330)), brightness(Pixel(talked, 600, 330)) * 3 / 4);
    // The loading bar's white frame from x 119 to 521.
    EXPECT_EQ(Pixel(loading, 119, 381), 0xFFFFFFu);
    EXPECT_EQ(Pixel(loading, 521, 381), 0xFFFFFFu);
    EXPECT_EQ(testsupport::ReadBytes(servers.Folder() + "/edit.cfg"),
              (std::vector<u8>{16, 20, 80}));

    // Every request the game server got, in order.
    EXPECT_EQ(servers.Game().RequestBytes(),
              (std::vector<std::string>{
                  "02 FE 6F 0B FE E9 03 00 00 FE",  // the game login, key 1001
                  "02 FE 6F 01 FE 00 00 00 00 FE",  // the character list
                  "02 FE 6F 02 FE 00 00 00 00 FE",  // the class figures
                  "02 FE 6F 03 FE 00 00 00 00 FE 6E 6F 76 61 00 00 00 00 00 00 00 00",
                  "02 FE 6F 01 FE 00 00 00 00 FE",  // the list again, with nova
                  "02 FE 6F 04 FE 02 00 00 00 FE",  // start with slot 2
                  "04 FE 2C 00 FE 00 00 00 00 FE",  // the entry's keep-alive answered
                  "02 FE 01 00 FE 1E 00 23 00 FE",  // walk to (30, 35)
                  "02 FE 15 00 FE 1F 00 25 00 FE",  // run to (31, 37)
                  "02 FE 02 00 FE 01 00 02 00 FE",  // attack monster 1
                  "02 FE 02 00 FE 01 00 02 00 FE",  // and again
                  "02 FE 63 00 FE 21 00 26 00 FE",  // pick up on (33, 38)
                  "02 FE 21 01 FE 00 00 00 00 FE",  // put on bag slot 1, mode 0
                  "02 FE 01 00 FE 20 00 21 00 FE",  // walk to (32, 33)
                  "02 FE 03 00 FE 01 00 01 00 FE",  // talk to NPC 1
                  "02 FE 06 01 FE 00 00 00 00 FE",  // its shop
                  "02 FE 07 01 FE 01 00 01 00 FE",  // buy one red potion from NPC 1
                  "01 05 68 65 6C 6C 6F 00 00 00",  // "hello"
                  "01 05 40 C8 07 68 69 00 00 00",  // "hi" whispered to 1992
                  "07 FE 00 00 FE 00 00 00 00 FE",  // 전체유저
                  "03 FE 00 00 FE 00 00 00 00 FE",  // leave to the selection
                  "02 FE 6F 01 FE 00 00 00 00 FE",
                  "02 FE 6F 04 FE 02 00 00 00 FE",
                  "04 FE 2C 00 FE 00 00 00 00 FE",
                  "03 FE 01 00 FE 00 00 00 00 FE",  // quit
              }));
    // The light word toggled the light locally and was not sent; the game
    // server closed on the quit.
    EXPECT_TRUE(servers.Game().WaitForLog("closed by the server (the client quits)"));
}

}  // namespace
