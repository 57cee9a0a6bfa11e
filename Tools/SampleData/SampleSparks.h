// The sample scene's sparks: "Sparks", a looping particle system with a
// fixed seed that does not play on awake (the sample script plays it and
// sets its rate), blown to the left from a narrow cone above the lit cube in
// the on-screen camera's view, fading out over their lives, drawn as
// billboards with a material of "Sample/Sprite" over a 16 x 16 soft dot.
//
// The on-screen camera sees 32 pixels a unit from (-3, 1) at the top left of
// the 128 x 128 frame: the emitter at (-1.25, 0.75) is pixel (56, 8); its
// sparks travel about 32 pixels to the left and spread about 5 up and down,
// inside the free strip of columns 20 to 63 above row 16 (the cube starts at
// row 16, the sprites at column 80, the caption's band and the inset lie
// below row 48, the game's boot items in the lower-right quarter), and left
// of x -1, where the off-screen camera whose picture the inset shows begins.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Material;
class ParticleSystem;
class Shader;
class Texture2D;

extern const Vector3f kSampleSparksPosition;  // (-1.25, 0.75, 0)
// The rectangle of the frame the sparks stay in: columns, then rows from
// the top (inclusive).
extern const int kSampleSparksRegion[4];  // 20, 0, 63, 15

// "Spark": 16 x 16 texels, white, alpha falling from the middle to 0 at a
// radius of 8 texels; bilinear, clamped.
Texture2D* MakeSampleSparkTexture();
// "Sparks": the sprite shader over the dot.
Material* MakeSampleSparksMaterial(Shader& spriteShader, Texture2D& dot);
// The sparks' settings on a reset particle system; the transform turns the
// cone's axis (+z) to the left with these Euler angles (-pi/2 about y).
extern const Vector3f kSampleSparksEuler;
void SetUpSampleSparks(ParticleSystem& system);
