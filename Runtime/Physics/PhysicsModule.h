// The 3D physics module as the rest of the engine reaches it (IPhysics):
// cooked collision meshes, the gravity setting, body velocities and states,
// the cloth round trip of skinned renderers.
// Installed by the module's start-up, removed by its clean-up.
#pragma once

class IPhysics;

IPhysics& GetPhysicsModuleInterface();
