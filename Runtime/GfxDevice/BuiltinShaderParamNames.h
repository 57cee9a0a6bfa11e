#pragma once

// Name lookup of the built-in shader parameters (BuiltinShaderParams.h):
// four tables of {name, index} sorted by name (byte-wise), holding each
// primary name, the aliases that map to an existing index and the array
// names whose element count is stored at their first index. One process-wide
// registry, built by CreateBuiltinShaderParamNames (the property-name
// registry does so on first use) and freed by DestroyBuiltinShaderParamNames.
// Lookups read it without a lock once it is built; build and destroy it on
// the main thread while nothing looks names up. Lookups are case-sensitive.

#include <cstdint>

// Builds the registry once; a second call does nothing.
void CreateBuiltinShaderParamNames();
void DestroyBuiltinShaderParamNames();
bool AreBuiltinShaderParamNamesCreated();

// Binary search by name; an exact match writes the index (when outIndex is
// given) and returns true. Without the registry nothing is found.
bool FindPerObjectMatrix(const char* name, int* outIndex);
bool FindBuiltinVector(const char* name, int* outIndex);
bool FindBuiltinMatrix(const char* name, int* outIndex);
bool FindBuiltinTexture(const char* name, int* outIndex);

// Element count stored at a vector or matrix index: the count of the array
// name that starts there, else 1 (also for an index out of range or without
// the registry).
uint16_t GetBuiltinVectorCount(int index);
uint16_t GetBuiltinMatrixCount(int index);

// The primary name of an index (aliases are never returned); null for an
// index out of range. These need no registry.
const char* GetPerObjectMatrixName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinTextureName(int index);
