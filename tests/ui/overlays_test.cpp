// The overlays: the chat line's caret, the amount box for every amount
// purpose, the notice window with and without its scroll column, and the
// dragged icon with its cursor.
#include "ui/overlays.h"

#include "core/command_state.h"
#include "tests/ui/trade_fixture.h"
#include "ui/hangul_input.h"
#include "ui/hover.h"

namespace paneltest {
namespace {

constexpr u16 kBack = 0x0841;

class OverlaysTest : public TradeFixture {
  protected:
    void SetUp() override {
        TradeFixture::SetUp();
        g_hangulInput.Clear();
        g_inputEnabled = 1;
        g_numberBoxPurpose = 0;
        g_noticeTop = 0;
        g_noticeThumb = 0;
        g_noticeDontShow = 0;
    }
    void TearDown() override {
        g_inputEnabled = 0;
        g_numberBoxPurpose = 0;
        g_hangulInput.Clear();
        TradeFixture::TearDown();
    }
    static void Typed(const char* text) {
        g_hangulInput.Clear();
        std::snprintf(g_hangulInput.text, sizeof g_hangulInput.text, "%s", text);
        g_hangulInput.length = static_cast<i32>(std::strlen(text));
    }
    // White pixels of the caret's cell: "_" lies on the cell's lower rows.
    static i32 CaretAt(i32 x, i32 y) { return Count(x, y + 8, x + 6, y + 12, 0xFFFF); }
    static void Notice(i32 lines, i32 widest) {
        std::memset(g_noticeLines, 0, sizeof g_noticeLines);
        for (i32 i = 0; i < lines; ++i)
            std::snprintf(g_noticeLines[i], sizeof g_noticeLines[i], "notice line %d", i);
        g_noticeWidest = widest;
        g_noticeScrollRange = lines > 20 ? lines - 20 : 0;
        g_noticeScrollStep = g_noticeScrollRange ? 300 / g_noticeScrollRange : 0;
    }
};

TEST_F(OverlaysTest, TheChatCaretFollowsTheTypedLength) {
    DrawInputBox();
    EXPECT_GT(CaretAt(224, 464), 3);
    EXPECT_EQ(Count(230, 464, 640, 476, 0xFFFF), 0);
    Clear(kBack);
    Typed("abcdefghij");
    DrawInputBox();
    EXPECT_GT(CaretAt(284, 464), 3);
    EXPECT_EQ(Count(290, 464, 640, 476, 0xFFFF), 0);
    // Text entry off, or free text: nothing.
    for (int purpose : {0, 4, 9}) {
        Clear(kBack);
        g_inputEnabled = purpose == 0 ? 0 : 1;
        g_numberBoxPurpose = static_cast<u8>(purpose);
        DrawInputBox();
        EXPECT_EQ(Count(0, 0, kW, kH, kBack), kW * kH) << purpose;
    }
}

TEST_F(OverlaysTest, TheAmountBoxIsTheSameForEveryAmountPurpose) {
    Typed("1500");
    g_numberBoxPurpose = 1;
    DrawInputBox();
    ExpectGolden("amount_box");
    const std::vector<u16> drop = Surface();
    // The title bar filled with 0x0003 inside its white frame, the field
    // black, the caret after four digits at 294 + 24.
    EXPECT_EQ(At(280, 218), 0x0003);
    EXPECT_EQ(At(300, 255), 0);
    EXPECT_EQ(At(290, 240), 0xFFFF);
    EXPECT_GT(CaretAt(318, 243), 3);
    EXPECT_EQ(Count(324, 243, 350, 255, 0xFFFF), 0);
    // The body blended half with black.
    EXPECT_EQ(At(300, 230), static_cast<u16>((kBack & 0xF7DE) >> 1));
    for (int purpose : {2, 3}) {
        Clear();
        g_numberBoxPurpose = static_cast<u8>(purpose);
        DrawInputBox();
        EXPECT_EQ(Differ(drop, Surface(), 0, 0, kW, kH), 0) << purpose;
    }
}

TEST_F(OverlaysTest, ANoticeOfTwentyLinesOrFewerHasNoScrollColumn) {
    const i32 w = 40;  // x 190..460
    Notice(20, w);
    DrawNoticeWindow();
    EXPECT_EQ(Count(335 + 3 * w, 15, 336 + 3 * w, 336, 0xFFFF), 0);
    const std::vector<u16> short20 = Surface();
    Notice(25, w);
    g_noticeTop = 2;
    g_noticeThumb = 120;
    g_noticeDontShow = 1;
    Clear();
    DrawNoticeWindow();
    ExpectGolden("notice");
    EXPECT_GT(Count(335 + 3 * w, 15, 336 + 3 * w, 336, 0xFFFF), 250);
    // The thumb at 15 + its offset, the arrows at 7 and 335.
    EXPECT_GT(Differ(short20, Surface(), 331 + 3 * w, 135, 341 + 3 * w, 147), 20);
    // The window spans 310 - 3W .. 340 + 3W: 190 .. 460.
    EXPECT_EQ(At(189, 100), kBack);
    EXPECT_NE(At(190, 100), kBack);
    EXPECT_EQ(At(461, 100), kBack);
    // The first line shown is line 2 ("notice line 2", from x 320 - 120).
    EXPECT_EQ(g_noticeLines[2][12], '2');
    EXPECT_GT(Count(272, 15, 278, 27, 0xFFFF), 5);
    // The check mark "@" at (222, 354).
    EXPECT_GT(Count(222, 354, 228, 366, 0xFFFF), 5);
}

TEST_F(OverlaysTest, TheDraggedSlotsIconFollowsTheMouseWithTheInteractCursor) {
    g_inputEnabled = 0;
    g_dragging = 1;
    g_draggedSlot = 12;     // the fire staff
    g_selectedBagSlot = 1;  // another item selected
    Mouse(100, 100);
    DrawDragIcon(g_workPixels, g_workPitchPixels);
    EXPECT_EQ(g_cursorKind, 3);
    const std::vector<u16> staff = Surface();
    Clear();
    ui::DrawItemIcon(kFireStaff, 100, 100);
    EXPECT_EQ(Differ(staff, Surface(), 0, 0, kW, kH), 0);
    // Over the status bar the cursor is the interact one without a drag; the
    // main menu asks for the normal one.
    g_dragging = 0;
    Mouse(100, 401);
    DrawDragIcon(g_workPixels, g_workPitchPixels);
    EXPECT_EQ(g_cursorKind, 3);
    g_mainMenuOpen = 1;
    Mouse(100, 300);
    DrawDragIcon(g_workPixels, g_workPitchPixels);
    EXPECT_EQ(g_cursorKind, 0);
    g_mainMenuOpen = 0;
    // A dragged spell: its icon.
    g_draggingSpell = 1;
    g_draggedSpell = 51;
    Clear();
    DrawDragIcon(g_workPixels, g_workPitchPixels);
    EXPECT_EQ(g_cursorKind, 3);
    const std::vector<u16> spell = Surface();
    Clear();
    ui::DrawSpellIcon(51, 100, 300);
    EXPECT_EQ(Differ(spell, Surface(), 0, 0, kW, kH), 0);
    EXPECT_LT(Count(0, 0, kW, kH, 0x0841), kW * kH);
}

}  // namespace
}  // namespace paneltest
