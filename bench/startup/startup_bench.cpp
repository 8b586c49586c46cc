// Data loading on the sample install folder, headless: the loading steps of
// game initialisation in their order, from its start to the end of loading
// (the world map read and the map's pointer tables filled), without the
// loading screen's thread, its pauses and its fade. The folder is written
// by velmora-datakit (VELMORA_DATAKIT, else the one built beside this
// program) into a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "core/game_clock.h"
#include "display/sprite.h"
#include "platform/platform.h"
#include "world/map.h"

namespace {

std::string Datakit() {
    if (const char* p = std::getenv("VELMORA_DATAKIT")) return p;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "velmora-datakit";
    std::string path(self, static_cast<size_t>(n));
    path.resize(path.rfind('/'));
    return path + "/../tools/datakit/velmora-datakit";
}

// The temporary folder, removed at exit.
struct Folder {
    std::string path;
    ~Folder() {
        std::error_code e;
        if (!path.empty()) std::filesystem::remove_all(path, e);
    }
};
Folder g_folder;

// Writes the sample folder once and points the settings store at it.
bool Prepare() {
    static bool ok = [] {
        char dir[] = "/tmp/vbenchXXXXXX";
        if (!mkdtemp(dir)) return false;
        g_folder.path = dir;
        const std::string command = "'" + Datakit() + "' '" + dir + "' >/dev/null";
        if (std::system(command.c_str()) != 0) return false;
        setenv("VELMORA_REGISTRY", (std::string(dir) + "/velmora.reg").c_str(), 1);
        // The sample's install folder is "." (wherever it lies), so the loading
        // runs inside it, as the program does.
        if (chdir(dir) != 0) return false;
        if (!plat::InitWith(plat::Backend::Headless)) return false;
        ConstructGlobals();  // fonts and edit.cfg, as the program's construction does
        return true;
    }();
    return ok;
}

// Game initialisation's loading steps, in order.
void LoadEverything() {
    g_clock.Update();
    LoadGameData(false);
}

void BM_LoadSampleKit(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("the sample folder could not be written or the platform started");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ResetSpriteSets();  // the program starts with empty sprite sets
        state.ResumeTiming();
        LoadEverything();
        benchmark::ClobberMemory();
    }
    int sets = 0, frames = 0;
    double streamBytes = 0, listBytes = 0, rowBytes = 0;
    for (const CSpriteSet& set : g_spriteSets) {
        sets += set.animationCount > 0;
        for (int a = 0; a < set.animationCount; ++a) {
            const CAnimation* anim = set.animations[a];
            if (!anim) continue;
            frames += anim->frameCount;
            for (int f = 0; f < anim->frameCount; ++f) {
                streamBytes += std::max(anim->frames[f].streamTokens, 0) * 2.0;
                const CSprite& frame = anim->frames[f];
                listBytes += frame.runs.size() * sizeof(CSprite::Run);
                rowBytes += frame.rowStarts.size() * sizeof(i32);
            }
        }
    }
    state.counters["sprite_sets"] = sets;
    state.counters["frames"] = frames;
    state.counters["stream_kib"] = streamBytes / 1024;
    state.counters["run_list_kib"] = listBytes / 1024;
    state.counters["row_table_kib"] = rowBytes / 1024;
    state.counters["map_side"] = g_map.width;
    if (frames == 0) state.SkipWithError("nothing was loaded: see the messages above");
}

}  // namespace

BENCHMARK(BM_LoadSampleKit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
