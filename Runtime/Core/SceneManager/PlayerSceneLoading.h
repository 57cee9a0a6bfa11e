// What the player does around a scene load on the main thread: clearing out
// the objects of the scenes a single load replaces, and the engine-wide
// refresh once a scene's objects are awake.
#pragma once

// Destroys every game object that is neither persistent nor marked with hide
// flag 4 (the don't-unload flag): root game objects first, so that whole
// hierarchies go down together, then any collected object still alive. The
// scene manager then forgets the old scenes, the previous-scenes-unloaded
// event list runs and "UnloadTime: %f ms\n" is printed.
void UnloadPreviousSceneObjects();

// The after-level-load steps: the level-loaded event list, the rendering
// refresh, a fresh LogOnce set, the physics manager woken again, the delayed
// calls that wait for a finished load, and the current quality level applied
// again.
void RefreshAfterLevelLoad();

// The rendering layers' step of the refresh, which they install at start-up
// (null removes; the previous step is returned): the pooled temporary render
// textures that are not in use are destroyed and the graphics device forgets
// its cached state. With none installed the step is skipped.
typedef void (*SceneLoadRenderingRefresh)();
SceneLoadRenderingRefresh SetSceneLoadRenderingRefresh(SceneLoadRenderingRefresh refresh);
SceneLoadRenderingRefresh GetSceneLoadRenderingRefresh();
