// The scripts' part of the canvas frame update: the canvas module's frame
// step (its canvas-rebuild slot, Runtime/UI/CanvasManager.h) first calls the
// managed static Canvas.SendWillRenderCanvases (looked up once by name in
// "QuarnEngine.dll"; an exception escaping the handlers is logged and the
// frame goes on), so that the UI layer rebuilds its layouts and meshes
// before the canvases are collected and synced. Main thread.
#pragma once

// The call of the scripts' will-render event.
void UpdateCanvases();

// Installs UpdateCanvases as the canvas module's will-render hook; the
// uninstall removes it when it is still installed.
void InstallCanvasScripting();
void UninstallCanvasScripting();
