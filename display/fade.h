// TEMPORARY stand-in until the fade module lands.
#pragma once
#include <atomic>

#include "platform/types.h"
extern std::atomic<u8> g_fadeMode;
extern std::atomic<i32> g_fadeAlpha;
