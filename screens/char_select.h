// The character selection: 1 when a character enters the world, 0 when left.
#pragma once

int CharacterSelect();
