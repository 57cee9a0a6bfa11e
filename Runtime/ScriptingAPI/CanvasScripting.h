// The canvas system's step of the player loop (its canvas-rebuild slot):
// once a frame it calls the managed static Canvas.SendWillRenderCanvases
// (looked up once by name in "QuarnEngine.dll"; an exception escaping the
// handlers is logged and the frame goes on), so that the UI layer rebuilds
// its layouts and meshes before the canvases are batched. Main thread.
#pragma once

// The loop step itself.
void UpdateCanvases();

// Fills the player loop's canvas-rebuild slot with UpdateCanvases; the
// uninstall empties it when it still holds that step.
void InstallCanvasScripting();
void UninstallCanvasScripting();
