// Composition of one in-world frame into the work surface, presented at its
// end.
#pragma once

// The layers in their fixed order: the map and its effects, the darkness of
// light mode, the chat and whisper lines, the panels, the selected spell's
// icon, the status bar, the input box, the hover help, the announcement, the
// notice window, the system message, the fade, the dragged icon; then the
// present. Advances the chat's and whispers' scrolling and ends the
// announcement and the system message when their time is up. Always 1.
int RenderFrame();
