// SampleScene: small scenes made of named game objects in a transform
// hierarchy, written the way a player build stores them ("level<n>" and
// "sharedassets<n>.assets" with its PreloadData). The main program writes
// and loads them to show the scene path working end to end; they also make
// quick fixtures.
//
// The objects are created through the class registry (GameObject, Transform,
// RectTransform and PreloadData must be registered and the game-object class
// initialised; Camera too for nodes with a camera), written, and destroyed
// again, so that afterwards only what a
// load reads back is alive. Main thread; no other thread may load objects
// while it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SampleSceneNode
{
    const char* name;
    // Index of the parent among the earlier nodes of the same table; -1 for
    // a root.
    int32_t parent;
    // A RectTransform in place of the Transform.
    bool rectTransform;
    // A Camera component (class 20, reset to its defaults) after the
    // transform.
    bool camera = false;
};

// Writes one scene of active game objects, each with its transform, in table
// order. False, with an error, for a parent that is not an earlier node or a
// file that cannot be written.
bool WriteSampleScene(const std::string& folder, int32_t buildIndex, const SampleSceneNode* nodes,
                      size_t nodeCount);

// The built-in samples: build index 0 is a small world, 1 a menu, each with
// one camera. Null (and a zero count) for any other index.
const SampleSceneNode* GetSampleSceneNodes(int32_t buildIndex, size_t& outCount);

// Writes the built-in samples 0 and 1 into the folder.
bool WriteSampleScenes(const std::string& folder);
