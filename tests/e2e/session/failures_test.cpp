// How the program ends against a game server that fails it, and when the
// player ends it: a failure ends with status 2 and one line on stderr naming
// what failed; an end the player chose with 0 and nothing said.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/session/session.h"
#include "tests/support/support.h"

namespace {

using namespace session;

void SignIn(Script& s) {
    session::SignIn(s, "test");
}

// Then a start with the first slot (the world about 15 s in).
void StartFirst(Script& s) {
    SignIn(s);
    s.DoubleClick(120, 150);
    s.Wait(8000);
}

void IntoTheWorld(Script& s) {
    session::IntoTheWorld(s, "test");
    s.Wait(1000);
}

// The sample's game accounts with one text replaced (a value of the first
// character, test's 바람검객).
std::string SampleAccountsWith(const std::string& from, const std::string& to) {
    const std::vector<u8> bytes =
        testsupport::ReadBytes(testsupport::DatakitFolder() + "/game-accounts.txt");
    std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Case {
    const char* name;
    std::vector<std::string> gameSwitches;
    std::string accounts;  // the game server's accounts file; empty: the sample's
    std::function<void(Script&)> script;
    int status;
    std::vector<std::string> said;  // parts of the one line on stderr; none for status 0
    std::string serverSaw = "";     // a line the game server logged on the way, or ""
};

// A failure case's script ends with a close long after the failure, so a
// program that does not end by itself ends as a chosen close, with status 0.
// A chosen end's script has no close: the program must end by the player's
// last step, or it is killed when the wait is over.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Servers servers(c.gameSwitches, c.accounts);
        Script s;
        c.script(s);
        if (c.status != 0) {
            s.Wait(120000);
            s.Line("close");
        }
        Program run = Start(servers.Folder(), "end", s);
        Finish(&run, c.status != 0 ? 200 : 60);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        if (!c.serverSaw.empty()) EXPECT_TRUE(servers.Game().WaitForLog(c.serverSaw)) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "") << c.name;
            continue;
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("velmora: ", 0), 0u) << c.name << "\n" << run.err;
        for (const std::string& part : c.said)
            EXPECT_NE(run.err.find(part), std::string::npos) << c.name << ": " << part << "\n"
                                                             << run.err;
    }
}

TEST(FailedEnds, LobbyRepliesThatNeverComeOrBreakOff) {
    RunCases({
        {"no character list",
         {"--on", "1", "--silent"},
         "",
         SignIn,
         2,
         {"the character list did not come within 15 s"}},
        {"the list cut by a close",
         {"--on", "1", "--close-in-reply"},
         "",
         SignIn,
         2,
         {"the character list broke off after 68 of 136 bytes: the game server closed the "
          "connection"}},
        {"the list stalled",
         {"--on", "1", "--stall-in-reply"},
         "",
         SignIn,
         2,
         {"the character list broke off after 68 of 136 bytes (nothing more came within 15 s)"}},
        {"the connection closed instead of the list",
         {"--on", "1", "--close-instead"},
         "",
         SignIn,
         2,
         {"the character list did not come: the game server closed the connection"}},
        {"the connection closed at the list after leaving the world",
         {"--on", "1", "--skip", "1", "--close-instead"},
         "",
         [](Script& s) {
             IntoTheWorld(s);
             s.Key(kEsc);
             s.Wait(500);
             s.Click(320, 86);  // back to the character selection
             s.Wait(6000);
         },
         2,
         {"the character list did not come: the game server closed the connection"},
         "leave 0"},
    });
}

TEST(FailedEnds, WorldEntryRepliesThatNeverComeBreakOffOrAreRefused) {
    RunCases({
        {"no start reply",
         {"--on", "4", "--silent"},
         "",
         StartFirst,
         2,
         {"the own character's record (the start reply) did not come within 15 s"}},
        {"the start reply cut by a close",
         {"--on", "4", "--close-in-reply"},
         "",
         StartFirst,
         2,
         {"the own character's record (the start reply) broke off after 1044 of 2088 bytes: "
          "the game server closed the connection"}},
        {"no nearby-list head",
         {"--on", "head", "--silent"},
         "",
         StartFirst,
         2,
         {"the nearby-character list's head did not come within 15 s (3 tries)"}},
        {"no nearby list",
         {"--on", "nearby", "--silent"},
         "",
         StartFirst,
         2,
         {"the nearby-character list (", " bytes) did not come within 15 s (4 tries)"}},
        {"the nearby list stalled",
         {"--on", "nearby", "--stall-in-reply"},
         "",
         StartFirst,
         2,
         {"the nearby-character list (", " bytes) broke off after ",
          " bytes (nothing more came within 15 s) (4 tries)"}},
        {"a nearby list beyond its limit",
         {"--oversized-list"},
         "",
         StartFirst,
         2,
         {"the nearby-character list is said to hold 70000 bytes, more than 65535"}},
        {"an own record of weapon type 9",
         {},
         SampleAccountsWith("weapon=1 x=30", "weapon=9 x=30"),
         StartFirst,
         2,
         {"the own character's record is refused: its weapon type 9 has no look"}},
        {"an own record beyond the level table",
         {},
         SampleAccountsWith("class=0 level=12", "class=0 level=250"),
         StartFirst,
         2,
         {"the own character's record is refused: its level 250 is beyond the 200 levels of "
          "the level table"}},
        {"an own record off the map",
         {},
         SampleAccountsWith("x=30 y=32 portrait=0", "x=900 y=32 portrait=0"),
         StartFirst,
         2,
         {"the own character's record is refused: its cell (900, 32) lies outside the "}},
    });
}

TEST(FailedEnds, TheConnectionLostInTheWorld) {
    RunCases({
        {"closed in the world",
         {"--close-in-world", "1000"},
         "",
         [](Script& s) {
             IntoTheWorld(s);
             s.Settle(3000);  // the server closes on real time
         },
         2,
         {"velmora: the game server closed the connection\n"}},
        {"a message header without its magic",
         {"--bad-magic"},
         "",
         IntoTheWorld,
         2,
         {"the game server sent a message header without its magic: 00 01 02 03"}},
    });
}

// The ends the player chose: nothing to say, status 0 (the window closed on
// every screen is ClosingTheWindow's).
TEST(ChosenEnds, EndWithStatusZeroAndNothingSaid) {
    RunCases({
        {"Esc on the login screen",
         {},
         "",
         [](Script& s) {
             s.At(3000);
             s.Key(kEsc);
         },
         0,
         {}},
        {"the exit button of the selection",
         {},
         "",
         [](Script& s) {
             SignIn(s);
             s.Click(320, 409);
         },
         0,
         {}},
        {"the exit button after leaving the world",
         {},
         "",
         [](Script& s) {
             IntoTheWorld(s);
             s.Key(kEsc);
             s.Wait(500);
             s.Click(320, 86);
             s.Wait(6000);
             s.Click(320, 409);
         },
         0,
         {},
         "leave 0"},
        // The server closes the connection on the quit: that is no failure.
        {"the menu's quit",
         {},
         "",
         [](Script& s) {
             IntoTheWorld(s);
             s.Key(kEsc);
             s.Wait(500);
             s.Click(320, 136);
         },
         0,
         {},
         "closed by the server (the client quits)"},
    });
}

}  // namespace
