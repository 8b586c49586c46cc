// Update.ini for the update library, pointing at the update server peer.
// The peer serves its files from a folder of its own (--files), never from
// the install folder.
#include <string>

#include "tools/datakit/datakit.h"

namespace {

// The update server peer listens on this port; ./run starts it there.
constexpr int kUpdatePort = 15101;

bool WriteUpdateIni(const std::string& out) {
    std::string ini =
        "Update.ini\n"
        "==========================\n"
        "\n"
        ":PATCHLINK\n"
        "address\t127.0.0.1\n"
        "port\t" +
        std::to_string(kUpdatePort) +
        "\n"
        "connect_timeout\t5000\n"
        "reply_timeout\t10000\n"
        "security_type\t1\n"
        "\n";
    return datakit::WriteFile(out, "Update.ini", ini);
}

}  // namespace

DATAKIT_WRITER(92, "Update.ini", WriteUpdateIni);
