// The sample scene's sparks: "Sparks", a looping particle system with a
// fixed seed that does not play on awake (the sample script plays it and
// sets its rate), rising from a narrow cone between the lit cube and the
// sprites in the on-screen camera's view, fading out over their lives, drawn
// as billboards with a material of "Sample/Sprite" over a 16 x 16 soft dot.
//
// The on-screen camera sees 32 pixels a unit from (-3, 1) at the top left of
// the 128 x 128 frame: the emitter at (-0.875, -0.375) is pixel (68, 44); its
// sparks rise about 32 pixels and spread about 7 to either side, inside the
// free band of columns 56 to 79 above row 48 (the cube ends at column 55, the
// sprites start at 80, the caption's band and the inset lie below row 48, the
// game's boot items in the lower-right quarter).
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Material;
class ParticleSystem;
class Shader;
class Texture2D;

extern const Vector3f kSampleSparksPosition;  // (-0.875, -0.375, 0)
// The rectangle of the frame the sparks stay in: columns, then rows from
// the top (inclusive).
extern const int kSampleSparksRegion[4];  // 56, 4, 79, 47

// "Spark": 16 x 16 texels, white, alpha falling from the middle to 0 at a
// radius of 8 texels; bilinear, clamped.
Texture2D* MakeSampleSparkTexture();
// "Sparks": the sprite shader over the dot.
Material* MakeSampleSparksMaterial(Shader& spriteShader, Texture2D& dot);
// The sparks' settings on a reset particle system; the transform turns the
// cone's axis (+z) up with kSampleSparksRotationX about x.
extern const float kSampleSparksRotationX;  // -pi/2
void SetUpSampleSparks(ParticleSystem& system);
