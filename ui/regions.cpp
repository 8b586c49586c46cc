/*
 * Extends the status bar's mouse area by its open popup above.
 */
#include "ui/regions.h"

namespace ui {

bool OnStatusBar(i32 x, i32 y, bool left, bool popupOpen) {
    return kScreen.statusBar.Contains(x, y) ||
           (left && popupOpen && kStatusBar.popup.Contains(x, y));
}

}  // namespace ui
