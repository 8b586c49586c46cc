/*
 * Starts the shared fade state idle, with mode and alpha both zero.
 */
#include "display/fade.h"
std::atomic<u8> g_fadeMode{0};
std::atomic<i32> g_fadeAlpha{0};
