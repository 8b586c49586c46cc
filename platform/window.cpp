// The window registry, the main thread's message queue and the input state.
// Back ends hand their events to the Input* functions; the queue's owner
// takes them with PeekMessage/GetMessage and dispatches them here.
#include "platform/window.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend_internal.h"
#include "platform/clock.h"
#include "platform/clock_internal.h"
#include "platform/display.h"

namespace plat {
namespace {

// One registered window, held in g_windows under its id. A parent of 0 means it has none;
// DestroyWindow uses the field to find the windows that go down with it.
struct WindowRec {
    WndProc proc = nullptr;
    WindowId parent = 0;
};

// One SendMessage call from another thread. Sender and owner share it through a shared_ptr, so it
// outlives whichever side lets go first. The result stays 0 when done is set without the procedure
// having run, as RemoveWindow and WakeAll do.
struct PendingSend {
    Message msg;
    LResult result = 0;
    bool done = false;
};

// Guards the queue, the pending sends, the window table and the plain flags below. It is not
// recursive, so it must be released before a window procedure or a back end operation runs: both
// can come back into functions that lock it.
std::mutex g_mu;
std::condition_variable g_cv;      // the owner waits here for messages
std::condition_variable g_sentCv;  // senders wait here for their reply
std::deque<Message> g_queue;
std::deque<std::shared_ptr<PendingSend>> g_sends;
std::map<WindowId, WindowRec> g_windows;
WindowId g_main = 0;
WindowId g_nextId = 1;
// The one thread that may take messages. The default id matches no running thread, so IsOwner is
// false everywhere until SetQueueOwner or ResetWindowService has run.
std::atomic<std::thread::id> g_owner{};
// Quitting is a flag, not a queued message: it is reported only once the queue is empty, and
// repeated requests merge into one with the latest exit code.
bool g_quit = false;
int g_quitCode = 0;
// WakeAll raises this. Each wait loop remembers the value it started with and leaves when it
// differs, so a wake-up that falls while the lock is released is not lost.
u64 g_wakeGeneration = 0;
// A wake-up posted for the owner's timed wait (under g_mu).
bool g_wakeUp = false;
// The owner's timed waits, for tests (under g_mu).
OwnerWait g_ownerWait;
// The owner has waited since its last peek that found nothing (under g_mu).
bool g_waitedSincePeek = false;
// Input as the back end reported it (under g_mu).
bool g_leftDown = false;
bool g_rightDown = false;
bool g_displayUp = false;
bool g_active = true;

// One byte per virtual key: 0x80 while held, 0x01 for the toggle. Apart from InputSetToggle and
// the reset, these change when a message is dispatched, not when input arrives, so they match the
// message being handled.
std::array<std::atomic<u8>, 256> g_keys{};
std::atomic<int> g_cursorX{0};
std::atomic<int> g_cursorY{0};
std::atomic<int> g_cursorKind{0};

bool IsOwner() {
    return g_owner.load() == std::this_thread::get_id();
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

WndProc ProcOf(WindowId window) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : it->second.proc;
}

// Under g_mu: queue a message and wake the owner.
void PostLocked(const Message& m) {
    g_queue.push_back(m);
    g_cv.notify_all();
}

// Call under g_mu. Uses the buttons as the back end reported them, because g_keys lags behind
// until dispatch. Both buttons held gives 0x0003.
WParam ButtonFlags() {
    WParam f = 0;
    if (g_leftDown) f |= 0x0001;
    if (g_rightDown) f |= 0x0002;
    return f;
}

// Under g_mu: replies to every pending cross-thread send.
void RunSendsLocked(std::unique_lock<std::mutex>& lk) {
    while (!g_sends.empty()) {
        // Taken off the list before it is handled, so a procedure that itself peeks for messages
        // cannot run the same send twice.
        std::shared_ptr<PendingSend> s = g_sends.front();
        g_sends.pop_front();
        lk.unlock();
        LResult r = SendMessage(s->msg.window, s->msg.message, s->msg.wParam, s->msg.lParam);
        lk.lock();
        s->result = r;
        s->done = true;
        // All senders share this condition variable and each tests its own done flag, so all of
        // them have to be woken.
        g_sentCv.notify_all();
    }
}

void UpdateKeyState(const Message& m) {
    auto down = [](int vk) { g_keys[vk].fetch_or(0x80); };
    auto up = [](int vk) { g_keys[vk].fetch_and(static_cast<u8>(~0x80)); };
    switch (m.message) {
        case kMsgKeyDown:
        case kMsgSysKeyDown: {
            // The mask keeps the index inside the 256 entries even for a message posted with a
            // larger wParam.
            int vk = static_cast<int>(m.wParam & 0xFF);
            bool repeat = (static_cast<u64>(m.lParam) >> 30) & 1;
            // InputKey sets bit 30 on auto-repeat. Skipping those means a key held down flips its
            // toggle once, not once per repeat.
            if (!repeat) g_keys[vk].fetch_xor(0x01);
            down(vk);
            break;
        }
        case kMsgKeyUp:
        case kMsgSysKeyUp:
            up(static_cast<int>(m.wParam & 0xFF));
            break;
        case kMsgLButtonDown:
        case kMsgLButtonDblClk:
            down(kVkLButton);
            break;
        case kMsgLButtonUp:
            up(kVkLButton);
            break;
        case kMsgRButtonDown:
        case kMsgRButtonDblClk:
            down(kVkRButton);
            break;
        case kMsgRButtonUp:
            up(kVkRButton);
            break;
        default:
            break;
    }
}

}  // namespace

namespace internal {

// Ids count upwards and are not reused until ResetWindowService, so an old id does not reach a
// newer window.
WindowId NewWindow(WndProc proc, WindowId parent) {
    std::lock_guard<std::mutex> lk(g_mu);
    WindowId id = g_nextId++;
    g_windows[id] = WindowRec{proc, parent};
    return id;
}

// Messages already queued for the window stay in the queue; DispatchMessage later finds no
// procedure for them and returns 0.
void RemoveWindow(WindowId window) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_windows.erase(window);
    if (window == g_main) g_main = 0;
    // Replies to sends that can no longer be handled.
    for (auto it = g_sends.begin(); it != g_sends.end();) {
        if ((*it)->msg.window == window) {
            (*it)->done = true;
            it = g_sends.erase(it);
        } else {
            ++it;
        }
    }
    g_sentCv.notify_all();
}

bool IsInputMessage(u32 message) {
    return (message >= kMsgKeyDown && message <= kMsgSysKeyUp) ||
           (message >= kMsgMouseMove && message <= kMsgRButtonDblClk) || message == kMsgClose;
}

void SetQueueOwner() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_owner = std::this_thread::get_id();
}

// Blocks until there is a message or a quit request. False means the caller is not the owner or
// WakeAll was called. Pending sends are answered first, then the queue is read, then the quit
// flag.
bool TakeMessage(Message* out) {
    if (!IsOwner()) return false;
    std::unique_lock<std::mutex> lk(g_mu);
    u64 gen = g_wakeGeneration;
    for (;;) {
        // Pump runs unlocked because the Input* functions it may feed take g_mu themselves.
        lk.unlock();
        if (BackendOps* ops = Ops()) ops->Pump();
        lk.lock();
        RunSendsLocked(lk);
        if (!g_queue.empty()) {
            *out = g_queue.front();
            g_queue.pop_front();
            return true;
        }
        if (g_quit) {
            // Cleared on delivery, so one quit request yields one kMsgQuit.
            g_quit = false;
            *out = Message{0, kMsgQuit, static_cast<WParam>(g_quitCode), 0};
            return true;
        }
        if (gen != g_wakeGeneration) return false;
        lk.unlock();
        BackendOps* ops = Ops();
        bool queued = ops && ops->AdvanceIdle();
        lk.lock();
        // The back end has moved something along, so look again before sleeping.
        if (queued) continue;
        // The condition is tested under the lock before sleeping, so anything posted while
        // AdvanceIdle ran unlocked is noticed at once.
        g_cv.wait(lk, [&] {
            return !g_queue.empty() || !g_sends.empty() || g_quit || gen != g_wakeGeneration;
        });
    }
}

// Releases every blocked thread: waiting senders return 0, and an owner inside TakeMessage gets
// false, which GetMessage turns into a quit.
void WakeAll() {
    std::lock_guard<std::mutex> lk(g_mu);
    ++g_wakeGeneration;
    for (auto& s : g_sends) s->done = true;
    g_sends.clear();
    g_cv.notify_all();
    g_sentCv.notify_all();
}

void ResetWindowService() {
    WakeAll();
    // Locked only after WakeAll has released the mutex. g_wakeGeneration is deliberately absent
    // from the resets below, since a waiter still compares it with the value it remembered.
    std::lock_guard<std::mutex> lk(g_mu);
    g_queue.clear();
    g_windows.clear();
    g_main = 0;
    g_nextId = 1;
    g_owner = std::this_thread::get_id();
    g_quit = false;
    g_quitCode = 0;
    g_wakeUp = false;
    g_ownerWait = OwnerWait{};
    g_waitedSincePeek = false;
    g_leftDown = g_rightDown = false;
    g_displayUp = false;
    g_active = true;
    for (auto& k : g_keys) k.store(0);
    g_cursorX = g_cursorY = 0;
    g_cursorKind = 0;
}

// Setting g_active here means a following InputActive(true) counts as no change and posts no
// second size message.
void MarkDisplayUp() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_displayUp = true;
    g_active = true;
    if (g_main)
        PostLocked(
            Message{g_main, kMsgSize, kSizeRestored, PackPoint(kScreenWidth, kScreenHeight)});
}

void InputKey(int vk, bool down, bool repeat, bool altHeld, int scancode) {
    if (vk <= 0 || vk > 255) return;
    // Alt itself, F10 and any key pressed with Alt go out as system key messages;
    // TranslateAccelerator depends on this for Alt+F4.
    bool sys = vk == kVkMenu || vk == kVkF10 || altHeld;
    u32 msg = sys ? (down ? kMsgSysKeyDown : kMsgSysKeyUp) : (down ? kMsgKeyDown : kMsgKeyUp);
    // Bit 0 is a repeat count of 1, bits 16 to 23 the scancode, bit 29 Alt, bit 30 "was already
    // down" and bit 31 "released". Releasing scancode 0x1E without Alt gives 0xC01E0001.
    u64 l = 1 | (static_cast<u64>(scancode & 0xFF) << 16);
    if (altHeld) l |= 1ull << 29;
    if (down) {
        if (repeat) l |= 1ull << 30;
    } else {
        l |= 3ull << 30;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_main) return;
    PostLocked(Message{g_main, msg, static_cast<WParam>(vk), static_cast<LParam>(l)});
}

void InputMouseMove(int x, int y) {
    x = Clamp(x, 0, kScreenWidth - 1);
    y = Clamp(y, 0, kScreenHeight - 1);
    g_cursorX = x;
    g_cursorY = y;
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_main) return;
    Message m{g_main, kMsgMouseMove, ButtonFlags(), PackPoint(x, y)};
    // As on the desktop, only the latest move waits in the queue.
    if (!g_queue.empty() && g_queue.back().message == kMsgMouseMove &&
        g_queue.back().window == g_main) {
        // Only a move at the very end of the queue is replaced, so a move never jumps ahead of a
        // click or key that came between.
        g_queue.back() = m;
        return;
    }
    PostLocked(m);
}

void InputMouseButton(int x, int y, bool right, bool down, bool doubleClick) {
    x = Clamp(x, 0, kScreenWidth - 1);
    y = Clamp(y, 0, kScreenHeight - 1);
    g_cursorX = x;
    g_cursorY = y;
    std::lock_guard<std::mutex> lk(g_mu);
    (right ? g_rightDown : g_leftDown) = down;
    if (!g_main) return;
    u32 msg;
    if (right)
        msg = down ? (doubleClick ? kMsgRButtonDblClk : kMsgRButtonDown) : kMsgRButtonUp;
    else
        msg = down ? (doubleClick ? kMsgLButtonDblClk : kMsgLButtonDown) : kMsgLButtonUp;
    // The button state was updated above, so a press includes its own button and a release does
    // not: a lone left click carries 0x0001, then 0.
    PostLocked(Message{g_main, msg, ButtonFlags(), PackPoint(x, y)});
}

void InputClose() {
    std::lock_guard<std::mutex> lk(g_mu);
    if (g_main) PostLocked(Message{g_main, kMsgClose, 0, 0});
}

void InputActive(bool active) {
    std::lock_guard<std::mutex> lk(g_mu);
    // Repeated reports post nothing. A change before the display is up is remembered but not
    // posted.
    if (active == g_active) return;
    g_active = active;
    if (!g_main || !g_displayUp) return;
    if (active)
        PostLocked(
            Message{g_main, kMsgSize, kSizeRestored, PackPoint(kScreenWidth, kScreenHeight)});
    else
        PostLocked(Message{g_main, kMsgSize, kSizeMinimized, 0});
}

// Posts releases for buttons still held, so that the game does not go on treating them as pressed.
// With both held, the left release carries 0x0002 and the right one 0.
void InputFocusLost() {
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (g_main) {
            LParam at = PackPoint(g_cursorX, g_cursorY);
            if (g_leftDown) {
                g_leftDown = false;
                PostLocked(Message{g_main, kMsgLButtonUp, ButtonFlags(), at});
            }
            if (g_rightDown) {
                g_rightDown = false;
                PostLocked(Message{g_main, kMsgRButtonUp, ButtonFlags(), at});
            }
        }
    }
    // Called after the block above has released g_mu, which InputActive locks again.
    InputActive(false);
}

void InputSetToggle(int vk, bool on) {
    if (vk <= 0 || vk > 255) return;
    if (on)
        g_keys[vk].fetch_or(0x01);
    else
        g_keys[vk].fetch_and(static_cast<u8>(~0x01));
}

}  // namespace internal

WindowId CreateMainWindow(const char* titleCp949, WndProc proc) {
    if (!proc) return 0;
    internal::BackendOps* ops = internal::Ops();
    if (!ops) return 0;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (g_main) return 0;  // one main window
    }
    if (!ops->CreateWindow(titleCp949 ? titleCp949 : "")) return 0;
    // The creating thread becomes the owner, the only one that may take messages from here on.
    internal::SetQueueOwner();
    WindowId id = internal::NewWindow(proc, 0);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_main = id;
    }
    // The window is registered and is already MainWindow() at this point, so the procedure can use
    // it. Returning -1 refuses creation and undoes both the registration and the back end window.
    if (proc(id, kMsgCreate, 0, 0) == -1) {
        internal::RemoveWindow(id);
        ops->DestroyWindow();
        return 0;
    }
    return id;
}

WindowId MainWindow() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_main;
}

bool WindowExists(WindowId window) {
    std::lock_guard<std::mutex> lk(g_mu);
    return window != 0 && g_windows.count(window) != 0;
}

void DestroyWindow(WindowId window) {
    if (!WindowExists(window)) return;
    // Children go first, as their parent's destruction takes them along.
    std::vector<WindowId> children;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        for (auto& [id, rec] : g_windows)
            if (rec.parent == window) children.push_back(id);
    }
    // The ids were collected first because each recursive call locks g_mu and erases from
    // g_windows.
    for (WindowId c : children) DestroyWindow(c);
    // Asked now, because RemoveWindow clears g_main.
    bool isMain = MainWindow() == window;
    // Sent while the window is still registered, so its procedure can still look it up.
    if (WndProc proc = ProcOf(window)) proc(window, kMsgDestroy, 0, 0);
    internal::RemoveWindow(window);
    if (isMain) {
        internal::CloseDisplay();
        if (internal::BackendOps* ops = internal::Ops()) ops->DestroyWindow();
    }
}

LResult DefWindowProc(WindowId window, u32 message, WParam, LParam) {
    if (message == kMsgClose) DestroyWindow(window);
    return 0;
}

// Does not block. With remove false the message, or the quit request, stays and is returned again
// by the next call.
bool PeekMessage(Message* out, bool remove) {
    if (!IsOwner()) return false;
    if (internal::BackendOps* ops = internal::Ops()) ops->Pump();
    std::unique_lock<std::mutex> lk(g_mu);
    RunSendsLocked(lk);
    if (!g_queue.empty()) {
        if (out) *out = g_queue.front();
        if (remove) g_queue.pop_front();
        return true;
    }
    if (g_quit) {
        if (out) *out = Message{0, kMsgQuit, static_cast<WParam>(g_quitCode), 0};
        if (remove) g_quit = false;
        return true;
    }
    // A loop that waits between its peeks lets the clock move itself.
    const bool waited = g_waitedSincePeek;
    // Set by WaitMessageUntil and used up here: an empty peek with no such wait since the previous
    // one gives the back end an IdleTurn.
    g_waitedSincePeek = false;
    lk.unlock();
    if (internal::BackendOps* ops = internal::Ops(); ops && !waited) ops->IdleTurn();
    return false;
}

// Returns 1 for a message, 0 for quit and -1 on a thread that is not the owner.
int GetMessage(Message* out) {
    if (!IsOwner()) return -1;
    Message m;
    if (!internal::TakeMessage(&m)) {
        // A wait ended by WakeAll is reported as a quit with code 0, so the caller's loop ends.
        m = Message{0, kMsgQuit, 0, 0};
    }
    if (out) *out = m;
    return m.message == kMsgQuit ? 0 : 1;
}

void WaitMessage() {
    if (!IsOwner()) return;
    std::unique_lock<std::mutex> lk(g_mu);
    u64 gen = g_wakeGeneration;
    for (;;) {
        lk.unlock();
        if (internal::BackendOps* ops = internal::Ops()) ops->Pump();
        lk.lock();
        RunSendsLocked(lk);
        // Nothing is removed from the queue. Answering a cross-thread send does not by itself end
        // this wait.
        if (!g_queue.empty() || g_quit || gen != g_wakeGeneration) return;
        lk.unlock();
        internal::BackendOps* ops = internal::Ops();
        bool queued = ops && ops->AdvanceIdle();
        lk.lock();
        if (queued) continue;
        g_cv.wait(lk, [&] {
            return !g_queue.empty() || !g_sends.empty() || g_quit || gen != g_wakeGeneration;
        });
    }
}

// True when a message, send, quit or wake-up ended the wait, false when the time was reached.
bool WaitMessageUntil(u32 time) {
    if (!IsOwner()) return false;
    // The signed difference survives wrap-around of the 32-bit clock: for time 5 and a clock at
    // 0xFFFFFFFE it is -7, so not yet reached. This holds for moments less than 2^31 apart.
    auto reached = [time] { return static_cast<i32>(TimeGetTime() - time) >= 0; };
    std::unique_lock<std::mutex> lk(g_mu);
    const u64 gen = g_wakeGeneration;
    auto woken = [&] {
        return !g_queue.empty() || !g_sends.empty() || g_quit || g_wakeUp ||
               gen != g_wakeGeneration;
    };
    bool result = false;
    for (;;) {
        lk.unlock();
        if (internal::BackendOps* ops = internal::Ops()) ops->Pump();
        lk.lock();
        RunSendsLocked(lk);
        // Tested before the deadline, so something that is ready exactly on time still counts as
        // woken.
        if (woken()) {
            // One PostWakeUp ends one wait, even if it came before the wait began; several in
            // between merge into one.
            g_wakeUp = false;
            result = true;
            break;
        }
        if (reached()) break;
        lk.unlock();
        internal::BackendOps* ops = internal::Ops();
        const bool moved = ops && ops->AdvanceUntil(time);
        const bool virtualClock = VirtualClockActive();
        const bool driver = virtualClock && internal::IsVirtualClockDriver();
        const bool paced = driver && internal::VirtualClockPaced();
        // The virtual clock's driver moves it itself, unless it is paced.
        if (!moved && driver && !paced) SetVirtualClock(time);
        lk.lock();
        // The clock or the back end has moved, so check everything again instead of sleeping.
        if (moved || (driver && !paced)) continue;
        // Counts waits, not passes through the loop, since waiting stays true until the call ends.
        if (!g_ownerWait.waiting) ++g_ownerWait.count;
        g_ownerWait.waiting = true;
        g_ownerWait.until = time;
        if (virtualClock && !driver) {
            // The driver moves the clock without telling anyone: look again
            // every little while.
            g_cv.wait_for(lk, std::chrono::microseconds(200), woken);
        } else {
            const internal::RealTime since = std::chrono::steady_clock::now();
            g_cv.wait_until(lk, internal::RealMomentOf(time), woken);
            if (paced) internal::VirtualClockWaited(since, time);
        }
    }
    g_ownerWait.waiting = false;
    g_waitedSincePeek = true;
    return result;
}

void PostWakeUp() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_wakeUp = true;
    g_cv.notify_all();
}

OwnerWait CurrentOwnerWait() {
    std::lock_guard<std::mutex> lk(g_mu);
    OwnerWait w = g_ownerWait;
    // A wait that something has already ended counts as over.
    if (!g_queue.empty() || !g_sends.empty() || g_quit || g_wakeUp) w.waiting = false;
    return w;
}

bool PostMessage(WindowId window, u32 message, WParam wParam, LParam lParam) {
    std::lock_guard<std::mutex> lk(g_mu);
    // Window 0 is accepted: such a message belongs to no window, and DispatchMessage only updates
    // the key state for it.
    if (window != 0 && g_windows.count(window) == 0) return false;
    PostLocked(Message{window, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int exitCode) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_quit = true;
    g_quitCode = exitCode;
    g_cv.notify_all();
}

LResult DispatchMessage(const Message& msg) {
    // Done before the procedure runs, so GetKeyState inside it already reflects this message.
    UpdateKeyState(msg);
    if (msg.window == 0) return 0;
    WndProc proc = ProcOf(msg.window);
    return proc ? proc(msg.window, msg.message, msg.wParam, msg.lParam) : 0;
}

LResult SendMessage(WindowId window, u32 message, WParam wParam, LParam lParam) {
    if (IsOwner()) {
        WndProc proc = ProcOf(window);
        return proc ? proc(window, message, wParam, lParam) : 0;
    }
    // From another thread: the owner handles it the next time it looks at
    // its queue, and this thread waits for the reply.
    auto s = std::make_shared<PendingSend>();
    s->msg = Message{window, message, wParam, lParam};
    std::unique_lock<std::mutex> lk(g_mu);
    // Checked under the same lock as the push, so RemoveWindow cannot slip between them and leave
    // this thread waiting for a window that is gone.
    if (g_windows.count(window) == 0) return 0;
    g_sends.push_back(s);
    g_cv.notify_all();
    g_sentCv.wait(lk, [&] { return s->done; });
    return s->result;
}

// Turns Alt+F4 into a kCmdAltF4 command sent to the main window; true means the key was handled
// here.
bool TranslateAccelerator(const Message& msg) {
    bool alt = (static_cast<u64>(msg.lParam) >> 29) & 1;
    if (msg.message != kMsgSysKeyDown || msg.wParam != static_cast<WParam>(kVkF4) || !alt)
        return false;
    WindowId main = MainWindow();
    if (!main) return false;
    SendMessage(main, kMsgCommand, kCmdAltF4, 0);
    return true;
}

void GetKeyboardState(u8 out[256]) {
    // Each byte is read atomically, but the 256 together are not one snapshot.
    for (int i = 0; i < 256; ++i) out[i] = g_keys[i].load();
}

i16 GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    u8 k = g_keys[vk].load();
    // A key held with its toggle on (0x81) gives 0xFF81, or -127: negative means held, and the
    // lowest bit is the toggle.
    u16 r = static_cast<u16>((k & 0x80) ? 0xFF80 : 0) | (k & 0x01);
    return static_cast<i16>(r);
}

// This is the latest position the back end reported, which can be ahead of the mouse messages
// still queued.
void GetCursorPos(int* x, int* y) {
    if (x) *x = g_cursorX.load();
    if (y) *y = g_cursorY.load();
}

void SetCursor(CursorKind kind) {
    int k = static_cast<int>(kind);
    if (k < 0 || k > 3) return;
    // Stores and compares in one step, so the back end is called only when the cursor changes.
    if (g_cursorKind.exchange(k) == k) return;
    if (internal::BackendOps* ops = internal::Ops()) ops->SetCursor(kind);
}

CursorKind CurrentCursor() {
    return static_cast<CursorKind>(g_cursorKind.load());
}

}  // namespace plat
