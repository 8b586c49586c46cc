// The view through which the map is seen: a rectangle on the screen, the
// camera (its scroll position), and the owner of the program's only
// renderer and only font. Setting its rectangle hands the clip rectangle and
// the 50 % masks of the display's format to both.
#pragma once
#include "display/font.h"
#include "display/renderer.h"
#include "platform/types.h"

struct ViewRect {
    i32 left = 0, top = 0, right = 0, bottom = 0;
};

// Carried by the panel and constructed with it; nothing else uses it.
class CScrollBar {
  public:
    CScrollBar() = default;
    virtual ~CScrollBar() = default;

    i32 orientation = 0;
    i32 state = 0;
    i32 position = 0;
};

class CViewPanel {
  public:
    CViewPanel() = default;
    virtual ~CViewPanel() = default;
    CViewPanel(const CViewPanel&) = delete;
    CViewPanel& operator=(const CViewPanel&) = delete;

    // Styles 0 and 1: both rectangles are the one given; style 2: the client
    // rectangle starts 20 pixels lower (a title band); other styles keep both.
    // Then the renderer and the font get the clip rectangle (client left,
    // outer top, client right, client bottom), and the renderer the format
    // and masks of pixelDepth.
    void SetRect(i32 style, i32 left, i32 top, i32 right, i32 bottom);

    u8 pixelDepth = 16;
    ViewRect outerRect;
    ViewRect clientRect;
    CScrollBar verticalBar;
    CScrollBar horizontalBar;
    float scrollY = 0;  // the camera y, g_cameraY
    float scrollX = 0;  // the camera x, g_cameraX
    i32 style = 0;
    CRenderer renderer;
    CHangulFont font;
};

// The program's only renderer and only font, the view panel's.
extern CRenderer& g_renderer;
extern CHangulFont& g_font;
