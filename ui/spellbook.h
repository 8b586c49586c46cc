// The spell book, right page 3: four schools, ten pages, five spell rows.
#pragma once
#include "platform/types.h"

void DrawSpellBook();
void SpellBookPress();
void SpellBookRelease();
// The spell the weapon hand's charged item carries (weapon type 4, an item
// of kind 6 or 19 with a built-in spell and charges left), else 255.
u32 BuiltInSpell();
