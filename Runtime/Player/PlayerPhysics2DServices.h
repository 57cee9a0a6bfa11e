// What the 2D colliders ask of the renderers (Collider2DRendererServices):
// the renderer bounds of a game object in its local space and the sprite of
// its sprite renderer. The player's start-up installs it and its shut-down
// removes it. Main thread.
#pragma once

void InstallPlayerPhysics2DServices();
void UninstallPlayerPhysics2DServices();
