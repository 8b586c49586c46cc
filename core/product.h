// The product's name, used for the window class and title.
#pragma once

extern const char kProductTitle[];
