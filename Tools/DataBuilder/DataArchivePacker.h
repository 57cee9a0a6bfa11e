// Packs a player Data folder into the player data archive: every file below
// the folder becomes a node of the same relative path (folders become folder
// nodes), in path order, in one data stream cut into compressed chunks. The
// player then reads "<Data>/level0" from the archive exactly as the loose
// file. Files without an extension or ending in ".assets" are marked as
// serialized files, as the player builds of old marked them.
#pragma once

#include "Runtime/Files/Archive/Compression.h"

#include <cstdint>
#include <string>

// The name the player mounts, "<Data>/data.quarn3d", is
// kPlayerDataArchiveName (Runtime/Files/FileSystem.h).
#include "Runtime/Files/FileSystem.h"

// Writes archivePath from the files below folder (an archive already lying
// in the folder under the player data archive's name is left out). False,
// with the writer's error logged, when a file cannot be read or the archive
// cannot be written.
bool PackDataFolder(const std::string& folder, const std::string& archivePath,
                    CompressionKind kind = kCompressionLz4, uint32_t chunkSize = 131072);
