// LevelExporter: the development tool that writes the level file of the
// level in the scene. It walks the direct children of the level's objects
// group in hierarchy order, classifies each by its first world component
// (the gameplay world's services), fills one element record each with the
// object's own values, its prefab name (the object's name cut before an
// instance suffix) and its transform in the level file's number text, and
// writes the document through GameUtil::SaveXmlFile. The level builder
// reads such a file back into the same objects. DebugTimer: a stopwatch that
// logs a label with the milliseconds between Begin and End. Main thread
// only; nothing in the game calls either.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

// The texts that end a prefab name inside an object name and the level
// file's extension (the text written for a tower's set mark flag,
// kLevelMarkFlagText, is in LevelData.h).
extern const char* const kLevelInstanceMarker;  // " ("
extern const char* const kLevelCloneMarker;     // "(Clone)"
extern const char* const kLevelFileExtension;   // ".xml"
extern const char* const kLevelNoRootText;      // "LevelExporter: no level root object in the scene"
extern const char* const kLevelEmptyGroupText;  // "LevelExporter: the level's objects group has no child; an empty level is written"

struct LevelExporter : ManagedObject
{
    // Writes the level file named folder + GameFlow::LevelName(levelId) +
    // the extension; the file name's refusals and write failures
    // (ArgumentException, IOException) reach the caller.
    void Export(int32_t levelId, ManagedString* folder);

    // Null for exactly 0, else the value rounded to 2 decimals in the
    // general decimal form ("0" for 0.004).
    static ManagedString* FormatCoordinate(float value);
    // Null for 1 within 1e-6, else as FormatCoordinate.
    static ManagedString* FormatScale(float value);
    // Null for 0, else the decimal text.
    static ManagedString* FormatInt(int32_t value);
    // value x 10^digits rounded to the nearest integer, halves to even, / 10^digits.
    static float Round(int32_t digits, float value);
    // The object name's prefab: cut before the first marker found after the
    // first character (the instance marker first, then the clone marker),
    // trimmed of white space.
    static ManagedString* PrefabName(ManagedString* objectName);
};

struct DebugTimer : ManagedObject
{
    static void Begin(ManagedString* label);
    // Logs "DebugTimer: " + label + " took " + milliseconds + " ms" and resets.
    static void End();
};

QUARN_DECLARE_MANAGED_TYPE(LevelExporter);
QUARN_DECLARE_MANAGED_TYPE(DebugTimer);

void AddLevelExporterClasses(mr::AssemblyBuilder& assembly);
