// The login screen: 1 when the player has entered the game server, 0 when
// the screen was left (or the window closed).
#pragma once

int LoginScreen();
