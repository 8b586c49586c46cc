// How the run ends when the player did not choose the end: what failed,
// said in one line on stderr as the program ends with its failure status.
#pragma once
#include <string>

// Notes that the run ends because of `what` (a phrase: "the character list
// did not come within 15 s"). The first end noted holds: what failed first
// explains the rest, and an end the player chose stays chosen.
void NoteFailedEnd(const std::string& what);
// Notes that the player ends the run (the menu's quit, the window closed):
// a failure that follows from it (the server closing the connection after
// the quit) is not said.
void NoteChosenEnd();
// The failure noted, empty when none was (or the player's end came first).
std::string FailedEnd();
// Forgets what was noted (tests run several starts in one process).
void ResetRunEnd();
