// Running visual effects.
#pragma once

void UpdateEffects();
