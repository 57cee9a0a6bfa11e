#pragma once

// A fresh, uniquely named cache folder per run.

#include <string>

struct GUID;

// Tries up to attempts times to create basePath followed directly by the text
// of a new GUID; returns the created path, or "" when every attempt failed
// (each failure is logged as a warning). Zero attempts create nothing.
std::string CreateTemporaryCacheFolder(const std::string& basePath, int attempts);

// The same with the GUIDs taken from newGUID, so that callers can choose
// the names (tests use it to force a collision).
std::string CreateTemporaryCacheFolder(const std::string& basePath, int attempts, GUID (*newGUID)());
