#include "ui/keys.h"

#include <cstring>

#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/interface_state.h"
#include "core/player.h"
#include "core/quick_slots.h"
#include "core/run_end.h"
#include "core/tables.h"
#include "display/display_setup.h"
#include "net/commands.h"
#include "platform/window.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"

namespace {

constexpr u16 kChatOffsetLeftPage = 320;
constexpr int kSchoolCount = 4;
constexpr u16 kNoSpell = 255;
constexpr int kWhisperNameBytes = 12;
constexpr i32 kChatReopenMs = 200;

// The chat boxes move right of the left page while it is open alone.
void FollowLayoutWithChat() {
    g_chatOffsetX = g_panelLayout == kLeftPageOpen ? kChatOffsetLeftPage : 0;
}

// A quick slot names bag slots 1..89; anything else is an empty quick slot.
bool NamesBagSlot(u32 slot) {
    return slot >= 1 && BagSlotValid(slot);
}

bool QuickSlotKind(u16 code) {
    const int kind = ItemKind(code);
    return kind == 1 || kind == 2 || kind == 13 || kind == 15;
}

bool ShownInAQuickSlot(u16 code) {
    // Compares item codes and not slot numbers, so another stack of the same item also counts as
    // shown.
    for (int m = 0; m < kItemQuickSlots; ++m)
        if (NamesBagSlot(g_quickSlots[m]) && BagItemCode(g_quickSlots[m]) == code) return true;
    return false;
}

void CancelExchange() {
    SendExchange(9, 0);
}

void RightPageKeys(int vk) {
    if (!RightPageOpen(g_panelLayout)) return;
    if (g_rightPanel == kBagPage && vk >= '1' && vk <= '6') {
        g_bagScroll = static_cast<i16>((vk - '1') * 5);
    } else if (g_rightPanel == kSpellBookPage) {
        if (g_spellSchool < kSchoolCount) {
            if (vk >= '1' && vk <= '9') g_spellPage[g_spellSchool] = static_cast<u8>(vk - '1');
            if (vk == '0') g_spellPage[g_spellSchool] = 9;
        }
        if (vk == plat::kVkTab)
            g_spellSchool = g_spellSchool >= kSchoolCount - 1 ? 0 : g_spellSchool + 1;
    }
}

// C: the left page opens showing the character window. With the left page
// open it closes, except that with the left page alone and another page
// shown it switches to the character window.
void CharacterKey() {
    g_mainMenuOpen = 0;
    const u8 layout = g_panelLayout;
    if (!LeftPageOpen(layout))
        g_panelLayout = WithPage(layout, kLeftPageOpen, true);
    else if (RightPageOpen(layout) || g_leftPanel == kCharacterPage)
        g_panelLayout = WithPage(layout, kLeftPageOpen, false);
    FollowLayoutWithChat();
    g_leftPanel = kCharacterPage;
    std::memset(&g_sellList, 0, sizeof g_sellList);
}

// I (bag) and M (spell book): the right page opens showing `page`, or
// closes when it already shows it.
void RightPageKey(RightPage page) {
    g_mainMenuOpen = 0;
    const u8 layout = g_panelLayout;
    if (!RightPageOpen(layout))
        g_panelLayout = WithPage(layout, kRightPageOpen, true);
    else if (g_rightPanel == page)
        g_panelLayout = WithPage(layout, kRightPageOpen, false);
    FollowLayoutWithChat();
    g_rightPanel = page;
}

void EndExchange() {
    // The cancel is sent only for an exchange under way, and the state is tested before it is
    // cleared.
    if (g_exchangeState > 0) CancelExchange();
    g_exchangeState = 0;
}

// E: the left page opens showing the exchange, or closes (ending the
// exchange) when it already shows it.
void ExchangeKey() {
    g_mainMenuOpen = 0;
    const u8 layout = g_panelLayout;
    if (!LeftPageOpen(layout)) {
        g_panelLayout = WithPage(layout, kLeftPageOpen, true);
    } else if (g_leftPanel == kExchangePage) {
        g_panelLayout = WithPage(layout, kLeftPageOpen, false);
        EndExchange();
    }
    FollowLayoutWithChat();
    g_leftPanel = kExchangePage;
}

// Whisper mode: the typed line starts with the last partner's name (at
// most 12 bytes) and, for a name of 4 bytes or more, a blank.
void FillWhisperName() {
    // The bounded length lets a name fill all 12 bytes without a terminator.
    const size_t n = strnlen(g_whisperTarget, kWhisperNameBytes);
    // Comes before the copy, since it also drops a half-typed syllable that would otherwise be
    // added after the name.
    g_hangulInput.Clear();
    std::memcpy(g_hangulInput.text, g_whisperTarget, n);
    g_hangulInput.text[n] = '\0';
    g_hangulInput.length = static_cast<i32>(n);
    if (n > 3) g_hangulInput.text[g_hangulInput.length++] = ' ';
}

void EnterKey() {
    const i32 now = g_clock.now;
    if (ClockPassed(now, g_lastChatTime, kChatReopenMs)) {
        g_inputEnabled = 1;
        g_lastChatTime = now;
    }
    if (g_chatMode == 1) FillWhisperName();
}

void EscapeKey() {
    if (g_panelLayout == kNoPageOpen) {
        g_mainMenuOpen = g_mainMenuOpen ? 0 : 1;
    } else {
        g_panelLayout = kNoPageOpen;
        g_rightPanel = kBagPage;
        g_leftPanel = kCharacterPage;
    }
    SaveSettings();
    if (g_exchangeState > 0) CancelExchange();
    g_chatOffsetX = 0;
}

bool CtrlHeld() {
    // The system reports a held key in the top bit, which makes the result negative.
    return plat::GetKeyState(plat::kVkControl) < 0;
}

}  // namespace

void HandleKeyDown(int vk) {
    RightPageKeys(vk);
    if (vk == 'C') CharacterKey();
    if (vk == 'I') RightPageKey(kBagPage);
    if (vk == 'M') RightPageKey(kSpellBookPage);
    if (vk == 'E') ExchangeKey();

    if (CtrlHeld()) {
        if (vk == plat::kVkReturn) g_chatMode = static_cast<u8>((g_chatMode + 1) % 4);
        if (vk >= plat::kVkF1 && vk <= plat::kVkF4) AssignQuickSlot(vk - plat::kVkF1);
        return;
    }
    if (vk == plat::kVkReturn) {
        EnterKey();
    } else if (vk == plat::kVkEscape) {
        EscapeKey();
    } else if (vk == plat::kVkSpace) {
        g_runMode = g_runMode ? 0 : 1;
    } else if (vk >= plat::kVkF1 && vk <= kVkF8) {
        if (g_inWorld.load() == 1) UseQuickSlot(vk - plat::kVkF1);
    } else if (vk == kVkF11) {
        g_pkMode = g_pkMode ? 0 : 1;
    }
}

void UseQuickSlot(int n) {
    if (n >= 0 && n < kItemQuickSlots) {
        const u16 s = g_quickSlots[n];
        if (!NamesBagSlot(s)) return;
        // Read before the bag slot is cleared below, because the rebind needs the code of the item
        // just used.
        const u16 code = BagItemCode(s);
        SendUseItem(static_cast<u8>(s), 0);
        // Potions are used up at once: the quick slot moves on to the next
        // stack of the same item.
        if (ItemKind(code) < 3) {
            // Cleared before the rebind, so the used stack is already gone when another one is
            // looked for.
            g_inventory[kBagBase + s] = 0;
            RebindQuickSlot(n, code);
        }
    } else if (n >= kItemQuickSlots && n < 2 * kItemQuickSlots) {
        const u16 spell = g_spellQuickSlots[n - kItemQuickSlots];
        // An empty quick slot or a spell not learned leaves the current selection as it is.
        if (spell != kNoSpell && SpellLevel(spell) != 0) g_selectedSpell = static_cast<u8>(spell);
    }
}

void AssignQuickSlot(int n) {
    if (n < 0 || n >= kItemQuickSlots) return;
    if (!RightPageOpen(g_panelLayout) || g_rightPanel != kBagPage) return;
    const i32 x = g_mousePos.x, y = g_mousePos.y;
    if (!ui::kBag.grid.Contains(x, y)) return;
    const i32 s = ui::BagSlotAt(x, y, g_bagScroll);
    if (s < 0 || !NamesBagSlot(static_cast<u32>(s))) return;
    const u16 code = BagItemCode(static_cast<u32>(s));
    if (!QuickSlotKind(code) || ShownInAQuickSlot(code)) return;
    // The count follows at the next recount.
    g_quickSlots[n] = static_cast<u16>(s);
}

void MenuLeave() {
    const i32 now = g_clock.now;
    if (!ClockNotBefore(g_combatLockUntil, now) || g_hp == 0)
        SendLeave(0);
    else
        ShowSystemMessage("전투중에 나갈수 없습니다.");
    g_mainMenuOpen = 0;
}

void MenuQuit() {
    const i32 now = g_clock.now;
    if (!ClockNotBefore(g_combatLockUntil, now)) {
        // The server closes the connection on the quit: that is no failure.
        NoteChosenEnd();
        g_playPhase = 2;
        g_inWorld = 0;
        SendLeave(1);
    } else {
        ShowSystemMessage("전투중에 나갈수 없습니다.");
    }
    g_mainMenuOpen = 0;
}

void DropDraggedItem() {
    SendDropItem(static_cast<u8>(g_draggedSlot));
}

int CountDigits(i32 n) {
    int digits = 1;
    // The limits are 9, 99, 999 and so on: 100 passes two and gives 3. They are 64 bits wide
    // because a ten-digit number is compared with 9,999,999,999. Negative numbers give 1.
    for (i64 limit = 9; n > limit; limit = limit * 10 + 9) ++digits;
    return digits;
}
