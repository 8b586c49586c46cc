// Message boxes, starting a program, and the update check's modal dialogs.
// A dialog is a window of the message system with one child window per
// control; its modal loop runs on the queue's thread and keeps the owner's
// input away while it is open.
#include "platform/dialog.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/backend_internal.h"
#include "platform/display.h"
#include "platform/text.h"

namespace plat {
namespace {

using ControlKind = DialogItemKind;

// A control in dialog units (two pixels each).
struct ControlTemplate {
    int id;  // -1: a control the program never addresses
    ControlKind kind;
    int x, y, w, h;
    const char* textUtf8;
};

struct DialogTemplate {
    int w = 0, h = 0;  // dialog units
    const char* captionUtf8 = "";
    std::vector<ControlTemplate> controls;
};

// The dialogs the game knows, with their initial texts.
const DialogTemplate& TemplateOf(int resourceId) {
    // Positions are relative to the dialog's client area, below any caption. The ids here are the
    // ones FindControlLocked matches, and 1004 must remain a Button for OnCancel to accept clicks
    // on it.
    static const DialogTemplate versionCheck = {
        171,
        96,
        "",
        {
            {-1, ControlKind::Label, 46, 19, 73, 11, "벨모라"},
            {1018, ControlKind::Label, 33, 36, 109, 9, "Version 2001년 12월 14일 00시"},
            {-1, ControlKind::Group, 7, 46, 157, 43, ""},
            {1016, ControlKind::Label, 18, 58, 140, 9, "업데이트 서버에 접속중입니다."},
            {1004, ControlKind::Button, 60, 71, 51, 13, "취소"},
        }};
    static const DialogTemplate download = {
        180,
        145,
        "벨모라",
        {
            {-1, ControlKind::Group, 44, 7, 100, 21, ""},
            {1013, ControlKind::Label, 52, 14, 86, 10, "파일을 받고 있습니다."},
            {-1, ControlKind::LabelLeft, 65, 36, 53, 8, "전체받은 용량"},
            {1010, ControlKind::Progress, 9, 48, 162, 7, ""},
            {1012, ControlKind::LabelLeft, 59, 82, 73, 9, "현재받고있는 용량"},
            {1011, ControlKind::Progress, 9, 96, 162, 7, ""},
            {1004, ControlKind::Button, 68, 124, 48, 12, "취소"},
        }};
    // Fallback for any other id: an empty frame of 240x120 pixels, to which the program can still
    // add controls by id.
    static const DialogTemplate none = {120, 60, "", {}};
    if (resourceId == 155) return versionCheck;
    if (resourceId == 103) return download;
    return none;
}

// Extra height on top of the frame, added only when the template has a caption; DialogRun moves
// the controls down by the same amount.
constexpr int kCaptionPixels = 20;

struct Control {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    DialogRect rect;  // on the screen
    WindowId window = 0;
    std::string text;  // CP949
    // Progress in percent, kept within 0..100 by ControlProc; it stays 0 for a control that gets
    // no progress message.
    int position = 0;
};

struct Dialog {
    int resource = 0;
    WindowId window = 0;
    DialogRect frame;
    std::string caption;  // UTF-8
    // Set once by DialogEnd and polled by the modal loop in DialogRun, which does the actual
    // removal.
    bool ended = false;
    LResult result = 0;
    std::vector<Control> controls;
};

// Guards the containers below. It is not recursive: functions ending in Locked expect it held,
// while ShowInnermost and the dialog procedures must be entered with it free, because they or the
// functions they call take it themselves.
std::mutex g_mu;
std::map<WindowId, Dialog> g_dialogs;
std::vector<WindowId> g_modal;                             // innermost last
std::map<WindowId, std::pair<WindowId, int>> g_controlOf;  // control window -> dialog, id

// What the back end shows of the innermost dialog (under g_mu).
DialogView ViewLocked() {
    DialogView v;
    if (g_modal.empty()) return v;
    auto it = g_dialogs.find(g_modal.back());
    if (it == g_dialogs.end()) return v;
    const Dialog& d = it->second;
    v.open = true;
    v.resource = d.resource;
    v.frame = d.frame;
    v.captionUtf8 = d.caption;
    for (const Control& c : d.controls) {
        // Such controls have no place on the screen, but their text and position can still be set
        // and read.
        if (c.rect.w == 0) continue;  // made by the program, not in the template
        v.items.push_back({c.id, c.kind, c.rect, Cp949ToUtf8(c.text), c.position});
    }
    return v;
}

// Copies the view under the lock and hands it over after releasing it, so the back end's
// ShowDialog does not run with g_mu held. With no dialog left the view has open false, which tells
// the back end to take the picture away.
void ShowInnermost() {
    DialogView v;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        v = ViewLocked();
    }
    if (internal::BackendOps* ops = internal::Ops()) ops->ShowDialog(v);
}

// Returns the first control with the id, or null. The pointer goes into a vector, so it holds only
// under g_mu and until another control is added to the dialog.
Control* FindControlLocked(WindowId dialog, int controlId) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return nullptr;
    for (Control& c : it->second.controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

// Window procedure shared by all controls; it acts only on the progress message. The window leads
// through g_controlOf to the dialog and control id, and a control whose dialog is already gone is
// ignored.
LResult ControlProc(WindowId window, u32 message, WParam wParam, LParam) {
    if (message != kMsgProgressSetPos) return 0;
    std::string line;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_controlOf.find(window);
        if (it == g_controlOf.end()) return 0;
        Control* c = FindControlLocked(it->second.first, it->second.second);
        if (!c) return 0;
        // Clamped before it is stored: 250 becomes 100.
        int pos = wParam > 100 ? 100 : static_cast<int>(wParam);
        int old = c->position;
        c->position = pos;
        // An unchanged position is neither logged nor shown again, so a sender may repeat the same
        // percentage cheaply.
        if (pos == old) return old;
        line = "dialog " + std::to_string(g_dialogs[it->second.first].resource) + " progress " +
               std::to_string(c->id) + " " + std::to_string(pos);
    }
    internal::LogLine(line);
    ShowInnermost();
    return 0;
}

// Adds a control window to a dialog (under g_mu).
Control& AddControlLocked(Dialog& d, int id, ControlKind kind, std::string text,
                          DialogRect rect = {}) {
    // The default empty rect marks a control made by the program, which ViewLocked leaves out. The
    // returned reference is valid only until the next control is added, as the vector may move its
    // elements.
    Control c;
    c.id = id;
    c.kind = kind;
    c.rect = rect;
    c.text = std::move(text);
    c.window = internal::NewWindow(ControlProc, d.window);
    g_controlOf[c.window] = {d.window, id};
    d.controls.push_back(std::move(c));
    return d.controls.back();
}

constexpr int kCancelId = 1004;

// Compares x and y directly with the button's rect, since both are positions on the 640x480
// screen.
bool OnCancel(WindowId dialog, int x, int y) {
    std::lock_guard<std::mutex> lk(g_mu);
    Control* c = FindControlLocked(dialog, kCancelId);
    return c && c->kind == ControlKind::Button && c->rect.Contains(x, y);
}

// True for the dialog's own window and for its controls; DialogRun uses it to tell the dialog's
// input from that of other windows.
bool BelongsToDialog(WindowId window, WindowId dialog) {
    if (window == dialog) return true;
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_controlOf.find(window);
    return it != g_controlOf.end() && it->second.first == dialog;
}

}  // namespace

namespace internal {

WindowId OpenDialog() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_modal.empty() ? 0 : g_modal.back();
}

void ResetDialogService() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_dialogs.clear();
    g_modal.clear();
    g_controlOf.clear();
}

}  // namespace internal

int MessageBox(WindowId, const char* textCp949, const char* captionCp949, u32 flags) {
    std::string text = Cp949ToUtf8(textCp949 ? textCp949 : "");
    std::string caption = Cp949ToUtf8(captionCp949 ? captionCp949 : "");
    internal::BackendOps* ops = internal::Ops();
    // Without a back end the text goes to stderr and counts as confirmed, so messages before Init
    // or after Shutdown are not lost.
    if (!ops) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return kIdOk;
    }
    return ops->MessageBox(text, caption, flags);
}

bool ShellOpen(const char* file) {
    internal::BackendOps* ops = internal::Ops();
    if (!ops || !file || !*file) return false;
    return ops->ShellOpen(file);
}

// Creates the dialog and its controls, shows it, sends kMsgInitDialog directly, then dispatches
// messages until DialogEnd, a quit or a shutdown. It blocks its caller throughout. The result is
// -1 when the dialog cannot start or is cut short, so a procedure should end with another value if
// the caller must tell these apart.
LResult DialogRun(int resourceId, WindowId owner, DialogProc proc) {
    if (!proc || !internal::Ops()) return -1;
    WindowId dlg = internal::NewWindow(proc, owner);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        Dialog& d = g_dialogs[dlg];
        d.resource = resourceId;
        d.window = dlg;
        const DialogTemplate& t = TemplateOf(resourceId);
        d.caption = t.captionUtf8;
        int top = *t.captionUtf8 ? kCaptionPixels : 0;
        // Two pixels per unit, then centred: the download dialog of 180x145 units with a caption
        // is 360x310 pixels at (140, 85). Its Cancel button at (68, 124) lands at (276, 353).
        d.frame = {0, 0, t.w * 2, t.h * 2 + top};
        d.frame.x = (kScreenWidth - d.frame.w) / 2;
        d.frame.y = (kScreenHeight - d.frame.h) / 2;
        for (const ControlTemplate& c : t.controls)
            AddControlLocked(d, c.id, c.kind, Utf8ToCp949(c.textUtf8),
                             {d.frame.x + c.x * 2, d.frame.y + top + c.y * 2, c.w * 2, c.h * 2});
        g_modal.push_back(dlg);
    }
    ShowInnermost();
    internal::LogLine("dialog " + std::to_string(resourceId) + " open");
    // Called with g_mu free, because the procedure may set texts or even end the dialog here. An
    // end at this point is seen before the loop takes its first message.
    proc(dlg, kMsgInitDialog, 0, 0);
    PostMessage(dlg, kMsgPaint, 0, 0);  // shown
    LResult result = -1;
    // True between a button press on Cancel and the next release, so a press elsewhere that is
    // dragged onto Cancel does nothing.
    bool cancelArmed = false;
    for (;;) {
        {
            // The end is checked before each wait; otherwise a dialog ended by the last dispatched
            // message would wait for one more. The lock is released before TakeMessage, so other
            // threads can update the dialog meanwhile.
            std::lock_guard<std::mutex> lk(g_mu);
            Dialog& d = g_dialogs[dlg];
            if (d.ended) {
                result = d.result;
                break;
            }
        }
        Message m;
        if (!internal::TakeMessage(&m)) break;  // shut down, or not the queue's thread
        if (m.message == kMsgQuit) {
            // The quit is for the main loop: hand it on and end the dialog.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        // The owner is disabled while the dialog is open; a click on the
        // dialog's Cancel button (pressed and released on it) is its command.
        if (internal::IsInputMessage(m.message) && !BelongsToDialog(m.window, dlg)) {
            if (m.message == kMsgLButtonDown || m.message == kMsgLButtonUp) {
                bool on = OnCancel(dlg, PointX(m.lParam), PointY(m.lParam));
                if (m.message == kMsgLButtonDown)
                    cancelArmed = on;
                else if (cancelArmed && on)
                    PostMessage(dlg, kMsgCommand, kCancelId, 0);
                if (m.message == kMsgLButtonUp) cancelArmed = false;
            }
            // Input for other windows is dropped, not kept for later: the owner does not get it
            // after the dialog closes.
            continue;
        }
        // Only the wake-up from DialogEnd; going round the loop again is what notices the end.
        if (m.message == kMsgNull && m.window == dlg) continue;
        DispatchMessage(m);
    }
    {
        std::lock_guard<std::mutex> lk(g_mu);
        // Searched by value, so nothing happens if ResetDialogService has already emptied the list
        // during a shutdown.
        for (auto it = g_modal.begin(); it != g_modal.end(); ++it)
            if (*it == dlg) {
                g_modal.erase(it);
                break;
            }
    }
    DestroyWindow(dlg);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        // The control list lives in the dialog, so the reverse entries must go before the dialog
        // itself is erased.
        for (const Control& c : g_dialogs[dlg].controls) g_controlOf.erase(c.window);
        g_dialogs.erase(dlg);
    }
    // Brings back the dialog underneath when this one was nested, or reports that none is open.
    ShowInnermost();
    internal::LogLine("dialog " + std::to_string(resourceId) + " end " + std::to_string(result));
    return result;
}

// Only records the result and wakes the loop, so it may be called from inside the dialog's
// procedure. The first call wins; later ones and unknown dialogs are ignored.
void DialogEnd(WindowId dialog, LResult result) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end() || it->second.ended) return;
    it->second.ended = true;
    it->second.result = result;
    // Wakes the modal loop when the end came from a message sent from another thread.
    PostMessage(dialog, kMsgNull, 0, 0);
}

// Returns the control's window, adding an invisible label for an unknown id so that messages have
// a target. It gives 0 only when the dialog itself does not exist.
WindowId DialogItem(WindowId dialog, int controlId) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (Control* c = FindControlLocked(dialog, controlId)) return c->window;
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return 0;
    return AddControlLocked(it->second, controlId, ControlKind::Label, "").window;
}

void DialogSetText(WindowId dialog, int controlId, const char* textCp949) {
    std::string text = textCp949 ? textCp949 : "";
    int resource = 0;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_dialogs.find(dialog);
        if (it == g_dialogs.end()) return;
        resource = it->second.resource;
        Control* c = FindControlLocked(dialog, controlId);
        if (!c) c = &AddControlLocked(it->second, controlId, ControlKind::Label, "");
        // The text is stored as CP949 and converted only for the log and the view, so
        // DialogGetText returns the same bytes.
        c->text = text;
    }
    internal::LogLine("dialog " + std::to_string(resource) + " text " + std::to_string(controlId) +
                      " " + Cp949ToUtf8(text));
    ShowInnermost();
}

// Unlike DialogItem and DialogSetText this adds nothing: an unknown dialog or id gives an empty
// string.
std::string DialogGetText(WindowId dialog, int controlId) {
    std::lock_guard<std::mutex> lk(g_mu);
    Control* c = FindControlLocked(dialog, controlId);
    return c ? c->text : std::string();
}

int ProgressPosition(WindowId dialog, int controlId) {
    std::lock_guard<std::mutex> lk(g_mu);
    Control* c = FindControlLocked(dialog, controlId);
    return c ? c->position : 0;
}

}  // namespace plat
