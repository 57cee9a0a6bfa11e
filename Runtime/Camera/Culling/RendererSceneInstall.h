#pragma once

// The renderer scene as the camera layer's renderer-scene services
// (CameraServices.h), and renderers as the lightmap settings' renderer
// lightmap indices: the player installs both at start-up, which also makes
// the scene and the intermediate renderers' pools, and removes them at
// shut-down. The LOD group manager is made and destroyed with the scene.
// Lights and reflection probes do not exist yet: their per-frame updates do
// nothing.

void InstallRendererSceneServices();
void UninstallRendererSceneServices();
