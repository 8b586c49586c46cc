#include "ui/keys.h"

// The hot keys and quick slots fill this.
void HandleKeyDown(int) {}
