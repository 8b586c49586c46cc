// Login.ini for the login library and the accounts of the login server peer.
#include <string>

#include "tools/datakit/datakit.h"

namespace {

// The login server peer listens on this port (the library's default, 1000,
// needs root).
constexpr int kLoginPort = 15100;

bool WriteLoginIni(const std::string& out) {
    std::string ini =
        "Login.ini\n"
        "==========================\n"
        "\n"
        ":CLIENT\n"
        "address\t127.0.0.1\n"
        "port\t" +
        std::to_string(kLoginPort) +
        "\n"
        "send_timeout\t10000\n"
        "recv_timeout\t10000\n"
        "send_packet_size\t0\n"
        "recv_packet_size\t65000\n"
        "max_send_data_size\t4096\n"
        "max_recv_data_size\t4096\n"
        "security_type\t1\n"
        "\n"
        ":AUTHLINK\n"
        "return_timeout\t10000\n"
        "\n";
    return datakit::WriteFile(out, "Login.ini", ini);
}

// For velmora-login-server --accounts: id, password, the login result.
bool WriteLoginAccounts(const std::string& out) {
    return datakit::WriteFile(out, "login-accounts.txt",
                              "# id password result (a login key above 0, or an error code)\n"
                              "test test 1001\n"
                              "guest guest 1002\n"
                              "frozen frozen -104\n"
                              "busy busy -110\n");
}

}  // namespace

DATAKIT_WRITER(90, "Login.ini", WriteLoginIni);
DATAKIT_WRITER(91, "login accounts", WriteLoginAccounts);
