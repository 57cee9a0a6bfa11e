#pragma once

// The renderer scene as the camera layer's renderer-scene services
// (CameraServices.h): the player installs it at start-up, which also makes
// the scene and the intermediate renderers' pools, and removes it at
// shut-down. Lights, reflection probes and LOD do not exist yet: their
// per-frame updates do nothing.

void InstallRendererSceneServices();
void UninstallRendererSceneServices();
