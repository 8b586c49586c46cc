// The settings store file and edit.cfg.
#include <string>

#include "platform/settings.h"
#include "tools/datakit/datakit.h"

namespace {

// The install folder is the current folder: velmora runs in it (it names
// Login.ini, Update.ini and Patcher.exe without a folder), and "." fits the
// Path value's 49 bytes wherever the folder lies.
bool WriteSettingsStore(const std::string& out) {
    return plat::SettingsWriteFile(out + "/velmora.reg",
                                   {
                                       {"Path", std::string(".")},
                                       {"version", u32{2001121400}},
                                       {"server1", datakit::Utf8(u8"테스트;127.0.0.1")},
                                   });
}

// Colour depth 16 (RGB565), effect level 100, music level 100.
bool WriteEditCfg(const std::string& out) {
    return datakit::WriteFile(out, "edit.cfg", std::string("\x10\x64\x64", 3));
}

}  // namespace

DATAKIT_WRITER(0, "settings store", WriteSettingsStore);
DATAKIT_WRITER(1, "edit.cfg", WriteEditCfg);
