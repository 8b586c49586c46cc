/*
 * Polls the buttons and cursor, and routes presses and releases to the main menu or the side
 * pages. PollMouse separates a new press from a held one for the handlers that run on the tick.
 * HandleMousePress and HandleMouseRelease choose the receiver by g_mainMenuOpen first and
 * g_panelLayout second; an open main menu takes everything. In the menu a press shows the button
 * look or moves a slider at once, while the buttons act on release. A release outside the open
 * page ends a bag drag as a drop.
 */
#include "ui/mouse.h"

#include "core/editcfg.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "display/display_setup.h"
#include "platform/window.h"
#include "sound/sound_table.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/keys.h"
#include "ui/panel_handlers.h"
#include "ui/panels.h"
#include "ui/regions.h"

u8 g_mouseHeld = 0;
u8 g_mouseLatch = 0;
u8 g_mouseClick = 0;
u8 g_rightClick = 0;
plat::CursorKind g_cursors[4] = {plat::CursorKind::Normal, plat::CursorKind::Normal,
                                 plat::CursorKind::Normal, plat::CursorKind::Normal};

void PollMouse() {
    u8 keys[256];
    plat::GetKeyboardState(keys);
    g_mouseHeld = 0;
    if (keys[plat::kVkLButton] & 0x80) g_mouseHeld = 1;
    // Tested after the left button, so with both down the right one wins.
    if (keys[plat::kVkRButton] & 0x80) g_mouseHeld = 2;
    // A press is new only while the latch is 0. Left held for two polls gives click 1 and latch 1,
    // then no change; the poll that sees it up clears the latch, and the next one resets an unused
    // click to 0. A second button pressed meanwhile makes no new click, because the latch waits
    // for both to be up.
    if (g_mouseLatch == 0) {
        g_mouseClick = g_mouseHeld;
        g_mouseLatch = g_mouseHeld;
    } else if (g_mouseHeld == 0) {
        g_mouseLatch = 0;
    }
    int x, y;
    plat::GetCursorPos(&x, &y);
    g_mousePos = {x, y};
}

namespace {

constexpr int kClickVolume = 100;
constexpr int kSliderVolume = 90;
constexpr i32 kGoldBoxLength = 10;
constexpr i32 kGoldBoxLimit = 65000;
constexpr u8 kPurposeDropGold = 1;

void Play(int id, int volume) {
    if (g_sound) g_sound->Play(id, 0, volume);
}

void MainMenuPress(i32 x, i32 y) {
    if (ui::kMainMenu.close.Contains(x, y)) {
        g_buttonPressed[ui::kMainMenuCloseLook] = 1;
        Play(g_soundBaseInterface + 2, kClickVolume);
    }
    for (int i = 0; i < 3; ++i) {
        if (ui::kMainMenu.buttons[i].Contains(x, y)) {
            g_menuButtonPressed[i] = 1;
            Play(g_soundBaseInterface, kClickVolume);
        }
    }
    if (ui::kMainMenu.frameLevel.Contains(x, y)) g_frameLevel = ui::SliderLevel(x);
    if (ui::kMainMenu.soundLevel.Contains(x, y)) {
        g_sfxVolume = static_cast<u8>(ui::SliderLevel(x));
        // The new level is set before the sound plays, so the click is heard at the volume just
        // chosen.
        if (g_sound) g_sound->masterVolume = LevelToVolume(g_sfxVolume);
        Play(g_soundBaseInterface, kSliderVolume);
    }
    if (ui::kMainMenu.musicLevel.Contains(x, y)) {
        g_musicVolume = static_cast<u8>(ui::SliderLevel(x));
        if (g_music) g_music->SetVolume(LevelToVolume(g_musicVolume));
        Play(g_soundBaseInterface, kSliderVolume);
    }
}

// Slider moves change the levels without saving; both ways of closing the menu come through here
// to save them.
void CloseMainMenu() {
    g_mainMenuOpen = 0;
    SaveSettings();
}

void MainMenuRelease(i32 x, i32 y) {
    if (ui::kMainMenu.close.Contains(x, y)) CloseMainMenu();
    if (ui::kMainMenu.buttons[0].Contains(x, y)) MenuLeave();
    if (ui::kMainMenu.buttons[1].Contains(x, y)) MenuQuit();
    if (ui::kMainMenu.buttons[2].Contains(x, y)) CloseMainMenu();
}

// A dragged bag item let go over the game view: the gold slot asks for the
// amount, any other slot is dropped. Both look at the slot being dragged,
// which a press of the other button cannot change.
void Drop() {
    if (g_dragging != 1) return;
    if (g_draggedSlot == 0) {
        g_inputMaxLength = kGoldBoxLength;
        // The input object gets the same limit as g_inputMaxLength, so the two agree on the
        // length.
        g_hangulInput.SetMaxLength(kGoldBoxLength);
        g_numberBoxPurpose = kPurposeDropGold;
        g_inputEnabled = 1;
        g_numberBoxLimit = kGoldBoxLimit;
    } else {
        DropDraggedItem();
    }
}

}  // namespace

void HandleMousePress() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (g_mainMenuOpen == 1) {
        MainMenuPress(x, y);
        return;
    }
    const bool left = ui::kPageHalves.left.Contains(x, y);
    switch (g_panelLayout) {
        case kLeftPageOpen:
            if (left) HandleLeftPanelPress();
            break;
        case kRightPageOpen:
            if (ui::kPageHalves.right.Contains(x, y)) HandleRightPanelPress();
            break;
        case kBothPagesOpen:
            // With both pages open there is no game view between them to catch a press, so
            // whatever is not left goes right.
            if (left)
                HandleLeftPanelPress();
            else
                HandleRightPanelPress();
            break;
        default:
            break;
    }
}

void HandleMouseRelease() {
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (g_mainMenuOpen == 1) {
        // The drag, if any, is ended by the window procedure: never dropped.
        MainMenuRelease(x, y);
        return;
    }
    switch (g_panelLayout) {
        case kNoPageOpen:
            Drop();
            break;
        case kLeftPageOpen:
            if (ui::kPageHalves.left.Contains(x, y))
                HandleLeftPanelRelease();
            else
                Drop();
            break;
        case kRightPageOpen:
            if (ui::kPageHalves.right.Contains(x, y))
                HandleRightPanelRelease();
            else
                Drop();
            break;
        case kBothPagesOpen:
            // Both handlers run wherever the cursor is, so each must test the position itself.
            // Nothing is dropped on the ground in this layout.
            HandleLeftPanelRelease();
            HandleRightPanelRelease();
            break;
        default:
            break;
    }
    // Cleared last, because Drop still needs to see the drag.
    g_dragging = 0;
}
