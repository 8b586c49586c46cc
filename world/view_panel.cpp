/*
 * Sets the panel's rectangles for a style and gives its renderer and font the same clip rectangle.
 */
#include "world/view_panel.h"

void CViewPanel::SetRect(i32 newStyle, i32 left, i32 top, i32 right, i32 bottom) {
    style = newStyle;
    if (newStyle == 0 || newStyle == 1) {
        outerRect = {left, top, right, bottom};
        clientRect = outerRect;
    } else if (newStyle == 2) {
        outerRect = {left, top, right, bottom};
        clientRect = {left, top + 20, right, bottom};
    }
    // Using the outer top keeps the 20-pixel band of style 2 drawable.
    renderer.SetClipRect(clientRect.left, outerRect.top, clientRect.right, clientRect.bottom);
    renderer.SetPixelFormat(pixelDepth);
    font.SetClipRect(clientRect.left, outerRect.top, clientRect.right, clientRect.bottom);
}
