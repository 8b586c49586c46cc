#include "net/slash.h"

// The guild and administrator commands fill this.
int ParseSlashCommand(const char*) {
    return 0;
}
