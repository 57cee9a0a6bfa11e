// SampleTintNook: the rendering corner's tinted view, made in memory.
//   - the project's tint shader ("Sample/Tint"): its _MainTex times
//     kSampleTintColour, drawn over the whole target (a camera's image
//     effect blits through it);
//   - the 16 x 16 target "TintView" and the white flat material "TintBoard";
// and under the corner's holder (stored inactive, switched on by the
// "-sample-render" run), far above the corner and the deferred nook (outside
// every other camera's and the probe's view), on kSampleTintNookLayer:
//   - "TintNookBoard": the lit scene's quad, 1 unit square, its right edge
//     at the nook's centre, so it fills the left half of the camera's view;
//   - "TintCamera": an orthographic camera 5 units in front of the centre,
//     showing 0.5 units around it, clearing to black, seeing that layer only,
//     rendering into "TintView" (the run gives it the game's image effect
//     with the tint shader, so its picture reaches the target tinted);
//   - "TintInset": a GUI texture showing "TintView" kSampleTintInsetSize
//     pixels wide in the screen's upper-left corner.
// The "-sample-render" view shows the inset's left half in the tint colour
// (the white board tinted) and its right half black.
// Creation needs the engine's classes registered; no device is needed.
// Main thread.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

class Material;
class Mesh;
class RenderTexture;
class Shader;
struct GlslShaderSource;
struct RenderCorner;

extern const char* const kSampleTintShaderName;  // "Sample/Tint"
const ColorRGBAf kSampleTintColour(1.0f, 0.5f, 0.0f, 1.0f);
const Vector3f kSampleTintNookCentre(0.0f, 160.0f, 0.0f);
const uint32_t kSampleTintNookLayer = 13;
const int kSampleTintViewSize = 16;
// The inset's square, in pixels from the 128-pixel screen's top-left corner.
const float kSampleTintInsetSize = 10.0f;

struct TintNookAssets
{
    ShaderAssetDesc tintShaderAsset;
    Shader* tintShader = nullptr;
    Material* board = nullptr;
    RenderTexture* view = nullptr;
};

GlslShaderSource SampleTintSource();
ShaderAssetDesc MakeSampleTintShaderAsset();
// The board's material is made over the flat shader given. False (with an
// error logged, nothing kept) when an asset cannot be made.
bool CreateTintNookAssets(Shader* flatShader, TintNookAssets& out);
// Adds the board, the camera and the inset under the corner's holder.
bool CreateTintNook(const TintNookAssets& assets, Mesh* quad, RenderCorner& corner);
// The objects go with the corner; this deletes the assets.
void DestroyTintNookAssets(TintNookAssets& assets);
