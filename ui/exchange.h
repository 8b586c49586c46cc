// The exchange window, left page 1: the two traders' offers side by side,
// items dragged from the bag or gold offered through the amount box.
#pragma once

void DrawExchangeWindow();
// The page-1 branches of the left page's press and release handlers.
void ExchangeWindowPress();
void ExchangeWindowRelease();
