// Hot keys: keys pressed while the typed line is closed.
#pragma once

void HandleKeyDown(int vk);
