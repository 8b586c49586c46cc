/*
 * Keeps three settings as three consecutive bytes: depth, effect level, music level.
 */
#include "core/editcfg.h"

#include <cstdio>

#include "core/install_settings.h"
#include "platform/files.h"

u8 g_colorDepth = kDepth565;
u8 g_sfxVolume = 0;
u8 g_musicVolume = 0;

bool ReadEditCfg() {
    std::FILE* f = plat::OpenFile(InstallFile("\\edit.cfg"), "rb");
    if (!f) return false;
    int c;
    // Once c is EOF the later tests fail without reading, so a two-byte file leaves g_musicVolume
    // alone.
    if ((c = std::fgetc(f)) != EOF) g_colorDepth = static_cast<u8>(c);
    if (c != EOF && (c = std::fgetc(f)) != EOF) g_sfxVolume = ClampLevel(static_cast<u8>(c));
    if (c != EOF && (c = std::fgetc(f)) != EOF) g_musicVolume = ClampLevel(static_cast<u8>(c));
    std::fclose(f);
    return true;
}

// Stores the arguments as given, without clamping, and leaves the globals unchanged.
void WriteEditCfg(u8 depth, u8 sfxLevel, u8 musicLevel) {
    std::FILE* f = plat::OpenFile(InstallFile("\\edit.cfg"), "wb");
    if (!f) return;  // the values in memory stand
    const u8 bytes[3] = {depth, sfxLevel, musicLevel};
    std::fwrite(bytes, 1, 3, f);
    std::fclose(f);
}
