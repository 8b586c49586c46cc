// The actors' state machine, stepped on every call of the frame driver.
#pragma once

void UpdateActors();
