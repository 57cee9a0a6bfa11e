// What the particles' skinned-mesh emission shape asks of skinned mesh
// renderers (ParticleSkinnedMeshServices), answered from SkinnedMeshRenderer:
// the renderer an instance ID names, its mesh, and its current pose as bone
// matrices in the space the shape asks for. The player's start-up installs
// it and its shut-down removes it. Main thread.
#pragma once

class ParticleSkinnedMeshServices;

ParticleSkinnedMeshServices& GetPlayerSkinnedMeshServices();
void InstallPlayerSkinnedMeshServices();
void UninstallPlayerSkinnedMeshServices();
