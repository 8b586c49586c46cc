// What a modal dialog looks like: its controls in logical 640x480 pixels,
// painted into an ARGB picture that the SDL back end lays over the screen.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct DialogRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

enum class DialogItemKind { Label, LabelLeft, Group, Progress, Button };

struct DialogView {
    bool open = false;
    int resource = 0;
    DialogRect frame;         // the dialog on the 640x480 screen
    std::string captionUtf8;  // empty: no caption bar
    struct Item {
        int id = 0;
        DialogItemKind kind = DialogItemKind::Label;
        DialogRect rect;  // on the screen
        std::string textUtf8;
        int position = 0;  // progress bars: 0..100
    };
    std::vector<Item> items;
};

// Paints the dialog into a 640x480 ARGB picture (0 where the screen shows
// through). Texts are drawn with an installed TrueType font that covers
// Korean, found through fontconfig; without one only the shapes are drawn.
void PaintDialog(const DialogView& view, std::vector<u32>* argb);
// The file of the font the dialog texts are drawn with; empty when no
// installed font covers Korean.
std::string DialogFontFile();

}  // namespace plat
