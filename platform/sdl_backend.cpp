// The SDL back end. One platform thread owns SDL video and events: it makes
// the window, turns SDL events into the game's messages and uploads the
// frames that any thread presents. Other threads only hand it commands and
// frames, and wake it; otherwise it sleeps until the system has an event.
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend_internal.h"
#include "platform/cursor_images.h"
#include "platform/dialog.h"
#include "platform/dialog_paint.h"
#include "platform/sdl_input.h"
#include "platform/sdl_testing.h"
#include "platform/text.h"

// Work reaches the platform thread by two routes: closures queued under mu_ by Call, which waits
// for the answer, or Post, which does not; and a one-frame slot under frameMu_ that Present
// overwrites. Both routes end in Wake. Each turn of Run drains the closures, uploads a new frame,
// then handles SDL events and passes them on through the Input functions. CreateWindow must come
// before OpenDisplay, and Present refuses frames until OpenDisplay has succeeded. The test hooks
// at the end go through the same command queue, apart from two counters read as atomics.
extern char** environ;

namespace plat::internal {
namespace {

constexpr int kPixels = kScreenWidth * kScreenHeight;
constexpr size_t kFrameBytes = kPixels * sizeof(u16);
// How long the platform thread sleeps at most when nothing wakes it: only a
// safety net, every command, frame and system event wakes it at once.
constexpr int kIdleWaitMs = 250;

constexpr const char* kHeadlessHint = "set VELMORA_BACKEND=headless to run without a window";

// A variable that is set but empty counts as unset, so an empty DISPLAY is treated like a missing
// one.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_PIN_LIBRARIES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_PIN_LIBRARIES 1
#endif
#endif

// SDL unloads the X11 and GL libraries it opened when video stops; a leak
// checker then cannot name them (and their own leaks cannot be suppressed).
// Under the sanitizer every library loaded so far stays in memory.
void PinLoadedLibraries() {
#ifdef VELMORA_PIN_LIBRARIES
    std::vector<std::string> names;
    // The walk only copies names; the libraries are opened after it, so the loader's list is not
    // changed while it is being iterated. Returning 0 from the callback continues the walk, and
    // entries with an empty name, such as the main program, are skipped.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD loads nothing new: it finds the library already in memory, and RTLD_NODELETE
    // then marks it to stay there after SDL's own dlclose.
    for (const std::string& n : names) dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// The OpenGL renderer string behind an SDL renderer ("" when it is not
// OpenGL).
std::string GlRendererOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    if (std::strncmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const char* name = get ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
    return name ? name : "";
}

// Whether OpenGL draws on the processor (Mesa's llvmpipe, softpipe or
// swrast, as on a machine without a graphics driver or under Xvfb): its
// threads then cost several times what SDL's own software renderer does,
// which shows the picture through the X server's shared memory.
bool RasterisesInSoftware(const std::string& glRenderer) {
    for (const char* soft : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.find(soft) != std::string::npos) return true;
    return false;
}

// SDL's first choice of renderer, unless that is OpenGL drawn on the
// processor; a renderer driver the user named (SDL_RENDER_DRIVER) is kept.
// `firstGl` receives the first choice's OpenGL renderer string.
SDL_Renderer* MakeRenderer(SDL_Window* window, std::string* firstGl) {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
    *firstGl = r ? GlRendererOf(r) : "";
    if (r && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && RasterisesInSoftware(*firstGl)) {
        SDL_DestroyRenderer(r);
        // The window's own surface, not a texture of another GL renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return r;
}

class SdlBackend : public BackendOps {
  public:
    // The promise lives on this stack frame, which is why Run must answer exactly once on every
    // path and not touch it afterwards. On failure the thread is joined here, because destroying a
    // joinable std::thread ends the process.
    bool Start() {
        const char* w = std::getenv("VELMORA_WINDOWED");
        windowed_ = w && std::strcmp(w, "1") == 0;
        std::promise<bool> started;
        std::future<bool> ok = started.get_future();
        thread_ = std::thread([this, &started] { Run(&started); });
        if (!ok.get()) {
            thread_.join();
            return false;
        }
        return true;
    }

    // The title is converted before the command is queued and captured by value. The window is
    // created hidden, and stays so until OpenDisplay or a dialog calls Reveal.
    bool CreateWindow(const char* titleCp949) override {
        std::string title = Cp949ToUtf8(titleCp949);
        return Call([this, title] {
            Uint32 flags = SDL_WINDOW_HIDDEN | (windowed_ ? SDL_WINDOW_RESIZABLE : 0);
            window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, kScreenWidth, kScreenHeight, flags);
            if (!window_) return false;
            // The array index is the CursorKind value. A cursor that could not be made stays null,
            // and SetCursor then leaves the current one in place.
            for (int k = 0; k < 4; ++k) cursors_[k] = MakeCursor(static_cast<CursorKind>(k));
            if (cursors_[0]) SDL_SetCursor(cursors_[0]);
            // The game composes Hangul itself.
            SDL_StopTextInput();
            // Caps Lock may already be on before the first key event arrives, so the toggle is
            // seeded from SDL's modifier state.
            InputSetToggle(kVkCapital, (SDL_GetModState() & KMOD_CAPS) != 0);
            PinLoadedLibraries();
            return true;
        });
    }

    void DestroyWindow() override {
        // Cleared before the command is queued, so Present starts refusing frames at once rather
        // than when the window is finally gone.
        displayUp_ = false;
        Call([this] {
            DestroyVideo();
            return true;
        });
    }

    bool OpenDisplay(PixelFormat format) override {
        bool ok = Call([this, format] {
            if (!EnsureVideo(format)) return false;
            Reveal();
            Draw(true);
            return true;
        });
        // Set only after the platform thread has built the renderer and texture, so a true
        // displayUp_ means there is something to upload frames into.
        displayUp_ = ok;
        return ok;
    }

    // Dialogs come before the display: the window shows black with the
    // dialog in the middle, and goes again when the dialog ends.
    void ShowDialog(const DialogView& view) override {
        // The view is captured by value because Post returns before the command runs.
        Post([this, view] {
            if (!window_) return;
            // Asks for the format already in use: a different one would make EnsureVideo drop the
            // texture and turn the picture black.
            if (view.open &&
                !EnsureVideo(textureFormat_ == SDL_PIXELFORMAT_RGB555 ? PixelFormat::Rgb555
                                                                      : PixelFormat::Rgb565))
                return;
            dialogOpen_ = view.open;
            if (view.open) {
                std::vector<u32> argb;
                PaintDialog(view, &argb);
                // The overlay is made once and reused by later dialogs. Blending lets the picture
                // show through wherever the painted alpha is below full.
                if (!overlay_) {
                    overlay_ =
                        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
                    if (overlay_) SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
                }
                if (overlay_) SDL_UpdateTexture(overlay_, nullptr, argb.data(), kScreenWidth * 4);
                Reveal();
            } else if (!displayUp_) {
                SDL_HideWindow(window_);
            }
            // Only the composition changes here, so the picture texture is drawn again without a
            // new upload.
            Draw(false);
        });
    }

    // A frame equal to the last one handed over is already on the screen (or
    // on its way there): the screens redraw a still picture every few
    // milliseconds, and uploading it again would only burn the processor.
    SurfaceResult Present(const u16* pixels) override {
        if (!displayUp_) return SurfaceResult::Failed;
        {
            // The slot holds one frame: if A, B and C arrive before Upload runs, only C reaches
            // the texture. The pixels are copied during the call, so the caller may reuse its
            // buffer afterwards, but it must hold kFrameBytes readable bytes.
            std::lock_guard<std::mutex> lk(frameMu_);
            if (std::memcmp(latest_.data(), pixels, kFrameBytes) == 0) return SurfaceResult::Ok;
            std::memcpy(latest_.data(), pixels, kFrameBytes);
            frameNew_ = true;
        }
        Wake();
        return SurfaceResult::Ok;
    }

    void SetCursor(CursorKind kind) override {
        Post([this, kind] {
            SDL_Cursor* c = cursors_[static_cast<int>(kind)];
            if (c) SDL_SetCursor(c);
        });
    }

    int MessageBox(const std::string& text, const std::string& caption, u32 flags) override {
        int result = kIdOk;
        // Capturing by reference works because Call does not return before the box is closed.
        // Until then the platform thread is inside SDL, so queued commands and frames wait. If the
        // back end is already stopping, Call refuses and the answer stays kIdOk.
        Call([&] {
            SDL_MessageBoxButtonData buttons[2] = {
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "확인"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "취소"},
            };
            SDL_MessageBoxData data{};
            data.flags = (flags & kMbIconError) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
            bool shown = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN);
            data.window = shown ? window_ : nullptr;
            data.title = caption.c_str();
            data.message = text.c_str();
            // The low four bits of flags choose the button set. Any set other than kMbOkCancel
            // shows just the first entry of buttons, the OK button.
            data.numbuttons = (flags & 0x0F) == kMbOkCancel ? 2 : 1;
            data.buttons = buttons;
            int id = kIdOk;
            // Only an explicit cancel changes the answer; a box that could not be shown counts as
            // OK.
            if (SDL_ShowMessageBox(&data, &id) == 0 && id == kIdCancel) result = kIdCancel;
            return true;
        });
        return result;
    }

    bool ShellOpen(const char* file) override {
        // From the current folder, without a shell.
        std::string path = std::string("./") + file;
        char* argv[] = {const_cast<char*>(file), nullptr};
        pid_t pid = 0;
        // argv[0] carries the bare name while the path has "./" in front, so PATH is not searched.
        // True means the process was started, not that it succeeded.
        return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0;
    }

    // Commands queued before stop_ was set still run, since Run leaves its loop only once the
    // queue is empty; callers waiting in Call therefore get their answers. The joinable test lets
    // a second call pass. It must not be called on the platform thread, which would be joining
    // itself.
    void Shutdown() override {
        displayUp_ = false;
        {
            std::lock_guard<std::mutex> lk(mu_);
            stop_ = true;
        }
        Wake();
        if (thread_.joinable()) thread_.join();
    }

    // Runs `f` on the platform thread and waits for its result.
    bool Call(std::function<bool()> f) {
        // A command that uses Call from the platform thread runs the closure directly; queued, it
        // would wait for a turn that cannot begin until it returns.
        if (std::this_thread::get_id() == thread_.get_id()) return f();
        // std::function needs a copyable target and packaged_task can only be moved, so the task
        // is held through a shared pointer.
        auto task = std::make_shared<std::packaged_task<bool()>>(std::move(f));
        std::future<bool> r = task->get_future();
        {
            std::lock_guard<std::mutex> lk(mu_);
            // Tested under the lock that guards the setting of stop_: a command is either queued
            // in time to be run or refused here, so r.get() never waits for an abandoned task.
            if (stop_) return false;
            commands_.push_back([task] { (*task)(); });
        }
        Wake();
        return r.get();
    }

    // Posted work keeps its order with work from Call by other threads. Even on the platform
    // thread it is queued for a later turn, not run at once. Captures must own their data, as the
    // caller may have moved on.
    void Post(std::function<void()> f) {
        {
            std::lock_guard<std::mutex> lk(mu_);
            if (stop_) return;
            commands_.push_back(std::move(f));
        }
        Wake();
    }

    // Ends the platform thread's wait (any thread): through the condition
    // variable while there is no window, through an SDL event of our own
    // while SDL waits for the window's events. SDL_PushEvent is the one SDL
    // call other threads make: SDL makes it safe from any thread for exactly
    // this purpose. One wake-up per turn is enough.
    void Wake() {
        // Callers store their command or frame before waking. If the flag is already set, Run has
        // yet to clear it at the top of a turn and will look at the queue and the frame slot after
        // that, so a second event is unnecessary.
        if (wakePending_.exchange(true)) return;
        wakeCv_.notify_one();
        // The lock is held across the push as well as the test. Run clears sdlEventsUp_ under it
        // before shutting video down, so an event cannot be pushed into SDL after that point.
        std::lock_guard<std::mutex> lk(wakeMu_);
        if (!sdlEventsUp_) return;
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    // Test hooks (platform thread).
    bool ReadBackNow(std::vector<u16>* pixels, int* width, int* height) {
        Upload();
        if (!renderer_ || !texture_) return false;
        SDL_Rect dst = Place();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        if (dialogOpen_ && overlay_) SDL_RenderCopy(renderer_, overlay_, nullptr, &dst);
        pixels->assign(static_cast<std::size_t>(dst.w) * dst.h, 0);
        int rc = SDL_RenderReadPixels(renderer_, &dst, textureFormat_, pixels->data(),
                                      dst.w * static_cast<int>(sizeof(u16)));
        SDL_RenderPresent(renderer_);
        *width = dst.w;
        *height = dst.h;
        return rc == 0;
    }
    SDL_Window* window() { return window_; }
    SDL_Renderer* renderer() { return renderer_; }
    std::atomic<u64> turns{0};
    std::atomic<u64> uploads{0};
    // The OpenGL renderer string of SDL's first choice of renderer (tests).
    std::string firstGl_;
    int ShownCursorNow() {
        SDL_Cursor* c = SDL_GetCursor();
        for (int k = 0; k < 4; ++k)
            if (c && c == cursors_[k]) return k;
        return -1;
    }

  private:
    void Run(std::promise<bool>* started) {
        // Keeps SDL from installing its own SIGINT and SIGTERM handlers, which would turn those
        // signals into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // SDL reads this hint when a texture is created, so it has to be set before EnsureVideo
        // runs.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        const bool asked = Set("SDL_VIDEODRIVER");
        if (!asked && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
            std::fprintf(stderr,
                         "velmora: there is no display to open the window on (neither DISPLAY "
                         "nor WAYLAND_DISPLAY is set); %s\n",
                         kHeadlessHint);
            started->set_value(false);
            return;
        }
        // Without a Wayland display SDL would still try one after X11 fails,
        // and the Wayland library complains about its runtime folder.
        if (!asked && !Set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            const char* name =
                Set("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
            std::fprintf(stderr, "velmora: the display %s cannot be opened (%s); %s\n",
                         name ? name : "", SDL_GetError(), kHeadlessHint);
            started->set_value(false);
            return;
        }
        // Without a desktop SDL falls back to drivers that draw nowhere (or
        // take over the console); those count as no display unless asked for.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* wanted = std::getenv("SDL_VIDEODRIVER");
        bool desktop =
            driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
        // The whole variable is compared with the driver in use. With SDL_VIDEODRIVER=dummy the
        // dummy driver is accepted; a list such as "x11,dummy" that ends up on dummy is not.
        bool named = driver && wanted && std::strcmp(wanted, driver) == 0;
        if (!desktop && !named) {
            std::fprintf(stderr,
                         "velmora: SDL found no desktop to open the window on (only %s); %s\n",
                         driver ? driver : "nothing", kHeadlessHint);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            started->set_value(false);
            return;
        }
        wakeEvent_ = SDL_RegisterEvents(1);
        {
            std::lock_guard<std::mutex> lk(wakeMu_);
            // SDL_RegisterEvents gives -1 when no event number is left. Wake then pushes nothing,
            // and with a window open new commands are noticed when the wait ends, after
            // kIdleWaitMs at the latest.
            sdlEventsUp_ = wakeEvent_ != static_cast<Uint32>(-1);
        }
        SDL_StopTextInput();
        PinLoadedLibraries();
        // Start may return as soon as this is set, taking the promise with it; started must not be
        // used below.
        started->set_value(true);
        for (;;) {
            ++turns;
            wakePending_ = false;  // before the look: a later wake is not lost
            std::deque<std::function<void()>> cmds;
            {
                std::lock_guard<std::mutex> lk(mu_);
                // The queue is swapped out so that commands run without mu_ held: they may call
                // Post themselves, and other threads can queue more meanwhile. Anything added now
                // waits for the next turn.
                cmds.swap(commands_);
                if (stop_ && cmds.empty()) break;
            }
            for (auto& c : cmds) c();
            Upload();
            if (!window_) {
                // No window, no system events (but our own wake-ups): wait
                // for a command.
                SDL_Event e;
                while (SDL_PollEvent(&e)) Handle(e);
                std::unique_lock<std::mutex> lk(mu_);
                wakeCv_.wait_for(lk, std::chrono::milliseconds(kIdleWaitMs),
                                 [this] { return stop_ || !commands_.empty(); });
                continue;
            }
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, kIdleWaitMs)) {
                Handle(e);
                while (SDL_PollEvent(&e)) Handle(e);
            }
        }
        {
            // Waits for a Wake that is in the middle of pushing, and makes later ones stop short
            // of SDL, before video is taken down.
            std::lock_guard<std::mutex> lk(wakeMu_);
            sdlEventsUp_ = false;
        }
        DestroyVideo();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The renderer and the picture's texture, made once.
    bool EnsureVideo(PixelFormat format) {
        if (!window_) return false;
        if (!renderer_) renderer_ = MakeRenderer(window_, &firstGl_);
        if (!renderer_) return false;
        Uint32 want =
            format == PixelFormat::Rgb555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
        if (texture_ && want != textureFormat_) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        textureFormat_ = want;
        if (!texture_) {
            texture_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING,
                                         kScreenWidth, kScreenHeight);
            if (!texture_) return false;
            // A new texture starts black, and so does what counts as shown.
            {
                std::lock_guard<std::mutex> lk(frameMu_);
                latest_.assign(kPixels, 0);
                frameNew_ = false;
            }
            shown_.assign(kPixels, 0);
            SDL_UpdateTexture(texture_, nullptr, shown_.data(), kWorkPitchBytes);
            PinLoadedLibraries();  // the renderer may have loaded GL
        }
        return true;
    }

    void Reveal() {
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) return;
        if (!windowed_) {
            // Cover the screen first: without a window manager the full
            // screen state alone leaves the window at its old size.
            SDL_Rect b;
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &b) == 0) {
                SDL_SetWindowPosition(window_, b.x, b.y);
                SDL_SetWindowSize(window_, b.w, b.h);
            }
        }
        SDL_ShowWindow(window_);
        if (!windowed_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_RaiseWindow(window_);
    }

    // Textures go before their renderer, and the renderer before its window. Every pointer is
    // cleared, so this can run for DestroyWindow and again when Run ends, and CreateWindow can
    // start afresh in between.
    void DestroyVideo() {
        if (overlay_) SDL_DestroyTexture(overlay_);
        overlay_ = nullptr;
        dialogOpen_ = false;
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        texture_ = nullptr;
        renderer_ = nullptr;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        for (auto& c : cursors_) {
            if (c) SDL_FreeCursor(c);
            c = nullptr;
        }
    }

    SDL_Cursor* MakeCursor(CursorKind kind) {
        CursorImage img = MakeCursorImage(kind);
        // The surface borrows the pixels of img instead of copying them, so img must live until
        // the cursor has been made from it. Freeing the surface leaves the pixels alone.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
            img.argb.data(), img.width, img.height, 32, img.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        SDL_Cursor* c = SDL_CreateColorCursor(s, img.hotX, img.hotY);
        SDL_FreeSurface(s);
        return c;
    }

    // Uses the renderer's output size in pixels, whereas Logical uses the window size, the unit of
    // mouse coordinates. The two can differ on high-density displays, so they are not
    // interchangeable.
    SDL_Rect Place() {
        int w = kScreenWidth, h = kScreenHeight;
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
        sdlinput::Viewport v = sdlinput::FitViewport(w, h);
        return SDL_Rect{v.x, v.y, v.w, v.h};
    }

    void Upload() {
        bool fresh = false;
        {
            std::lock_guard<std::mutex> lk(frameMu_);
            if (frameNew_) {
                // Copying to shown_ keeps the lock short: the slower texture upload happens after
                // frameMu_ is released, and Draw can send the same picture again later without
                // touching the slot.
                std::memcpy(shown_.data(), latest_.data(), kFrameBytes);
                frameNew_ = false;
                fresh = true;
            }
        }
        if (!fresh) return;
        // Counts frames taken from the slot; redraws that reach Draw by other ways are not
        // included.
        ++uploads;
        Draw(true);
    }

    void Draw(bool update) {
        if (!renderer_ || !texture_) return;
        if (update) SDL_UpdateTexture(texture_, nullptr, shown_.data(), kWorkPitchBytes);
        SDL_Rect dst = Place();
        // Clearing to black paints the bars left around dst when the window's shape differs from
        // the picture's.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        if (dialogOpen_ && overlay_) SDL_RenderCopy(renderer_, overlay_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

    void Logical(int wx, int wy, int* lx, int* ly) {
        int w = kScreenWidth, h = kScreenHeight;
        if (window_) SDL_GetWindowSize(window_, &w, &h);
        sdlinput::WindowToLogical(sdlinput::FitViewport(w, h), wx, wy, lx, ly);
    }

    // Events pushed by the test hooks carry this mark.
    static bool Pushed(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                return e.key.keysym.unused == kPushMark;
            case SDL_MOUSEMOTION:
                return e.motion.which == kPushMark;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                return e.button.which == kPushMark;
            case SDL_WINDOWEVENT:
                return e.window.data2 == static_cast<Sint32>(kPushMark);
            default:
                // Other event types pass as pushed, so the wake-up event and the renderer's reset
                // events still reach Handle while onlyPushed is set.
                return true;
        }
    }

  public:
    // The push functions must write this to the field that Pushed reads for the type:
    // keysym.unused for keys, which for the mouse, data2 for window events.
    static constexpr Uint32 kPushMark = 0x7E57;
    std::atomic<bool> onlyPushed{false};

  private:
    void Handle(const SDL_Event& e) {
        if (onlyPushed && !Pushed(e)) {
            // A real expose event still repaints, so the window keeps its picture while real input
            // is being ignored.
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) Draw(false);
            return;
        }
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int sc = e.key.keysym.scancode;
                int vk = sdlinput::VirtualKeyFromScancode(sc);
                // Zero means the key has no virtual key code here, and it is dropped.
                if (!vk) break;
                // Only the left Alt counts. Its own events are tested by scancode too, because the
                // modifier state on its release need no longer include it.
                bool alt = (e.key.keysym.mod & KMOD_LALT) != 0 || sc == SDL_SCANCODE_LALT;
                InputKey(vk, e.type == SDL_KEYDOWN, e.key.repeat != 0, alt, sc);
                break;
            }
            case SDL_MOUSEMOTION: {
                int x, y;
                Logical(e.motion.x, e.motion.y, &x, &y);
                InputMouseMove(x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT)
                    break;
                int x, y;
                Logical(e.button.x, e.button.y, &x, &y);
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // SDL keeps counting clicks in a quick series, so each even one is a double click:
                // counts 1, 2, 3, 4 give no, yes, no, yes. A release is never a double click.
                bool dbl = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
                InputMouseButton(x, y, e.button.button == SDL_BUTTON_RIGHT, down, dbl);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        InputClose();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        InputActive(false);
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        // Caps Lock may have changed while another window had the keyboard, so it
                        // is read again before the game is told it is active.
                        InputSetToggle(kVkCapital, (SDL_GetModState() & KMOD_CAPS) != 0);
                        InputActive(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        InputFocusLost();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        Draw(false);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                Draw(true);
                break;
            default:
                break;
        }
    }

    std::thread thread_;
    // Guards commands_ and stop_. No code here takes one of mu_, wakeMu_ and frameMu_ while
    // holding another; keeping it so rules out lock-order deadlocks between them.
    std::mutex mu_;
    std::deque<std::function<void()>> commands_;
    bool stop_ = false;
    std::condition_variable wakeCv_;  // with mu_
    std::atomic<bool> wakePending_{false};
    std::mutex wakeMu_;
    bool sdlEventsUp_ = false;  // with wakeMu_: SDL takes pushed events
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);
    bool windowed_ = false;
    // Atomic because Present reads it on any thread, and the dialog command reads it on the
    // platform thread.
    std::atomic<bool> displayUp_{false};

    // Guards latest_ and frameNew_, which presenting threads and the platform thread share.
    std::mutex frameMu_;
    std::vector<u16> latest_ = std::vector<u16>(kPixels);  // the last frame handed over
    bool frameNew_ = false;

    // Platform thread only.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* overlay_ = nullptr;  // the open dialog
    bool dialogOpen_ = false;
    Uint32 textureFormat_ = SDL_PIXELFORMAT_RGB565;
    std::array<SDL_Cursor*, 4> cursors_{};
    // The platform thread's own copy of the picture, used without a lock; latest_ may already be
    // one frame ahead of it.
    std::vector<u16> shown_ = std::vector<u16>(kPixels);
};

// Null when no back end is running or when it is not the SDL one; the hooks then report failure,
// -1 or 0.
SdlBackend* Running() {
    return dynamic_cast<SdlBackend*>(Ops());
}

// The event is filled in on the platform thread, where the window pointer may be used. It is
// zeroed first, so fields a hook does not set are 0. True means SDL queued the event, not that it
// has been handled; Sync waits for that.
bool PushEvent(std::function<void(SDL_Event*, SDL_Window*)> fill) {
    SdlBackend* b = Running();
    if (!b) return false;
    return b->Call([b, fill] {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        fill(&e, b->window());
        return SDL_PushEvent(&e) == 1;
    });
}

}  // namespace

BackendOps* StartSdl() {
    auto* b = new SdlBackend();
    if (!b->Start()) {
        // Deleting is allowed here because Start has already joined the thread when it returns
        // false.
        delete b;
        return nullptr;
    }
    return b;
}

}  // namespace plat::internal

namespace plat::sdltest {

using internal::PushEvent;
using internal::Running;

bool ReadBack(std::vector<u16>* pixels, int* width, int* height) {
    auto* b = Running();
    return b && b->Call([&] { return b->ReadBackNow(pixels, width, height); });
}

bool PushKey(int scancode, bool down, bool repeat, int sdlMod) {
    return PushEvent([=](SDL_Event* e, SDL_Window* w) {
        e->type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e->key.windowID = w ? SDL_GetWindowID(w) : 0;
        e->key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e->key.repeat = repeat ? 1 : 0;
        e->key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        // Filled in for completeness; Handle goes by the scancode alone.
        e->key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        e->key.keysym.mod = static_cast<Uint16>(sdlMod);
        e->key.keysym.unused = internal::SdlBackend::kPushMark;
    });
}

bool PushMouseMotion(int x, int y) {
    return PushEvent([=](SDL_Event* e, SDL_Window* w) {
        e->type = SDL_MOUSEMOTION;
        e->motion.windowID = w ? SDL_GetWindowID(w) : 0;
        e->motion.which = internal::SdlBackend::kPushMark;
        e->motion.x = x;
        e->motion.y = y;
    });
}

bool PushMouseButton(int x, int y, bool right, bool down, int clicks) {
    return PushEvent([=](SDL_Event* e, SDL_Window* w) {
        e->type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e->button.windowID = w ? SDL_GetWindowID(w) : 0;
        e->button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        e->button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e->button.which = internal::SdlBackend::kPushMark;
        e->button.clicks = static_cast<Uint8>(clicks);
        // These are window coordinates, which Handle maps through Logical just like real mouse
        // positions.
        e->button.x = x;
        e->button.y = y;
    });
}

bool PushWindowEvent(int sdlWindowEvent) {
    return PushEvent([=](SDL_Event* e, SDL_Window* w) {
        e->type = SDL_WINDOWEVENT;
        e->window.windowID = w ? SDL_GetWindowID(w) : 0;
        e->window.event = static_cast<Uint8>(sdlWindowEvent);
        e->window.data2 = static_cast<Sint32>(internal::SdlBackend::kPushMark);
    });
}

bool WindowSize(int* width, int* height) {
    auto* b = Running();
    return b && b->Call([&] {
        if (!b->window()) return false;
        SDL_GetWindowSize(b->window(), width, height);
        return true;
    });
}

bool WindowShown() {
    auto* b = Running();
    return b && b->Call([&] {
        return b->window() && (SDL_GetWindowFlags(b->window()) & SDL_WINDOW_SHOWN) != 0;
    });
}

bool WindowFullscreen() {
    auto* b = Running();
    return b && b->Call([&] {
        return b->window() && (SDL_GetWindowFlags(b->window()) & SDL_WINDOW_FULLSCREEN) != 0;
    });
}

bool TextInputActive() {
    auto* b = Running();
    return b && b->Call([] { return SDL_IsTextInputActive() == SDL_TRUE; });
}

int ShownCursor() {
    auto* b = Running();
    int k = -1;
    // Call can return only a bool, so the index comes back through k, which stays -1 if no back
    // end runs or the command is refused.
    if (b)
        b->Call([&] {
            k = b->ShownCursorNow();
            return true;
        });
    return k;
}

bool OnlyPushedEvents(bool on) {
    auto* b = Running();
    if (!b) return false;
    b->onlyPushed = on;
    // By the time this returns, the turn that may have begun with the old setting is over.
    return Sync();
}

bool Renderer(std::string* name, std::string* firstGl) {
    auto* b = Running();
    return b && b->Call([&] {
        SDL_RendererInfo info;
        if (!b->renderer() || SDL_GetRendererInfo(b->renderer(), &info) != 0) return false;
        *name = info.name ? info.name : "";
        *firstGl = b->firstGl_;
        return true;
    });
}

// An idle open window still adds about 4 turns a second, as each wait ends after 250 ms.
u64 PlatformTurns() {
    auto* b = Running();
    return b ? b->turns.load() : 0;
}

u64 FrameUploads() {
    auto* b = Running();
    return b ? b->uploads.load() : 0;
}

// If a push ran in turn n, its caller can only queue this command after that turn's queue was
// taken. It therefore runs in turn n + 1 or later, when turn n has already drained SDL's events.
bool Sync() {
    // A command runs at the top of the platform thread's turn, after the
    // events pushed during the turn before were handled.
    auto* b = Running();
    return b && b->Call([] { return true; });
}

}  // namespace plat::sdltest
