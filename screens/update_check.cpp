#include "screens/update_check.h"

#include "core/install_settings.h"

// The update service exchange and the patch download fill this; for now
// the check fails only on the settings it needs (version and server1).
int RunUpdateCheck() {
    return ReadServerSettings() ? 1 : 2;
}
