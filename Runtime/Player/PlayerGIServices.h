// The GI runtime's joins to the layers above it, installed by the player's
// start-up and removed by its shut-down:
// - the GI debug display (GIDebugDraw.h), made here and run after every
//   camera through the camera render's camera-finished hook; with the player
//   option "-gi-debug" it selects the first renderer of the scene's GI
//   mapping as soon as there is one and shows the real-time irradiance of
//   its system in the screen's lower-left corner after each camera, the
//   renderer's charts outlined on it and its bounds drawn in the scene;
// - the sky drawing of the GI environment capture (GISkyDrawing in
//   FastAlbedoUpdates.h) over the render loops' sky (Skybox.h), so that a
//   skybox material lights real-time GI.
// Main thread.
#pragma once

class Camera;

extern const char* const kGIDebugOption;  // "gi-debug"

void InstallPlayerGIServices();
void UninstallPlayerGIServices();
// The camera-finished hook.
void FinishCameraForGIDebugDisplay(Camera& camera);
