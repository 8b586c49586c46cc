/*
 * Opens, appends and closes on each call; when the file cannot be opened the line is dropped.
 */
#include "core/check_log.h"

#include <cstdio>

#include "core/install_settings.h"
#include "platform/files.h"

void AppendCheckLog(const char* text, unsigned number) {
    std::FILE* f = plat::OpenFile(InstallFile("\\check.txt"), "ab");
    if (!f) return;
    std::fprintf(f, "%u%s\r\n\r", number % 65536, text);
    std::fclose(f);
}
