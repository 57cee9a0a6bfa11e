#pragma once

// The renderer scene as the camera layer's renderer-scene services
// (CameraServices.h), and renderers as the lightmap settings' renderer
// lightmap indices: the player installs both at start-up, which also makes
// the scene and the intermediate renderers' pools, and removes them at
// shut-down. The LOD group manager is made and destroyed with the scene.
// Lights have no per-frame update here; the reflection probes' update is the
// one the probe manager installs (SetReflectionProbeUpdate; none: nothing).

void InstallRendererSceneServices();
void UninstallRendererSceneServices();

// The reflection-probe manager's per-frame update (null removes); returns
// the previous one.
typedef void (*ReflectionProbeUpdateFunction)();
ReflectionProbeUpdateFunction SetReflectionProbeUpdate(ReflectionProbeUpdateFunction update);
