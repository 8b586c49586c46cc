// Composition of one in-world frame, presented at its end.
#pragma once

void RenderFrame();
