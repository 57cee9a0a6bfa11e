#pragma once

// Engine objects the GI runtime makes or looks into: the hidden textures that
// receive GI output and a material's meta pass. Main thread.

namespace Tintwork
{
class Pass;
}
class Material;
class Texture2D;

// A hidden Texture2D (hide flags 61) of one RGBA32 image without mip levels,
// named, every byte 0 and uploaded. Kinds 2 and 3 are lightmaps in linear
// space (usage 2, colour space 0); the others plain in gamma space (usage 0,
// colour space 1). Kinds 0, 1, 2 and 7 get point filtering. Null when the
// texture cannot be made.
Texture2D* CreateGITexture(int width, int height, int kind, const char* name);

// The last pass of the shader's active subshader whose light mode is the meta
// pass's (11), with its index; no pass and -1 without a shader or such a pass.
bool FindMetaPass(const Material* material, Tintwork::Pass*& outPass, int& outIndex);
int FindMetaPassIndex(const Material* material);
