// The character window, left page 0: figures, attributes with their "+"
// buttons, proficiencies and the eight equipment slots.
#pragma once

void DrawCharacterWindow();
// The page-0 branches of the left page's press and release handlers.
void CharacterWindowPress();
void CharacterWindowRelease();
