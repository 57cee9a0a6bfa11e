// SampleShaders: the shaders the sample game's project writes itself (as
// opposed to the engine's built-in ones, BuiltinShaders.h), as shader assets
// the data builder stores. Each pass has one GLSL text for OpenGL ES 3
// (type 4, subprogram "gles3 ") and one for ES 2 (type 5, "gles "), written
// like the built-in ones: a common part, then "#ifdef VERTEX ... #endif"
// and "#ifdef FRAGMENT ... #endif"; both the "vp" and the "fp" program of a
// pass name the same entry.
//
//   "Sample/Sprite": transparent queue (3000), Cull Off, ZWrite Off,
//   Blend SrcAlpha OneMinusSrcAlpha; the vertex colour times _MainTex.
//
//   "Sample/Diffuse": one ForwardBase pass; _Color times the main light's
//   colour (_LightColor0) times max(0, N.L), plus the object's ambient from
//   its spherical harmonics (quarn_SHAr .. quarn_SHC); and a ShadowCaster
//   pass that writes the object's depth into shadow maps (it receives no
//   shadows itself).
//
//   "Sample/Water": transparent queue, Cull Off, ZWrite Off, Blend SrcAlpha
//   OneMinusSrcAlpha, unlit; _MainTex (white unless set) times _Color, with
//   the mesh's own texture coordinates: the water's meshes, which carry no
//   vertex colours.
//
//   "Sample/Broken": one pass whose fragment program (a program of its own)
//   names a variable it never declares, so it compiles on no OpenGL ES
//   device: whatever uses it draws with the engine's error shader.
#pragma once

#include <string>
#include <vector>

#include "Tools/DataBuilder/ShaderAssetWriter.h"

class Shader;

extern const char* const kSampleSpriteShaderName;   // "Sample/Sprite"
extern const char* const kSampleDiffuseShaderName;  // "Sample/Diffuse"
extern const char* const kSampleBrokenShaderName;   // "Sample/Broken"
extern const char* const kSampleWaterShaderName;    // "Sample/Water"
// The graphics settings' depth-normals shader (the camera's depth-normals
// texture): "Hidden/Internal-DepthNormalsTexture".
extern const char* const kSampleDepthNormalsShaderName;

ShaderAssetDesc MakeSampleSpriteShaderAsset();
ShaderAssetDesc MakeSampleDiffuseShaderAsset();
ShaderAssetDesc MakeSampleBrokenShaderAsset();
ShaderAssetDesc MakeSampleWaterShaderAsset();
ShaderAssetDesc MakeSampleDepthNormalsShaderAsset();

// A new registered shader holding the asset, read from its stored bytes as
// a file load reads them (read, PostReadData, awake from file): parsed for
// the current device's renderer. Null when the shader class cannot be made.
Shader* LoadShaderAsset(const ShaderAssetDesc& desc);

// The GLSL text of every program entry of a sample shader (pass order; a
// pass's keyword variants, then a separate fragment program, after its
// pass's), for tests that compile them; empty for an unknown name.
std::vector<std::string> GetSampleShaderPrograms(const std::string& shaderName, bool es3);
