#include "screens/char_select.h"

#include "ui/modal.h"

// The character list, deletion, creation and the world entry fill this.
int CharacterSelect() {
    return MainWindowGone() ? 0 : 1;
}
