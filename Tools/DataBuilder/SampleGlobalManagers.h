// SampleGlobalManagers: the settings managers of a player's global managers
// file, made with their defaults and written through GlobalManagersBuilder:
// player settings (index 0), graphics settings (index 6), build settings
// listing the given scene paths in build order (index 10) and quality
// settings with the built-in levels (index 11). Stored without type trees,
// as a player build stores them.
//
// The managers are created through the class registry (PlayerSettings,
// GraphicsSettings, BuildSettings, QualitySettings and PreloadData must be
// registered; the graphics settings are made by class ID, their code being
// in a layer above the data builder),
// written and destroyed again, so that afterwards only what a load reads
// back is alive. Main thread; no other thread may load objects meanwhile.
#pragma once

#include <string>
#include <vector>

// The scene paths of the built-in sample scenes (SampleScene.h), in build
// order.
std::vector<std::string> GetSampleScenePaths();

// Writes "globalgamemanagers" and "globalgamemanagers.assets" into the
// folder. False, with an error, when a class is not registered or a file
// cannot be written.
bool WriteSampleGlobalManagers(const std::string& folder, const std::vector<std::string>& scenePaths);
