/*
 * Defines the shared state with its start values and stores the system message, cut to 255 bytes
 * and stamped with the clock's last update.
 */
#include "core/game_state.h"

#include <cstdio>

#include "core/game_clock.h"

std::atomic<u8> g_playPhase{1};
std::atomic<u8> g_inWorld{0};
i32 g_highestCharIndex = 0;
std::atomic<float> g_loadProgress{0.0f};
SystemMessage g_systemMessage = {};

void ShowSystemMessage(const char* text) {
    std::snprintf(g_systemMessage.text, sizeof g_systemMessage.text, "%s", text);
    g_systemMessage.shown = 1;
    g_systemMessage.time = g_clock.now;
}
