#pragma once

// The geometry of shadows: the planes a light's shadow casters are culled
// against, the cascade split distances of a directional light, the light
// frame, projection and world-to-shadow matrix of every cascade (close fit
// or stable fit), the per-cascade caster masks, and the matrices of a point
// light's cube faces and of a spot light. Pure functions of their inputs
// (a camera's CameraRenderData snapshot and the light's values): shadow
// caster jobs and the shadow-map setup job call them on worker threads.
//
// Light types: 0 spot, 1 directional, 2 point, 3 area. Frustum planes are
// numbered left 0, right 1, bottom 2, top 3, near 4, far 5; their normals
// point into the frustum (Plane.h).

#include <cstdint>

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

struct CameraRenderData;

enum
{
    kMaxShadowCasterPlanes = 10,
    kMaxShadowCascades = 4,
    kShadowCubeFaceCount = 6,
};

// The plane through the edge shared by frustum planes a and b and the light
// (directional: the plane containing the edge and the light direction). The
// edge runs between the clip-space points a + b - c and a + b + c (face
// centres of the clip cube); a perspective camera's end points are pulled
// towards the camera by nearFraction (clip z < 0) or farFraction. The
// normal faces the side of a and b. False when no plane exists (an edge
// parallel to the light direction).
bool MakeEdgeLightPlane(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                        const Vector3f& cameraPosition, int a, int b, int c, int lightType, float nearFraction,
                        float farFraction, const Vector3f& lightVector, Plane& out);

// The caster culling planes of a light (lightVector: the direction of a
// directional light, the position of others) against a camera's planes:
// the planes facing the light, then the silhouette planes through the side
// edges (walk 0, 2, 1, 3) and the edges of the near and far planes. A plane
// whose skip byte is set is left out (and so are its silhouette edges when
// it is the first plane of a pair). A local light just outside a plane
// (-0.01 < s < 0) moves that plane through the light. At most 10 planes;
// returns their count.
int CalculateShadowCasterCullPlanes(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                    Plane outPlanes[kMaxShadowCasterPlanes], const uint8_t skip[6],
                                    float nearFraction, float farFraction);

// Split distances d[0..4] and fractions f[0..4] of one shadow map.
struct ShadowCascadeSplits
{
    int32_t count;
    float distances[kMaxShadowCascades + 1];
    float fractions[kMaxShadowCascades + 1];
};

// 1 for an orthographic camera or without cascaded shadow maps, else the
// quality level's cascade count (1, 2 or 4; others give 1).
int GetDirectionalShadowCascadeCount(bool orthographicCamera, bool useCascadedShadowMaps, int qualityCascades);
// d[0] = nearClip, d[count] = shadowDistance, fractions from the quality
// level's two- or four-cascade splits; entries past the count grow by 1 %
// each. Fractions that are not finite are taken as 0 and all are clamped to
// [0, 1] and sorted, so that the distances never run backwards.
void CalculateShadowCascadeSplits(int count, float nearClip, float shadowDistance, float split2,
                                  const Vector3f& split4, ShadowCascadeSplits& out);

// One cascade (or the one view of a spot light).
struct ShadowCascadeInfo
{
    bool valid;
    // Columns: light x axis, y axis, direction, light-space origin.
    Matrix4x4f lightToWorld;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    // Stable fit: the cascade's bounding sphere (radius -1e9 without one).
    Vector3f sphereCenter;
    float sphereRadius;
    // World size of one texel in x and y.
    float texelSize[2];
    float splitNear;
    float splitFar;
    float nearPlane;
    float farPlane;
};

// What a directional light's cascades are computed from.
struct DirectionalShadowInputs
{
    // The light's x axis, y axis and direction (its world matrix's first
    // three columns).
    Vector3f lightX;
    Vector3f lightY;
    Vector3f lightDir;
    // The union of the casters' boxes (invalid: no casters) and the box the
    // shadows are received in.
    MinMaxAABB casterBounds;
    MinMaxAABB receiverBounds;
    // 0 close fit, 1 stable fit.
    int32_t shadowProjection;
    float shadowNearPlaneOffset;
    // The whole map in texels (tiles: 2 x 2 for four cascades, 2 x 1 for
    // two).
    int32_t mapWidth;
    int32_t mapHeight;
};

// The results the shader reads: one world-to-shadow matrix and one sphere
// {x, y, z, r^2} per slot.
struct ShadowCascadeResults
{
    ShadowCascadeInfo cascades[kMaxShadowCascades];
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    Vector4f spheres[kMaxShadowCascades];
};

// Tile columns and rows of a cascade count: 4 -> 2 x 2, 2 -> 2 x 1, else 1.
void GetShadowCascadeTiles(int count, int& columns, int& rows);
// Texture-space bias: scales x, y, z by 0.5 and adds 0.5.
Matrix4x4f GetShadowTextureBias();
// Resets the slots (spheres {0, 0, 0, -infinity}, matrices zero) and fills
// each cascade of splits.count for the camera. The matrices handed out are
// not yet placed in their tiles (FinishShadowCascades does that).
void CalculateDirectionalShadowCascades(const CameraRenderData& camera, const DirectionalShadowInputs& inputs,
                                        ShadowCascadeSplits& splits, ShadowCascadeResults& out);
// Caster masks per cascade: bit i set when caster box i may cast into
// cascade i. The masks must start with every bit set; nothing changes with
// one cascade and close fit.
void CullCastersPerCascade(const AABB* casterBounds, uint8_t* masks, int casterCount,
                           const ShadowCascadeResults& cascades, const ShadowCascadeSplits& splits,
                           const Vector3f& lightX, const Vector3f& lightY, const Vector3f& lightDir,
                           const CameraRenderData& camera, bool stableFit);
// Places each valid cascade's matrix in its tile, zeroes invalid ones, and
// gives every slot without a valid cascade the matrix of the lowest valid
// one (slot 3 when none is valid).
void FinishShadowCascades(int count, ShadowCascadeResults& out);

// A point light's cube face f (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z): view,
// projection (90 degrees; near max(min(range x 0.01, 0.1), nearPlane), far
// range x 1.01) and the face direction.
void CalculatePointLightFace(int face, const Vector3f& lightPosition, float range, float nearPlane, Matrix4x4f& view,
                             Matrix4x4f& projection, Vector3f& direction);
// A spot light: view = scale(1, 1, -1) x world-to-light, projection from
// the cotangent of half the spot angle (near as for point lights, far =
// range), and the biased world-to-shadow matrix.
void CalculateSpotLightShadowMatrices(const Matrix4x4f& worldToLight, float cotanHalfSpotAngle, float range,
                                      float nearPlane, Matrix4x4f& view, Matrix4x4f& projection,
                                      Matrix4x4f& worldToShadow);
