// The program's random numbers: a 15-bit linear congruential generator
// (x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF), seeded once at start.
#pragma once
#include "platform/types.h"

void SeedRandom(u32 seed);
// The next value, 0..32767.
int Rand15();
// An integer in 0..n-1: r / (32768 / n + 1). n <= 0 gives 0.
int RandomBelow(int n);
