#pragma once

#include <cstdint>
#include <string>

// The start-up steps that fill the global part of the manager context from
// the global managers file; each returns an error text, empty on success.
//
// The early step loads indices 0, 1, 10, 6, 11, 19 in that order and stops at
// the first that is missing or not of its index's class (that entry is left
// empty; the ones before it stay).
std::string LoadEarlyGlobalManagers(const char* path);
// Loads every other global manager whose mask bit (bit i for index i) is set
// and whose class is registered (an object of the wrong class is not stored),
// then the preload data at local identifier 1 of the preload file, the
// objects it lists, and the whole preload file.
std::string LoadRemainingGlobalManagers(const char* path, const char* preloadPath, uint32_t indexMask);
