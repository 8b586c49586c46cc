// Hot keys: the pages, the main menu, the modes, the typed line's opening,
// the quick slots, leaving and quitting, and the rules the pages share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/editcfg.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/quick_slots.h"
#include "core/run_end.h"
#include "core/tables.h"
#include "display/display_setup.h"
#include "net/game_socket.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tests/support/support.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/panels.h"

namespace {

// Every message goes to the default handling, so in these tests only direct calls to HandleKeyDown
// act as hot keys; the window exists to give the platform somewhere to deliver Ctrl.
plat::LResult Proc(plat::WindowId w, u32 m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// Start time in milliseconds. It must be more than 200 above the zero that SetUp stores in
// g_lastChatTime, otherwise the first Enter would be refused by the repeat limit.
constexpr i32 kNow = 700000;

// One entry per call of the send hook, in order, so comparing the whole list also checks that
// nothing extra was sent.
std::vector<std::vector<u8>> g_sent;

// The bytes are copied because the tests compare them after the key handler has returned, when the
// sender's buffer need not exist any more.
void Capture(const u8* data, int n) {
    g_sent.emplace_back(data, data + n);
}

// A 10-byte command: group, 0xFE, code, argument, 0xFE, four bytes, 0xFE.
std::vector<u8> Cmd(u8 group, u8 code, u8 argument, std::vector<u8> rest = {0, 0, 0, 0}) {
    // For example Cmd(2, 33, 5) gives 2, FE, 21, 5, FE, 0, 0, 0, 0, FE in hexadecimal: ten bytes
    // as long as rest keeps its four.
    std::vector<u8> c = {group, 0xFE, code, argument, 0xFE};
    c.insert(c.end(), rest.begin(), rest.end());
    c.push_back(0xFE);
    return c;
}
using Sent = std::vector<std::vector<u8>>;
const char kCombatText[] = "전투중에 나갈수 없습니다.";

// Shared ground for the hot key tests. The state the keys act on is global, so SetUp writes known
// values before each test, and a new global read by the keys should be reset there too.
class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
        ASSERT_NE(plat::CreateMainWindow("keys", Proc), 0);
        // The settings are pointed at a private copy of the data, so Escape's saving writes an
        // edit.cfg that EditCfg can read back from the same folder.
        kit_ = testsupport::CopyDatakit();
        testsupport::UseSettingsOf(kit_);
        ClearPlayerBlock();
        ResetRecordTables();
        // The whole clock is replaced before its time is set; in the other order the assignment
        // would wipe kNow.
        g_clock = CClock();
        g_clock.now = kNow;
        g_panelLayout = 0;
        g_leftPanel = 0;
        g_rightPanel = 0;
        g_chatOffsetX = 0;
        g_mainMenuOpen = 0;
        g_runMode = 0;
        g_bagScroll = 0;
        g_chatMode = 0;
        g_lastChatTime = 0;
        g_inputEnabled = 0;
        g_hangulInput.Clear();
        g_systemMessage = {};
        g_playPhase = 1;
        g_inWorld = 1;
        g_mousePos = {0, 0};
        // The depth and the two volumes are the three bytes that saving writes to edit.cfg, in
        // this order: 16, 40, 60.
        g_detectedDepth = 16;
        g_sfxVolume = 40;
        g_musicVolume = 60;
        g_sent.clear();
        net::SetSendHook(Capture);
    }
    void TearDown() override {
        // The hook is a global pointer, so it is removed here to keep later tests from writing
        // into this file's list.
        net::SetSendHook(nullptr);
        g_inWorld = 0;
        g_mainMenuOpen = 0;
        plat::Shutdown();
    }
    // Ctrl goes down or up as the message loop would dispatch it.
    void Ctrl(bool down) {
        // HandleKeyDown takes only the key code, so the state of Ctrl has to reach it through the
        // platform. Draining the queue here makes sure the change has been handled before the test
        // presses the next key.
        plat::headless::PushKey(plat::kVkControl, down);
        plat::Message m;
        while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
    }
    // Slot numbers count from the start of the bag inside g_inventory, not from the start of the
    // array. The result is a reference, so tests both fill and read slots through it.
    u16& Bag(int slot) { return g_inventory[kBagBase + slot]; }
    // Built from the stored length and not from a terminator, so it shows exactly the bytes the
    // line counts as typed.
    std::string Typed() const { return std::string(g_hangulInput.text, g_hangulInput.length); }
    std::vector<u8> EditCfg() const { return testsupport::ReadBytes(kit_ + "/edit.cfg"); }

    std::string kit_;
};

// Layout 0 shows no page, 1 the left one, 2 the right one and 3 both. left and right keep their
// numbers while their side is closed, so {0, 1, 0} means nothing is shown but the left side last
// held page 1.
struct Pages {
    int layout, left, right;
    // Compares all three members, so the number remembered for a closed side must match as well.
    bool operator==(const Pages&) const = default;
};

// Lets a failed expectation print the pages as {3,1,0} instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Pages& p) {
    return o << "{" << p.layout << "," << p.left << "," << p.right << "}";
}

TEST_F(Keys, PageKeysOpenCloseAndSwitchThePagesAndPlaceTheChat) {
    struct Case {
        int key;
        Pages before, after;
    } cases[] = {
        // C: the character window on the left.
        {'C', {0, 2, 0}, {1, 0, 0}},
        {'C', {1, 0, 0}, {0, 0, 0}},
        {'C', {1, 2, 0}, {1, 0, 0}},  // the shop becomes the character window
        {'C', {2, 1, 3}, {3, 0, 3}},
        {'C', {3, 2, 0}, {2, 0, 0}},  // the left page closes, the right stays
        // I: the bag on the right.
        {'I', {0, 0, 3}, {2, 0, 0}},
        {'I', {1, 4, 3}, {3, 4, 0}},
        {'I', {2, 0, 0}, {0, 0, 0}},
        {'I', {2, 0, 3}, {2, 0, 0}},  // the spell book becomes the bag
        {'I', {3, 1, 0}, {1, 1, 0}},
        {'I', {3, 1, 3}, {3, 1, 0}},
        // M: the spell book on the right.
        {'M', {0, 0, 0}, {2, 0, 3}},
        {'M', {1, 0, 0}, {3, 0, 3}},
        {'M', {2, 0, 3}, {0, 0, 3}},
        {'M', {2, 0, 0}, {2, 0, 3}},
        {'M', {3, 2, 3}, {1, 2, 3}},
        {'M', {3, 2, 0}, {3, 2, 3}},
        // E: the exchange window on the left.
        {'E', {0, 0, 0}, {1, 1, 0}},
        {'E', {1, 1, 0}, {0, 1, 0}},
        {'E', {1, 3, 0}, {1, 1, 0}},
        {'E', {2, 0, 3}, {3, 1, 3}},
        {'E', {3, 1, 3}, {2, 1, 3}},
        {'E', {3, 4, 0}, {3, 1, 0}},
        // A stored value that is no layout is left alone; the page changes.
        {'C', {7, 2, 0}, {7, 0, 0}},
        {'I', {4, 0, 3}, {4, 0, 0}},
        {'M', {255, 0, 0}, {255, 0, 3}},
        {'E', {7, 0, 0}, {7, 1, 0}},
        // Keypad keys share codes with lower-case letters but open nothing.
        {0x63, {0, 2, 0}, {0, 2, 0}},
        {0x69, {0, 0, 3}, {0, 0, 3}},
        {0x6D, {0, 0, 0}, {0, 0, 0}},
        {0x65, {0, 0, 0}, {0, 0, 0}},
        {'c', {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        g_panelLayout = static_cast<u8>(c.before.layout);
        g_leftPanel = c.before.left;
        g_rightPanel = c.before.right;
        g_chatOffsetX = 77;  // a stale offset: every page key sets it anew
        g_mainMenuOpen = 1;
        g_sellList.entryCount = 3;
        g_sellList.saleMarks[5] = 1;
        HandleKeyDown(c.key);
        const Pages after{g_panelLayout, g_leftPanel, g_rightPanel};
        const std::string what = std::string(1, static_cast<char>(c.key)) + " from layout " +
                                 std::to_string(c.before.layout);
        EXPECT_EQ(after, c.after) << what;
        const bool pageKey = c.key == 'C' || c.key == 'I' || c.key == 'M' || c.key == 'E';
        EXPECT_EQ(g_mainMenuOpen, pageKey ? 0 : 1) << what;
        if (pageKey) EXPECT_EQ(g_chatOffsetX, c.after.layout == 1 ? 320 : 0) << what;
        // C empties the whole sell list.
        EXPECT_EQ(g_sellList.entryCount, c.key == 'C' ? 0 : 3) << what;
        EXPECT_EQ(g_sellList.saleMarks[5], c.key == 'C' ? 0 : 1) << what;
    }
}

TEST_F(Keys, ClosingTheExchangePageEndsTheExchange) {
    // The first two cases close the exchange page, from the left side alone and from both sides.
    // The last two open it, by replacing another page or from nothing, and must leave a running
    // exchange at state 2.
    struct Case {
        Pages before;
        i32 state, stateAfter;
    } cases[] = {{{1, 1, 0}, 2, 0}, {{3, 1, 0}, 1, 0}, {{1, 2, 0}, 2, 2}, {{0, 0, 0}, 2, 2}};
    for (const Case& c : cases) {
        g_panelLayout = static_cast<u8>(c.before.layout);
        g_leftPanel = c.before.left;
        g_exchangeState = c.state;
        g_sent.clear();
        HandleKeyDown('E');
        // A stateAfter of 0 marks the closing cases, so it also decides whether exactly one cancel
        // command is expected or none.
        EXPECT_EQ(g_exchangeState, c.stateAfter) << c.before;
        // Ending a requested or open exchange cancels it with the server.
        EXPECT_EQ(g_sent, c.stateAfter == 0 ? Sent{Cmd(5, 9, 0)} : Sent{}) << c.before;
    }
}

TEST_F(Keys, CtrlLetterStillTogglesItsPage) {
    // Only Space and Enter take a different path with Ctrl held; the letter must open the page on
    // the first press and close it on the second.
    Ctrl(true);
    HandleKeyDown('C');
    EXPECT_EQ(g_panelLayout, 1);
    HandleKeyDown('C');
    EXPECT_EQ(g_panelLayout, 0);
    // With Ctrl held, Space is no hot key.
    HandleKeyDown(plat::kVkSpace);
    EXPECT_EQ(g_runMode, 0);
    Ctrl(false);
    HandleKeyDown(plat::kVkSpace);
    EXPECT_EQ(g_runMode, 1);
}

TEST_F(Keys, DigitsChooseTheBagTabOrTheSpellPageOnlyWhileTheRightPageIsOpen) {
    // A digit d scrolls the bag to (d - 1) x 5, so '6' gives 25, and '7' and above are ignored. In
    // the spell book it picks page d - 1, with '0' as the tenth page, 9. Tab steps the school and
    // wraps from 3 to 0.
    struct Case {
        int layout, right;
        u8 school;
        int key;
        i16 scroll;  // g_bagScroll afterwards (from 10)
        int page;    // the school's page afterwards (from 4), -1: no school to look at
        u8 schoolAfter;
    } cases[] = {
        {2, 0, 0, '1', 0, 4, 0},
        {2, 0, 0, '6', 25, 4, 0},
        {3, 0, 0, '4', 15, 4, 0},
        {2, 0, 0, '7', 10, 4, 0},
        {2, 0, 0, '0', 10, 4, 0},
        {1, 0, 0, '1', 10, 4, 0},
        {0, 0, 0, '2', 10, 4, 0},
        {2, 3, 1, '1', 10, 0, 1},
        {3, 3, 2, '9', 10, 8, 2},
        {2, 3, 3, '0', 10, 9, 3},
        {1, 3, 1, '1', 10, 4, 1},
        {2, 3, 0, 0x61, 10, 4, 0},
        {2, 3, 0, plat::kVkTab, 10, 4, 1},
        {2, 3, 3, plat::kVkTab, 10, 4, 0},
        {2, 0, 2, plat::kVkTab, 10, 4, 2},  // the bag ignores Tab
        // A school outside 0..3 picks no page; Tab brings it back to 0.
        {2, 3, 7, '5', 10, -1, 7},
        {2, 3, 200, plat::kVkTab, 10, -1, 0},
    };
    for (const Case& c : cases) {
        g_panelLayout = static_cast<u8>(c.layout);
        g_rightPanel = c.right;
        // 10 and the fill of 4 below are start values that no digit in the table would produce, so
        // an untouched value can be told from a written one.
        g_bagScroll = 10;
        g_spellSchool = c.school;
        std::memset(g_spellPage, 4, sizeof g_spellPage);
        // Taken after the case is set up, so the comparison further down sees only what the key
        // changed. That comparison begins at pkMode and leaves out whatever lies before it in the
        // block.
        const PlayerBlock before = g_player;
        HandleKeyDown(c.key);
        const std::string what = std::to_string(c.layout) + "/" + std::to_string(c.right) +
                                 " key " + std::to_string(c.key);
        EXPECT_EQ(g_bagScroll, c.scroll) << what;
        EXPECT_EQ(g_spellSchool, c.schoolAfter) << what;
        // Checks all four schools, so a page written for the wrong school fails too. With school 7
        // no index matches and each page must still be 4.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(g_spellPage[s], s == c.school && c.page >= 0 ? c.page : 4) << what;
        // Nothing else of the block moves (no page written past the four).
        EXPECT_EQ(std::memcmp(&before.pkMode, &g_player.pkMode,
                              sizeof(PlayerBlock) - offsetof(PlayerBlock, pkMode)),
                  0)
            << what;
    }
}

TEST_F(Keys, EnterOpensTheLineAtMostOnceIn200MsAndCtrlEnterCyclesTheChatMode) {
    // 201 ms have passed since the last time, the smallest gap that opens the line; the limit is
    // strict, so 200 is still too soon.
    g_lastChatTime = kNow - 201;
    HandleKeyDown(plat::kVkReturn);
    EXPECT_EQ(g_inputEnabled, 1);
    EXPECT_EQ(g_lastChatTime, kNow);
    g_inputEnabled = 0;
    g_clock.now = kNow + 200;
    HandleKeyDown(plat::kVkReturn);
    EXPECT_EQ(g_inputEnabled, 0);
    // A refused Enter must not move the stored time. If it did, holding the key down would push
    // the next opening further away each time, and the press at kNow + 201 would fail.
    EXPECT_EQ(g_lastChatTime, kNow);
    g_clock.now = kNow + 201;
    HandleKeyDown(plat::kVkReturn);
    EXPECT_EQ(g_inputEnabled, 1);

    Ctrl(true);
    g_inputEnabled = 0;
    // Five presses from mode 0 go once round the four modes and one step further, which proves the
    // wrap from 3 to 0.
    const u8 modes[] = {1, 2, 3, 0, 1};
    for (u8 m : modes) {
        HandleKeyDown(plat::kVkReturn);
        EXPECT_EQ(g_chatMode, m);
    }
    // Ctrl+Enter changes the mode only and never opens the line, although g_inputEnabled was 0 and
    // the presses came in a row.
    EXPECT_EQ(g_inputEnabled, 0);
}

TEST_F(Keys, WhisperModeStartsTheLineWithThePartnersName) {
    // Names of four bytes or more get a blank after them and shorter ones do not, so "abc" stays
    // three bytes while "abcd" becomes five. The longest result is 12 bytes of name plus the
    // blank.
    struct Case {
        std::string target;  // up to 15 bytes, as the whisper line stores it
        std::string typed;
    } cases[] = {
        {"abc", "abc"},
        {"abcd", "abcd "},
        {"abcdefghijkl", "abcdefghijkl "},
        // A longer name is cut to 12 bytes, with its terminator.
        {"abcdefghijklm", "abcdefghijkl "},
        {"abcdefghijklmno", "abcdefghijkl "},
        {"", ""},
    };
    g_chatMode = 1;
    for (const Case& c : cases) {
        // Cleared first because memcpy brings no terminator and the name of the previous case may
        // have been longer.
        std::memset(g_whisperTarget, 0, sizeof g_whisperTarget);
        std::memcpy(g_whisperTarget, c.target.data(), c.target.size());
        // Filled with 'x' so that a missing terminator shows: strlen below would then run past the
        // typed bytes and differ from the expected size.
        std::memset(g_hangulInput.text, 'x', sizeof g_hangulInput.text);
        g_hangulInput.length = 40;
        // This also shows that the name is put in whether or not the line opens, since the repeat
        // limit refuses the opening here.
        g_lastChatTime = g_clock.now;  // within 200 ms: the line stays closed
        HandleKeyDown(plat::kVkReturn);
        EXPECT_EQ(g_inputEnabled, 0) << c.target;
        EXPECT_EQ(Typed(), c.typed) << c.target;
        EXPECT_EQ(std::strlen(g_hangulInput.text), c.typed.size()) << c.target;
    }
    // Other modes leave the line alone.
    g_chatMode = 2;
    // Emptied because the last press in whisper mode may have left text; anything found afterwards
    // would come from this key.
    g_hangulInput.Clear();
    HandleKeyDown(plat::kVkReturn);
    EXPECT_EQ(Typed(), "");
}

TEST_F(Keys, EscapeTogglesTheMenuOrClosesEveryPageAndSavesEachTime) {
    g_sfxVolume = 40;
    HandleKeyDown(plat::kVkEscape);
    EXPECT_EQ(g_mainMenuOpen, 1);
    // The effects volume is changed before each press, 40, 41, 42, so every check proves a new
    // save and cannot pass on the file left by the press before.
    EXPECT_EQ(EditCfg(), (std::vector<u8>{16, 40, 60}));
    g_sfxVolume = 41;
    HandleKeyDown(plat::kVkEscape);
    EXPECT_EQ(g_mainMenuOpen, 0);
    EXPECT_EQ(EditCfg(), (std::vector<u8>{16, 41, 60}));
    EXPECT_TRUE(g_sent.empty());

    // Page 4 is on the left, not the exchange page, and yet the cancel command is expected:
    // closing all pages looks at the exchange state, not at which page is shown.
    g_panelLayout = 3;
    g_leftPanel = 4;
    g_rightPanel = 3;
    g_chatOffsetX = 320;
    g_exchangeState = 2;
    g_sfxVolume = 42;
    HandleKeyDown(plat::kVkEscape);
    EXPECT_EQ((Pages{g_panelLayout, g_leftPanel, g_rightPanel}), (Pages{0, 0, 0}));
    // With pages open Escape only closes them; it takes another press to bring up the menu.
    EXPECT_EQ(g_mainMenuOpen, 0);
    EXPECT_EQ(g_chatOffsetX, 0);
    EXPECT_EQ(g_exchangeState, 2);  // cancelled, but the state waits for the server
    EXPECT_EQ(g_sent, Sent{Cmd(5, 9, 0)});
    EXPECT_EQ(EditCfg(), (std::vector<u8>{16, 42, 60}));
}

TEST_F(Keys, SpaceAndF11ToggleRunAndPkMode) {
    // Both keys are pressed before either mode is checked, so a key that disturbed the other's
    // mode would be noticed.
    HandleKeyDown(plat::kVkSpace);
    HandleKeyDown(kVkF11);
    EXPECT_EQ(g_runMode, 1);
    EXPECT_EQ(g_pkMode, 1);
    HandleKeyDown(plat::kVkSpace);
    HandleKeyDown(kVkF11);
    EXPECT_EQ(g_runMode, 0);
    EXPECT_EQ(g_pkMode, 0);
}

// The low byte of a code is the kind and the high byte the number within it, so 0x050D is kind 13,
// number 5.
constexpr u16 kPotion = 0x0301;  // kind 1, number 3
constexpr u16 kElixir = 0x0202;  // kind 2
constexpr u16 kWeapon = 0x0103;  // kind 3
constexpr u16 kScroll = 0x050D;  // kind 13
constexpr u16 kArrows = 0x010F;  // kind 15
constexpr u16 kRing = 0x0110;    // kind 16

TEST_F(Keys, F1OnAPotionUsesItAndMovesToTheNextStack) {
    Bag(5) = kPotion;
    Bag(9) = kPotion;
    Bag(40) = kPotion;
    // An item of another kind between the potion stacks: the search for the next stack must match
    // the item code and pass over it.
    Bag(6) = kElixir;
    g_quickSlots[0] = 5;
    g_quickSlotCounts[0] = 3;
    HandleKeyDown(plat::kVkF1);
    EXPECT_EQ(g_sent, Sent{Cmd(2, 33, 5)});
    // Potions leave the bag at once, without waiting for an answer. The quick slot then goes 5, 9,
    // 40 and at last 0, while the count falls 3, 2, 1, 0.
    EXPECT_EQ(Bag(5), 0);
    EXPECT_EQ(g_quickSlots[0], 9);
    EXPECT_EQ(g_quickSlotCounts[0], 2);
    HandleKeyDown(plat::kVkF1);
    EXPECT_EQ(g_quickSlots[0], 40);
    EXPECT_EQ(g_quickSlotCounts[0], 1);
    HandleKeyDown(plat::kVkF1);
    EXPECT_EQ(Bag(40), 0);
    EXPECT_EQ(g_quickSlots[0], 0);
    EXPECT_EQ(g_quickSlotCounts[0], 0);
    EXPECT_EQ(Bag(6), kElixir);

    // Items of kind 3 and above stay where they are: the server answers.
    struct Case {
        u16 code;
        bool usedUp;
    } cases[] = {{kElixir, true}, {kWeapon, false}, {kScroll, false}, {kArrows, false}};
    // The elixir left in slot 6 would otherwise be a second stack beside slot 8, and the elixir
    // case expects the quick slot to move from 7 to 8.
    Bag(6) = 0;
    for (const Case& c : cases) {
        Bag(7) = c.code;
        Bag(8) = c.code;
        g_quickSlots[3] = 7;
        g_quickSlotCounts[3] = 2;
        g_sent.clear();
        HandleKeyDown(plat::kVkF4);
        // The use command names the bag slot, 7, and not the quick slot or the item code. It is
        // sent for every kind in the table, whether or not the item leaves the bag.
        EXPECT_EQ(g_sent, Sent{Cmd(2, 33, 7)}) << c.code;
        EXPECT_EQ(Bag(7), c.usedUp ? 0 : c.code) << c.code;
        EXPECT_EQ(g_quickSlots[3], c.usedUp ? 8 : 7) << c.code;
        EXPECT_EQ(g_quickSlotCounts[3], c.usedUp ? 1 : 2) << c.code;
    }
}

TEST_F(Keys, QuickSlotsOutsideTheBagOrOnAnEmptySlotUseNothing) {
    // A quick slot naming an empty bag slot empties, and does not move to
    // the first empty bag slot.
    Bag(3) = kPotion;
    // Slot 2 is empty while slot 3 holds a potion, so the quick slot must clear itself without
    // adopting or using its neighbour.
    g_quickSlots[1] = 2;
    g_quickSlotCounts[1] = 5;
    HandleKeyDown(plat::kVkF1 + 1);
    EXPECT_EQ(g_quickSlots[1], 0);
    EXPECT_EQ(g_quickSlotCounts[1], 0);
    EXPECT_EQ(Bag(3), kPotion);

    // Values outside 1..89 name no bag slot (0 would be the gold slot):
    // nothing is written anywhere.
    Bag(0) = kPotion;
    // 0 and 90 stand directly outside the valid range on either side. The potion in slot 0 makes
    // the first case count, because a missing lower bound would find an item to use there.
    for (u16 value : {u16{0}, u16{90}, u16{500}, u16{751}, u16{0xFFFF}}) {
        g_quickSlots[2] = value;
        const PlayerBlock before = g_player;
        g_sent.clear();
        HandleKeyDown(plat::kVkF1 + 2);
        // The whole player block is compared, so even the bad quick slot value stays as it was;
        // unlike a slot number that names an empty bag slot, it is not cleared.
        EXPECT_EQ(std::memcmp(&before, &g_player, sizeof g_player), 0) << value;
        EXPECT_TRUE(g_sent.empty()) << value;
    }
    // Out of the world the F keys do nothing.
    g_inWorld = 0;
    // Slot 3 still holds its potion, so this key would have used it had the player been in the
    // world.
    g_quickSlots[0] = 3;
    g_sent.clear();
    HandleKeyDown(plat::kVkF1);
    EXPECT_EQ(Bag(3), kPotion);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Keys, SpellQuickSlotsSelectOnlyASpellThePlayerHas) {
    // Spell levels sit in the same array as the bag, indexed by spell id from kSpellLevelBase, and
    // a level above 0 means learnt. So 57 and 199 are known and 58 is not.
    g_inventory[kSpellLevelBase + 57] = 2;
    g_inventory[kSpellLevelBase + 199] = 1;
    g_spellQuickSlots[0] = 57;
    g_spellQuickSlots[1] = 255;
    g_spellQuickSlots[2] = 58;  // not learnt
    g_spellQuickSlots[3] = 199;
    struct Case {
        int key;
        u8 selected;
    } cases[] = {{kVkF5, 57}, {kVkF5 + 1, 9}, {kVkF5 + 2, 9}, {kVkF8, 199}};
    for (const Case& c : cases) {
        // 9 is a marker that none of the quick slots hold, so finding it afterwards means the key
        // selected nothing.
        g_selectedSpell = 9;
        HandleKeyDown(c.key);
        EXPECT_EQ(g_selectedSpell, c.selected) << c.key;
    }
    // An id past the spell table is not learnt either.
    g_spellQuickSlots[0] = 300;
    g_selectedSpell = 9;
    // Index 4 is the first spell quick slot, the one F5 uses. Calling it directly also allows the
    // indexes 8 and -1 below, just outside 0 to 7, which must do nothing.
    UseQuickSlot(4);
    EXPECT_EQ(g_selectedSpell, 9);
    UseQuickSlot(8);
    UseQuickSlot(-1);
    EXPECT_EQ(g_selectedSpell, 9);
}

TEST_F(Keys, CtrlF1PutsTheBagItemUnderTheCursorOnAQuickSlot) {
    // Bag cell (c, r) shows slot r * 30 + scroll + c; its box starts at
    // (364 + 47c, 229 + 47r).
    Bag(1) = kPotion;
    // The bag holds one item of each kind that matters: 1, 2, 13 and 15 may go on a quick slot, 3
    // and 16 may not.
    Bag(2) = kWeapon;
    Bag(3) = kElixir;
    Bag(4) = kScroll;
    Bag(31) = kArrows;
    Bag(89) = kScroll + 0x0100;
    Bag(60) = kRing;
    Bag(0) = kPotion;  // the gold slot never goes on a quick slot
    // The last slot traced: (594, 365) is column 230 / 47 = 4 and row 136 / 47 = 2, so with scroll
    // 25 the slot is 2 x 30 + 25 + 4 = 89. The same point is the last pixel inside the grid, 595
    // and 366 being outside. With scroll 90 the cell gives 120, past the bag, and is refused.
    struct Case {
        const char* what;
        int layout, right;
        i16 scroll;
        i32 x, y;
        u16 slot;  // what quick slot 0 shows afterwards (from 0)
    } cases[] = {
        {"potion", 2, 0, 0, 364 + 47, 229, 1},
        {"kind 3", 2, 0, 0, 364 + 94, 229, 0},
        {"kind 2", 3, 0, 0, 364 + 141, 300 - 71, 3},
        {"kind 13", 2, 0, 0, 594, 274, 4},
        {"kind 15, second row", 2, 0, 0, 364 + 47, 229 + 47, 31},
        {"kind 16", 2, 0, 0, 364, 229 + 94, 0},
        {"last slot on tab 6", 2, 0, 25, 594, 365, 89},
        {"gold slot", 2, 0, 0, 364, 229, 0},
        {"left of the grid", 2, 0, 0, 363, 229, 0},
        {"below the grid", 2, 0, 0, 400, 366, 0},
        {"above the grid", 2, 0, 0, 400, 228, 0},
        {"right of the grid", 2, 0, 0, 595, 300, 0},
        {"bag closed", 1, 0, 0, 364 + 47, 229, 0},
        {"spell book shown", 2, 3, 0, 364 + 47, 229, 0},
        {"scroll past the bag", 2, 0, 90, 400, 300, 0},
    };
    Ctrl(true);
    for (const Case& c : cases) {
        g_panelLayout = static_cast<u8>(c.layout);
        g_rightPanel = c.right;
        g_bagScroll = c.scroll;
        // Without this the item placed by an earlier case could count as already shown, and the
        // duplicate rule would refuse a valid one.
        std::memset(g_quickSlots, 0, 8 * sizeof(u16));
        g_mousePos = {c.x, c.y};
        HandleKeyDown(plat::kVkF1);
        EXPECT_EQ(g_quickSlots[0], c.slot) << c.what;
        for (int n = 1; n < 4; ++n) EXPECT_EQ(g_quickSlots[n], 0) << c.what;
        EXPECT_EQ(g_quickSlotCounts[0], 0) << c.what;  // left for the next recount
    }
    // An item another quick slot already shows stays off this one, even from
    // another stack.
    Bag(50) = kPotion;
    // Second row, first column: 1 x 30 + 20 + 0 = 50.
    g_bagScroll = 20;
    // Quick slot 2 names bag slot 1, which holds the same item code as slot 50. The comparison is
    // by item, so both F1 and F4 must refuse.
    g_quickSlots[2] = 1;
    g_quickSlots[0] = 0;
    g_mousePos = {364, 229 + 47};  // slot 50
    HandleKeyDown(plat::kVkF1);
    EXPECT_EQ(g_quickSlots[0], 0);
    HandleKeyDown(plat::kVkF4);
    EXPECT_EQ(g_quickSlots[3], 0);
    // The quick slot still says 1 but that bag slot is now empty, so it no longer blocks the
    // potion and F4 may take slot 50.
    Bag(1) = 0;  // quick slot 2 now shows nothing
    HandleKeyDown(plat::kVkF4);
    EXPECT_EQ(g_quickSlots[3], 50);
}

TEST_F(Keys, LeavingAndQuittingUnderTheCombatLock) {
    struct Case {
        const char* what;
        i32 now, lockAhead;  // the lock ends lockAhead ms after now
        i16 hp;
        bool leaves, quits;
    } cases[] = {
        {"lock runs", kNow, 5000, 50, false, false},
        {"lock ends now", kNow, 0, 50, false, false},
        {"lock ran out", kNow, -1, 50, true, true},
        {"lock runs, dead", kNow, 5000, 0, true, false},
        {"lock ran out, dead", kNow, -1, 0, true, true},
        {"lock runs across the clock's wrap", 0x7FFFFFFF - 100, 5000, 50, false, false},
        {"lock ran out across the wrap", -0x7FFFFFFF, -200, 50, true, true},
    };
    for (const Case& c : cases) {
        for (bool quit : {false, true}) {
            const std::string what = std::string(c.what) + (quit ? ": quit" : ": leave");
            g_clock.now = c.now;
            g_combatLockUntil = static_cast<i32>(static_cast<u32>(c.now) + c.lockAhead);
            g_hp = c.hp;
            g_mainMenuOpen = 1;
            g_systemMessage = {};
            g_playPhase = 1;
            g_inWorld = 1;
            g_sent.clear();
            ResetRunEnd();
            if (quit)
                MenuQuit();
            else
                MenuLeave();
            const bool ok = quit ? c.quits : c.leaves;
            EXPECT_EQ(g_sent, ok ? Sent{Cmd(3, quit ? 1 : 0, 0)} : Sent{}) << what;
            EXPECT_EQ(g_mainMenuOpen, 0) << what;
            EXPECT_EQ(g_systemMessage.shown, ok ? 0 : 1) << what;
            if (!ok) {
                EXPECT_STREQ(g_systemMessage.text, kCombatText) << what;
                EXPECT_EQ(g_systemMessage.time, c.now) << what;
            }
            EXPECT_EQ(g_playPhase.load(), quit && ok ? 2 : 1) << what;
            EXPECT_EQ(g_inWorld.load(), quit && ok ? 0 : 1) << what;
            // The server closes the connection on a quit: the receive thread's
            // note of it does not make the player's end a failure.
            NoteFailedEnd("the game server closed the connection");
            EXPECT_EQ(FailedEnd(), quit && ok ? "" : "the game server closed the connection")
                << what;
        }
    }
    ResetRunEnd();
}

TEST(KeyRules, CountDigits) {
    // Each step is tested on both sides of a power of ten where it matters. Zero counts as one
    // digit and so does every negative number, whatever its size. The smallest value is written as
    // a subtraction because 2147483648 does not fit the type before the minus is applied.
    struct Case {
        i32 n;
        int digits;
    } cases[] = {{0, 1},
                 {9, 1},
                 {10, 2},
                 {99, 2},
                 {100, 3},
                 {1000, 4},
                 {65000, 5},
                 {999999, 6},
                 {1000000, 7},
                 {99999999, 8},
                 {100000000, 9},
                 {999999999, 9},
                 {1000000000, 10},
                 {2147483647, 10},
                 {-1, 1},
                 {-100, 1},
                 {-2147483647 - 1, 1}};
    for (const Case& c : cases) EXPECT_EQ(CountDigits(c.n), c.digits) << c.n;
}

TEST(KeyRules, CanUseItemComparesEveryRequirementWithTheWorkingValues) {
    ResetRecordTables();
    ClearPlayerBlock();
    g_level = 10;
    g_magicPower = 20;
    g_attributes[0] = 30;     // strength
    // The fraction shows that the value is not rounded before the comparison: 40.5 meets a
    // requirement of 40 but not one of 41.
    g_attributes[1] = 40.5f;  // dexterity
    g_attributes[2] = 50;     // constitution
    g_attributes[3] = 60;     // intelligence
    constexpr u16 code = 0x0703;
    // A reference into the shared table, so writing d changes the very record that CanUseItem
    // looks up for this code.
    ItemDef& d = g_itemDefs[ItemDefIndex(code)];
    struct Case {
        const char* what;
        // A pointer to the member lets one loop set any requirement by name.
        u8 ItemDef::*field;
        u8 value;
        int usable;
    } cases[] = {
        {"level met", &ItemDef::levelReq, 10, 1},
        {"level above", &ItemDef::levelReq, 11, 0},
        {"strength met", &ItemDef::strengthReq, 30, 1},
        {"strength above", &ItemDef::strengthReq, 31, 0},
        {"dexterity below the fraction", &ItemDef::dexterityReq, 40, 1},
        {"dexterity above", &ItemDef::dexterityReq, 41, 0},
        {"constitution met", &ItemDef::constitutionReq, 50, 1},
        {"constitution above", &ItemDef::constitutionReq, 51, 0},
        {"intelligence met", &ItemDef::intelligenceReq, 60, 1},
        {"intelligence above", &ItemDef::intelligenceReq, 61, 0},
        {"magic power met", &ItemDef::magicPowerReq, 20, 1},
        {"magic power above", &ItemDef::magicPowerReq, 21, 0},
    };
    for (const Case& c : cases) {
        // Reset for each case so that a single requirement is active and the result can only come
        // from that field.
        d = ItemDef();
        d.*c.field = c.value;
        EXPECT_EQ(CanUseItem(code), c.usable) << c.what;
    }
    // An empty slot's all-zero definition asks for nothing.
    EXPECT_EQ(CanUseItem(0), 1);
    // The table is global and this test has no fixture to restore it, so the last requirement must
    // not stay behind for other tests.
    ResetRecordTables();
}

TEST(KeyRules, IsEquippedLooksAtTheEightEquipmentPlaces) {
    ClearPlayerBlock();
    // Equipment places 0 to 7 hold the number of the bag slot worn, not an item code, so
    // IsEquipped is asked about slots.
    g_inventory[0] = 12;
    g_inventory[7] = 89;
    // Index 8 is the first entry past the equipment places; a search running one too far would
    // report slot 33 as worn.
    g_inventory[8] = 33;  // a spell level, not an equipment place
    EXPECT_EQ(IsEquipped(12), 1);
    EXPECT_EQ(IsEquipped(89), 1);
    EXPECT_EQ(IsEquipped(33), 0);
    EXPECT_EQ(IsEquipped(13), 0);
    // Empty places hold 0: the gold slot is never worn.
    EXPECT_EQ(IsEquipped(0), 0);
}

}  // namespace
