#pragma once

// The sky: a camera that clears to the skybox draws the sky material around
// itself before its opaque geometry. The camera's skybox step decides when
// and with which material (the camera's own sky material, else the scene's)
// and runs the command-buffer events around the draw; this file draws it.
//
// Two static meshes, made on the first draw that needs them and kept until
// ReleaseSkyboxMeshes:
// - the sky cube, 36 vertices of 24 bytes (position 3 floats, colour 4
//   bytes, texture coordinate 2 floats), six faces of two triangles: a
//   material whose active subshader has exactly six passes draws face i
//   with pass i;
// - the sky sphere, a triangle list of 28-byte vertices (position, colour,
//   a 3-component texture coordinate equal to the position): an octahedron
//   subdivided three times, then split twice more towards the horizon, 1,680
//   triangles; every other material draws it once per eligible pass.
//
// The sky is drawn centred on the camera, scaled to ten times its far
// distance, with a projection whose far plane lies at infinity and whose
// near plane is a hundredth of the camera's, so it stays behind everything.
// The sky shader sees a neutral lighting state: the sun as its main light,
// no vertex lights, zero ambient spherical harmonics.
//
// Main thread; draws go through the global graphics device.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class GfxDevice;
class Light;
class Material;
struct ShaderPassContext;

// What the sky's lighting takes from the scene; the caller knows the scene's
// sun (the render settings' sun light, else its brightest directional
// light) and whether a reflection probe is being rendered.
struct SkyboxLighting
{
    const Light* sun = nullptr;
    bool renderingReflectionProbe = false;
};

// Draws the sky for the camera with the material (nothing without a
// material, a graphics device or the global pass context). The device's
// model, view and projection matrices are put back afterwards.
void RenderSkybox(Material* material, const Camera& camera, const SkyboxLighting& lighting = SkyboxLighting());

// The neutral sky lighting on the device: main-light direction
// "_WorldSpaceLightPos0" = the sun's world direction of (0, 0, -1) with w 0,
// else (0, 0, -1, 0); main-light colour "_LightColor0" = the sun's shader
// colour, black while a reflection probe renders or without a sun; no vertex
// lights (through the context); the seven ambient spherical-harmonics
// vectors of all-zero coefficients.
void SetupSkyboxLighting(const SkyboxLighting& lighting, GfxDevice& device, ShaderPassContext& context);

// The sky drawn with the device's current matrices (for a capture that sets
// its own view and projection, such as the GI environment's cube faces);
// both need a graphics device and the global pass context, and answer
// whether anything was drawn.
// True when the material's active subshader has the six passes that draw
// the sky cube face by face.
bool SkyboxDrawsFaces(const Material& material);
// Face `pass` of the sky cube with that pass (0 to 5).
bool DrawSkyboxFace(Material& material, int pass);
// The sky sphere with each of the material's eligible passes.
bool DrawSkyboxSphere(Material& material);

// Frees both sky meshes when a graphics device exists (else only forgets
// them); the next sky draw makes them again. Run at graphics shut-down.
void ReleaseSkyboxMeshes();

// --- The geometry and the projection, for the draw and for checks ---

struct SkyCubeVertex
{
    Vector3f position;
    uint32_t color;
    Vector2f uv;
};
static_assert(sizeof(SkyCubeVertex) == 24, "sky cube vertices are 24 bytes");

struct SkySphereVertex
{
    Vector3f position;
    uint32_t color;
    Vector3f uv;
};
static_assert(sizeof(SkySphereVertex) == 28, "sky sphere vertices are 28 bytes");

enum
{
    kSkyCubeVertexCount = 36,
    kSkyCubeFaceVertexCount = 6,
    // Position, colour and the first texture coordinate.
    kSkyChannelMask = (1 << 0) | (1 << 2) | (1 << 3),
};

// The 36 cube vertices, face by face.
const SkyCubeVertex* GetSkyCubeVertices();
// Builds the sphere's triangle list (three vertices per triangle) into out.
void BuildSkySphereVertices(dynamic_array<SkySphereVertex>& out);
// The sphere's vertex count once it was built for a draw; 0 while it does
// not exist.
int GetSkySphereVertexCount();

// The projection the sky is drawn with: the camera's projection with its
// near plane at 0.01 x the camera's near distance (an identity matrix for an
// orthographic camera), its z row then replaced so that the far plane lies
// at infinity: (2, 2) = -0.999999, (2, 3) = -1.999999 x that near distance,
// (3, 2) = -1.
Matrix4x4f ComputeSkyboxProjection(const Camera& camera);
// The sky's model matrix: uniform scale 10 x the far distance, translated to
// the camera's position.
Matrix4x4f ComputeSkyboxModelMatrix(const Camera& camera);
