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
#include "platform/text.h"

namespace plat {
namespace {

enum class ControlKind { Label, Progress, Button };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* textUtf8;
};

// The controls with ids of the dialogs the game knows, with their initial texts.
const std::vector<ControlTemplate>& TemplateOf(int resourceId) {
    static const std::vector<ControlTemplate> versionCheck = {
        {1018, ControlKind::Label, "Version 2001년 12월 14일 00시"},
        {1016, ControlKind::Label, "업데이트 서버에 접속중입니다."},
        {1004, ControlKind::Button, "취소"},
    };
    static const std::vector<ControlTemplate> download = {
        {1013, ControlKind::Label, "파일을 받고 있습니다."},
        {1010, ControlKind::Progress, ""},
        {1012, ControlKind::Label, "현재받고있는 용량"},
        {1011, ControlKind::Progress, ""},
        {1004, ControlKind::Button, "취소"},
    };
    static const std::vector<ControlTemplate> none;
    if (resourceId == 155) return versionCheck;
    if (resourceId == 103) return download;
    return none;
}

struct Control {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    WindowId window = 0;
    std::string text;  // CP949
    int position = 0;
};

struct Dialog {
    int resource = 0;
    WindowId window = 0;
    bool ended = false;
    LResult result = 0;
    std::vector<Control> controls;
};

std::mutex g_mu;
std::map<WindowId, Dialog> g_dialogs;
std::vector<WindowId> g_modal;                             // innermost last
std::map<WindowId, std::pair<WindowId, int>> g_controlOf;  // control window -> dialog, id

Control* FindControlLocked(WindowId dialog, int controlId) {
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return nullptr;
    for (Control& c : it->second.controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

LResult ControlProc(WindowId window, u32 message, WParam wParam, LParam) {
    if (message != kMsgProgressSetPos) return 0;
    std::string line;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_controlOf.find(window);
        if (it == g_controlOf.end()) return 0;
        Control* c = FindControlLocked(it->second.first, it->second.second);
        if (!c) return 0;
        int pos = wParam > 100 ? 100 : static_cast<int>(wParam);
        int old = c->position;
        c->position = pos;
        if (pos == old) return old;
        line = "dialog " + std::to_string(g_dialogs[it->second.first].resource) + " progress " +
               std::to_string(c->id) + " " + std::to_string(pos);
    }
    internal::LogLine(line);
    return 0;
}

// Adds a control window to a dialog (under g_mu).
Control& AddControlLocked(Dialog& d, int id, ControlKind kind, std::string text) {
    Control c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.window = internal::NewWindow(ControlProc, d.window);
    g_controlOf[c.window] = {d.window, id};
    d.controls.push_back(std::move(c));
    return d.controls.back();
}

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

LResult DialogRun(int resourceId, WindowId owner, DialogProc proc) {
    if (!proc || !internal::Ops()) return -1;
    WindowId dlg = internal::NewWindow(proc, owner);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        Dialog& d = g_dialogs[dlg];
        d.resource = resourceId;
        d.window = dlg;
        for (const ControlTemplate& t : TemplateOf(resourceId))
            AddControlLocked(d, t.id, t.kind, Utf8ToCp949(t.textUtf8));
        g_modal.push_back(dlg);
    }
    internal::LogLine("dialog " + std::to_string(resourceId) + " open");
    proc(dlg, kMsgInitDialog, 0, 0);
    PostMessage(dlg, kMsgPaint, 0, 0);  // shown
    LResult result = -1;
    for (;;) {
        {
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
        // The owner is disabled while the dialog is open.
        if (internal::IsInputMessage(m.message) && !BelongsToDialog(m.window, dlg)) continue;
        if (m.message == kMsgNull && m.window == dlg) continue;
        DispatchMessage(m);
    }
    {
        std::lock_guard<std::mutex> lk(g_mu);
        for (auto it = g_modal.begin(); it != g_modal.end(); ++it)
            if (*it == dlg) {
                g_modal.erase(it);
                break;
            }
    }
    DestroyWindow(dlg);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        for (const Control& c : g_dialogs[dlg].controls) g_controlOf.erase(c.window);
        g_dialogs.erase(dlg);
    }
    internal::LogLine("dialog " + std::to_string(resourceId) + " end " + std::to_string(result));
    return result;
}

void DialogEnd(WindowId dialog, LResult result) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end() || it->second.ended) return;
    it->second.ended = true;
    it->second.result = result;
    // Wakes the modal loop when the end came from a message sent from another thread.
    PostMessage(dialog, kMsgNull, 0, 0);
}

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
        c->text = text;
    }
    internal::LogLine("dialog " + std::to_string(resource) + " text " + std::to_string(controlId) +
                      " " + Cp949ToUtf8(text));
}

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
