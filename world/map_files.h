// The object list with its sprite-set files, and the world map file.
//
// objlist.txt: records "GGGNNN" + one separator byte + file name + CR LF; the
// record 999 999 ends the list. Sprite set group * 256 + number gets the file
// obj\<name>.
// Object file: a 696-byte set header, one 1,408-byte header per animation,
// then every frame's run-length stream in header order. RGB565 pixels.
// Map file: a 16-byte header (version, side n), then layers of one u32 per
// cell: ground, objects, (unused), placements, (three unused), regions (not
// when the version is 0x101).
#pragma once
#include <atomic>
#include <cstddef>
#include <string_view>

#include "platform/types.h"

class CSpriteSet;

constexpr int kSpriteSetHeaderSize = 696;
constexpr int kAnimationHeaderSize = 1408;
constexpr int kMapHeaderSize = 16;
constexpr i32 kMapVersionNoRegions = 0x101;
// Longest file name an objlist.txt record may give; longer names are cut.
constexpr int kObjectNameMax = 99;

// The loading progress (g_loadProgress) is in core/game_state.h; each listed
// object file adds 0.3.

// objlist.txt and the object files it names, into the sprite-set table.
void LoadObjectList();
// The world map "벨모라.lmf" in the folder Map.
void LoadWorldMap();

// objlist.txt of `folder` (the install folder); files from folder\obj.
// Returns the number of records read.
int LoadSpriteSetList(std::string_view folder);
// One object file into g_spriteSets[group * 256 + number]. A file that
// cannot be opened is reported and leaves the set empty (false).
bool LoadSpriteSetFile(int group, int number, std::string_view path);
// An object file's bytes into `set`, converting the pixels to RGB555 when
// `rgb555`. Animations, frames and streams the set cannot hold, or that the
// bytes end before, are skipped; every stored frame is validated.
void LoadSpriteSetBytes(CSpriteSet& set, const u8* data, size_t size, bool rgb555);

// The map file into g_map and the NPC records. A missing file is reported
// and leaves an empty map (false).
bool LoadWorldMap(std::string_view path);
// The map file's bytes into g_map and the NPC records. A side length outside
// 1..kMaxMapSide loads nothing (false); a short file loads what it holds.
bool LoadWorldMapBytes(const u8* data, size_t size);
