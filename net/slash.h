// Slash commands typed into the chat line.
#pragma once

// 1 when the line was a slash command and has been handled.
int ParseSlashCommand(const char* line);
