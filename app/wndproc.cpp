/*
 * Turns window messages into game input. MainWndProc passes keys to OnKeyDown, which edits the
 * typed line in g_hangulInput or, while input is off, hands them to HandleKeyDown; Enter sends the
 * line as chat, a whisper or a gold amount, as g_numberBoxPurpose and g_chatMode decide. Mouse
 * buttons go through RoutePress and RouteRelease, which choose between status bar and interface
 * and remember which button owns a drag. Closing the window is refused during the combat lock and
 * otherwise leads to shutdown and the quit message that ends the message loop.
 */
#include "app/wndproc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "core/command_state.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/player.h"
#include "core/random.h"
#include "core/run_end.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "net/commands.h"
#include "net/slash.h"
#include "screens/loading.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/panels.h"
#include "ui/regions.h"
#include "ui/statusbar.h"
#include "world/actors.h"

namespace app {

void ClearHistory() {
    std::memset(g_inputHistory, 0, sizeof g_inputHistory);
    g_inputHistoryCursor = 0;
}

// There are just two outcomes: a point off the status bar counts as interface, the map included.
MouseTarget MouseTargetOf(i32 x, i32 y, bool left) {
    return ui::OnStatusBar(x, y, left, g_menuPopupOpen == 1) ? MouseTarget::StatusBar
                                                             : MouseTarget::Interface;
}

}  // namespace app

namespace {

constexpr int kChatLimit = 60;

// The text must not point into g_hangulInput, which is cleared before the copy; BuildWhisperLine
// assembles its line in a local buffer for this reason.
void SetTypedLine(const char* text, int n) {
    g_hangulInput.Clear();
    std::memcpy(g_hangulInput.text, text, n);
    g_hangulInput.length = n;
}

// The cursor names the slot written next, and the oldest line is overwritten once the ring is
// full. After a store it stands one past the new line, so the first Up brings that line back.
// Browsing moves the same cursor, so a line sent after browsing is stored where the browsing
// stopped.
void StoreHistory(const char* text, int n) {
    std::memcpy(g_inputHistory[g_inputHistoryCursor], text, n);
    g_inputHistory[g_inputHistoryCursor][n] = '\0';
    g_inputHistoryCursor = (g_inputHistoryCursor + 1) % kInputHistoryLines;
}

// Cuts the typed line to at most `limit` bytes without splitting a code;
// the first `head` bytes (a whisper's marker and index) stay whole.
int CutTypedLine(int limit, int head = 0) {
    const int n = g_hangulInput.length;
    // With limit 60 and head 3, a 70-byte line keeps its 3 bytes and at most 57 of the other 67;
    // the result is 59 if a two-byte code would straddle the end. The line must hold at least
    // `head` bytes.
    const int cut =
        head + static_cast<int>(Cp949CutLength(g_hangulInput.text + head, n - head, limit - head));
    g_hangulInput.length = cut;
    return cut;
}

// The field needs 13 bytes: up to 12 of text and the terminator. Longer text is cut without
// notice.
void CopyField(char* field, const char* text) {
    const size_t n = std::strlen(text);
    const size_t k = n < 12 ? n : 12;
    std::memcpy(field, text, k);
    field[k] = '\0';
}

// Input is switched off whatever the line holds. Outside the world the committed line stays in the
// buffer; in the world it is cleared at the end, also when it was refused.
void OnEnter() {
    g_inputEnabled = 0;
    g_hangulInput.Commit();
    if (g_inWorld.load() != 1) return;
    const char* line = g_hangulInput.text;
    const i32 now = g_clock.now;
    switch (g_numberBoxPurpose) {
        case 0:
            // A line the parser does not take goes on as ordinary chat, in the form the parser
            // left it.
            if (line[0] == '/' && ParseSlashCommand(g_hangulInput.text, &g_hangulInput.length,
                                                    static_cast<i32>(sizeof g_hangulInput.text)))
                break;
            // A command may have rewritten the line and its length.
            if (g_hangulInput.length == 0) break;
            if (g_chatMode == 0) {
                // The cut comes first, so that the history and the server get the same bytes.
                const int cut = CutTypedLine(kChatLimit);
                StoreHistory(line, cut);
                SendChatMessage(0, line, cut);
                g_lastChatTime = now;
            } else if (g_chatMode == 1) {
                // The head of 3 protects the '@' and the two index bytes, which are not text and
                // must not be judged as character codes. It leaves 57 bytes for the message.
                if (BuildWhisperLine())
                    SendChatMessage(0, g_hangulInput.text, CutTypedLine(kChatLimit, 3));
            } else if (g_chatMode == 2) {
                const CharInfo* me = FindOwnCharacter();
                const bool inGuild = me && me->guild != 0;
                if (inGuild) {
                    const int cut = CutTypedLine(kChatLimit);  // 60 text bytes after the '~'
                    StoreHistory(line, cut);
                    SendChatMessage('~', line, cut);
                    g_lastChatTime = now;
                } else {
                    ShowSystemMessage("문파채팅은 문파에 속한 사람만 가능합니다.");
                }
            } else if (g_chatMode == 3) {
                ShowSystemMessage("그룹채팅은 무리형성을 한 사람만 가능합니다.");
            }
            break;
        case 1:
        case 2:
        case 3: {
            // An empty or non-numeric line gives 0 and is refused like a zero amount. With a limit
            // of 500, "500" passes and "501" does not.
            const int amount = std::atoi(line);
            const bool ok = amount > 0 && amount <= g_numberBoxLimit;
            if (g_numberBoxPurpose == 1) {
                if (ok) {
                    // The narrowing keeps the amount whole as long as g_numberBoxLimit is at most
                    // 65535.
                    g_dropGoldAmount = static_cast<u16>(amount);
                    SendDropItem(0);
                } else {
                    ShowSystemMessage("금은 65000 까지 가능합니다.");
                }
            } else if (g_numberBoxPurpose == 2) {
                if (ok) {
                    g_exchangeGoldAmount = amount;
                    SendExchange(1, 0);
                } else {
                    ShowSystemMessage("금은 님이 가진것만큼만 가능합니다.");
                }
            } else {
                if (ok) {
                    g_exchangeGoldAmount = amount;
                    SendExchange(2, g_exchangeRow);
                } else {
                    ShowSystemMessage("금은 이미올려진 값만큼만 가능합니다.");
                }
            }
            // The box closes after a refused amount too, and the next typed line is chat again.
            g_numberBoxPurpose = 0;
            g_inputMaxLength = 60;
            break;
        }
        default:
            break;
    }
    g_hangulInput.Clear();
}

// Enter is the one key that returns early while input is on. Tab, Escape and the arrows do their
// work and then still reach the room and purpose tests at the end.
plat::LResult OnKeyDown(plat::WindowId w, plat::WParam wp, plat::LParam lp) {
    g_lastKey = static_cast<i32>(wp);
    if (g_inputEnabled != 1) {
        HandleKeyDown(static_cast<int>(wp));
        return plat::DefWindowProc(w, plat::kMsgKeyDown, wp, lp);
    }
    const int vk = static_cast<int>(wp);
    if (vk == plat::kVkReturn) {
        OnEnter();
        return 0;
    }
    if (vk == plat::kVkTab && g_inWorld.load() == 0) {
        char* from = g_loginField == 0 ? g_loginId : g_loginPassword;
        const char* other = g_loginField == 0 ? g_loginPassword : g_loginId;
        // The typed text has to be saved before SetTypedLine clears it to show the other field;
        // g_loginField flips last because both pointers were chosen by its old value.
        CopyField(from, g_hangulInput.text);
        SetTypedLine(other, static_cast<int>(std::strlen(other)));
        g_loginField = g_loginField == 0 ? 1 : 0;
    } else if (vk == plat::kVkEscape && g_inWorld.load() == 1) {
        g_hangulInput.Clear();
        g_inputEnabled = 0;
        // Leaving a number box also drops its purpose, or the next line typed would be read as an
        // amount.
        if (g_numberBoxPurpose != 0) {
            g_numberBoxPurpose = 0;
            g_dropGoldAmount = 0;
            g_inputMaxLength = 60;
        }
    } else if ((vk == plat::kVkUp || vk == plat::kVkDown) && g_inWorld.load() == 1) {
        // Adding the ring size before subtracting keeps the remainder from going negative: Up from
        // slot 0 leads to the last slot.
        g_inputHistoryCursor =
            vk == plat::kVkUp ? (g_inputHistoryCursor + kInputHistoryLines - 1) % kInputHistoryLines
                              : (g_inputHistoryCursor + 1) % kInputHistoryLines;
        const char* h = g_inputHistory[g_inputHistoryCursor];
        SetTypedLine(h, static_cast<int>(strnlen(h, 99)));
    }
    // With a maximum of 60, a key is taken up to length 58, which leaves the two bytes a Hangul
    // code needs. At 59 only Backspace gets through.
    const bool roomLeft = g_hangulInput.length < g_inputMaxLength - 1 || vk == plat::kVkBack;
    bool offer = false;
    // Purposes 0 and 4 take any key and the gold boxes 1 to 3 digits and Backspace; with a higher
    // purpose nothing reaches the line.
    if (g_numberBoxPurpose == 0 || g_numberBoxPurpose == 4)
        offer = true;
    else if (g_numberBoxPurpose <= 3)
        offer = (vk >= '0' && vk <= '9') || vk == plat::kVkBack;
    if (roomLeft && offer) g_hangulInput.OnKey(static_cast<u8>(wp & 0xFF));
    return plat::DefWindowProc(w, plat::kMsgKeyDown, wp, lp);
}

bool Dragging() {
    return g_dragging != 0 || g_draggingSpell != 0;
}

// What a drag holds, so that a release of the other button can leave it be.
struct DragState {
    u8 dragging, draggingSpell;
    u16 draggedSpell, draggedSlot;
};

// Lowers the two flags only, so that Dragging() is false for the handler that runs next. The spell
// and slot are saved too, in case that handler changes them.
DragState TakeDrag() {
    const DragState d{g_dragging, g_draggingSpell, g_draggedSpell, g_draggedSlot};
    g_dragging = 0;
    g_draggingSpell = 0;
    return d;
}

void PutDrag(const DragState& d) {
    g_dragging = d.dragging;
    g_draggingSpell = d.draggingSpell;
    g_draggedSpell = d.draggedSpell;
    g_draggedSlot = d.draggedSlot;
}

// The button whose press started the drag in progress: 1 left, 2 right. The
// bag and the spell book start drags on a left press only, so a drag found
// without one belongs to the left button.
u8 g_dragButton = 0;

void RoutePress(bool left) {
    if (g_inWorld.load() != 1) return;
    if (!left) g_rightClick = 1;
    // Noted before the handlers run, because they may start or end a drag. If the left button
    // started one, a right press during it finds wasDragging true and leaves the owner at 1.
    const bool wasDragging = Dragging();
    if (app::MouseTargetOf(g_mousePos.x, g_mousePos.y, left) == app::MouseTarget::StatusBar)
        HandleStatusBarPress();
    else
        HandleMousePress();
    if (!Dragging())
        g_dragButton = 0;
    else if (!wasDragging)
        g_dragButton = left ? 1 : 2;
}

// A drag ends only on the release of the button that started it: the other
// button's release is handled as if nothing were dragged, and the drag goes
// on afterwards.
void RouteRelease(bool left) {
    // Example: the left button drags an item and the right one is released. Owner 1 differs from
    // button 2, so the drag is hidden, the release handled, and the drag put back.
    if (g_inWorld.load() != 1) return;
    const u8 button = left ? 1 : 2;
    const u8 owner = g_dragButton ? g_dragButton : 1;
    const bool keepDrag = Dragging() && owner != button;
    const DragState kept = keepDrag ? TakeDrag() : DragState{};
    if (app::MouseTargetOf(g_mousePos.x, g_mousePos.y, left) == app::MouseTarget::StatusBar)
        HandleStatusBarRelease();
    else
        HandleMouseRelease();
    if (left) {
        EndPressedLooks();
    } else {
        // Must come before PutDrag, which would otherwise have its restored flag wiped by a right
        // release.
        g_dragging = 0;
        g_rightClick = 0;
    }
    if (keepDrag)
        PutDrag(kept);
    else
        g_dragButton = 0;
}

}  // namespace

// Expects "name message" in the typed line. When the name belongs to a present character, the line
// becomes '@', the character's index in two bytes and the message, and the result is 1. Otherwise
// it returns 0 and leaves the line as it was.
int BuildWhisperLine() {
    const char* line = g_hangulInput.text;
    const int n = g_hangulInput.length;
    int space = -1;
    // The space must be among the first 16 bytes, so the name is at most 15 bytes and
    // g_whisperTarget needs 16 with its terminator.
    for (int i = 0; i < 16 && i < n; ++i)
        if (line[i] == ' ') {
            space = i;
            break;
        }
    // Also covers a missing space, as -1 is below 3. "abcd hi" passes with space 4 and 2 message
    // bytes; "abc hi" is dropped without a message to the player.
    if (space <= 3 || n - space - 1 < 2) return 0;
    std::memcpy(g_whisperTarget, line, space);
    g_whisperTarget[space] = '\0';
    char name[64] = {};
    // The typed name is Johab, while the character names are compared in Wansung.
    JohabToWansung(g_whisperTarget, name);
    // Keeps the search inside the table even if the highest index has run past its capacity. Slot
    // 0 is not searched.
    const int last =
        g_highestCharIndex < g_characterCapacity ? g_highestCharIndex : g_characterCapacity - 1;
    for (int k = 1; k <= last; ++k) {
        const CharInfo& c = g_characters[k];
        // strncmp looks no further than the name field, so a longer typed name could match by its
        // beginning; the length test rules that out.
        if (c.present == 1 && strncmp(c.name, name, sizeof c.name) == 0 &&
            std::strlen(name) < sizeof c.name) {
            char rewritten[512] = {};
            rewritten[0] = '@';
            // Low byte first: index 300 becomes 0x2C, 0x01. For an index below 256 the third byte
            // is 0, so from here on the line must be handled by its length, not as a terminated
            // string.
            rewritten[1] = static_cast<char>(k & 0xFF);
            rewritten[2] = static_cast<char>(k >> 8);
            const int rest = n - space - 1;
            std::memcpy(rewritten + 3, line + space + 1, rest);
            SetTypedLine(rewritten, 3 + rest);
            return 1;
        }
    }
    char message[256];
    std::snprintf(message, sizeof message, "[%s] %s", name, "님은 접속해 있지 않습니다.");
    ShowSystemMessage(message);
    return 0;
}

plat::LResult MainWndProc(plat::WindowId w, u32 msg, plat::WParam wp, plat::LParam lp) {
    switch (msg) {
        case plat::kMsgCreate:
            // Hangul is composed by the program itself: no input method.
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgSize:
            // While this is 0, the message loop runs no frames and just waits for messages.
            g_windowActive = (wp == plat::kSizeMinimized || wp == plat::kSizeMaxHide) ? 0 : 1;
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgClose:
            // Returning without the default procedure is what keeps the window open until the lock
            // has run out.
            if (ClockNotBefore(g_combatLockUntil, g_clock.now)) {
                ShowSystemMessage("전투중에 나갈수 없습니다.");
                return 0;
            }
            g_loadingScreen = 0;
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgDestroy:
            // The player closed the window: what the closing breaks is no failure.
            NoteChosenEnd();
            ShutdownGame();
            // The 0 posted here comes back as the return value of RunMessageLoop.
            plat::PostQuitMessage(0);
            return 0;
        case plat::kMsgCommand:
            if (wp == plat::kCmdAltF4) {
                // Posted as a close message rather than destroying the window, so Alt+F4 meets the
                // same combat lock.
                plat::PostMessage(w, plat::kMsgClose, 0, 0);
                return 0;
            }
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgSysCommand: {
            // The low four bits are not part of the command: 0xF012 counts as 0xF010 and is
            // swallowed as well.
            const plat::WParam sc = wp & 0xFFF0;
            if (sc == 0xF000 || sc == 0xF010 || sc == 0xF030 || sc == 0xF170) return 1;
            return plat::DefWindowProc(w, msg, wp, lp);
        }
        case plat::kMsgSetCursor:
            // Reports the message as handled, so the cursor last set by plat::SetCursor stays.
            return 1;
        case plat::kMsgKeyDown:
            return OnKeyDown(w, wp, lp);
        case plat::kMsgKeyUp:
            // Done whether or not input is on, so a Shift let go after the line was closed does
            // not stay held for the next one.
            if (wp == plat::kVkShift) g_hangulInput.shift = 0;
            g_lastKey = 0;
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgLButtonDown:
            // Set before routing and outside the world too, where RoutePress returns at once.
            g_leftButtonUp = 0;
            RoutePress(true);
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgLButtonUp:
            g_leftButtonUp = 1;
            RouteRelease(true);
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgRButtonDown:
            RoutePress(false);
            return plat::DefWindowProc(w, msg, wp, lp);
        case plat::kMsgRButtonUp:
            RouteRelease(false);
            return plat::DefWindowProc(w, msg, wp, lp);
        default:
            return plat::DefWindowProc(w, msg, wp, lp);
    }
}
