// The cost of handing one frame to the display. The headless back end's
// present is one copy of the frame; the SDL back end's present path is the
// same calls as platform/sdl_backend.cpp makes, measured here directly: the
// game thread copies the frame into the staging buffer under the frame lock,
// the platform thread uploads it into the streaming texture and draws it
// scaled into the window (clear, copy, present). The SDL part needs a video
// driver: an X display (for example Xvfb) or SDL_VIDEODRIVER=offscreen; the
// renderer SDL chose is shown in the label.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;

std::vector<u16> Frame() {
    std::vector<u16> f(kPixels);
    for (int i = 0; i < kPixels; ++i) f[i] = static_cast<u16>(i * 2654435761u >> 16);
    return f;
}

void BM_FrameCopy(benchmark::State& state) {
    std::vector<u16> src = Frame(), dst(kPixels);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * kPixels * 2);
}

// A hidden window of the given size with SDL's first renderer and a
// streaming RGB565 texture of the frame's size, as the back end makes them.
struct Video {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::string name;
    Video(int w, int h) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        if (!window) return;
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) return;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                    kWidth, kHeight);
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0)
            name = std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name;
    }
    ~Video() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// state.range(0): the window's size as a multiple of 640 x 480 (the picture
// is scaled to it).
void BM_SdlPresentPath(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Video v(kWidth * scale, kHeight * scale);
    if (!v.texture) {
        state.SkipWithError("no SDL video driver (set DISPLAY or SDL_VIDEODRIVER=offscreen)");
        return;
    }
    std::vector<u16> work = Frame(), staging(kPixels), shown(kPixels);
    std::mutex frameMu;
    const SDL_Rect dst{0, 0, kWidth * scale, kHeight * scale};
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lk(frameMu);  // the game thread's present
            std::memcpy(staging.data(), work.data(), kPixels * 2);
        }
        {
            std::lock_guard<std::mutex> lk(frameMu);  // the platform thread takes it
            shown.swap(staging);
        }
        SDL_UpdateTexture(v.texture, nullptr, shown.data(), kWidth * 2);
        SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
        SDL_RenderClear(v.renderer);
        SDL_RenderCopy(v.renderer, v.texture, nullptr, &dst);
        SDL_RenderPresent(v.renderer);
    }
    state.SetLabel(v.name);
}

// The copy and the upload alone, without drawing into the window.
void BM_SdlCopyAndUpload(benchmark::State& state) {
    Video v(kWidth, kHeight);
    if (!v.texture) {
        state.SkipWithError("no SDL video driver (set DISPLAY or SDL_VIDEODRIVER=offscreen)");
        return;
    }
    std::vector<u16> work = Frame(), staging(kPixels);
    for (auto _ : state) {
        std::memcpy(staging.data(), work.data(), kPixels * 2);
        SDL_UpdateTexture(v.texture, nullptr, staging.data(), kWidth * 2);
    }
    state.SetLabel(v.name);
}

}  // namespace

BENCHMARK(BM_FrameCopy);
BENCHMARK(BM_SdlCopyAndUpload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlPresentPath)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
