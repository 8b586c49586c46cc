// The product's name, used for the window class and title.
#pragma once

namespace app {
extern const char kProductTitle[];
}
