/*
 * Computes the shadow cascades of a directional light and the shadow matrices of point and spot
 * lights. CalculateShadowCascadeSplits comes first and divides the shadow distance;
 * CalculateDirectionalShadowCascades then fits a light-aligned box to each slice of the view
 * frustum. Its results feed CullCastersPerCascade, which clears the mask bits of casters a cascade
 * cannot use, and FinishShadowCascades, which moves the matrices into their tiles of the shared
 * map. Frustum planes are indexed left, right, bottom, top, near, far.
 */
#include "Runtime/Camera/Culling/ShadowCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"

namespace
{
enum { kLightTypeDirectional = 1 };

// Centres of the clip cube's faces, one per frustum plane.
const Vector3f kClipFaceCentres[6] = {
    Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
    Vector3f(0.0f, 1.0f, 0.0f),  Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f),
};
// The side planes around the frustum, each sharing an edge with the next.
const int kSideWalk[4] = {0, 2, 1, 3};

Vector3f ClipPointToWorld(const Matrix4x4f& clipToWorld, const Vector3f& p)
{
    const Vector4f r = clipToWorld.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(r.w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
}

// NaN and minus infinity become 0, plus infinity becomes 1. With no NaN left, the std::sort of the
// four-way splits has a valid ordering.
float SanitizeSplitFraction(float value)
{
    if (!std::isfinite(value))
        return value > 0.0f ? 1.0f : 0.0f;
    return std::min(1.0f, std::max(0.0f, value));
}

// Light-space coordinates relative to an origin.
Vector3f ToShadowLightSpace(const DirectionalShadowInputs& in, const Vector3f& origin, const Vector3f& p)
{
    const Vector3f d = p - origin;
    return Vector3f(Dot(d, in.lightX), Dot(d, in.lightY), Dot(d, in.lightDir));
}

void ShadowBoxCorners(const MinMaxAABB& box, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                          (i & 4) ? box.m_Max.z : box.m_Min.z);
}

void MarkCascadeInvalid(ShadowCascadeInfo& cascade)
{
    cascade.valid = false;
    cascade.lightToWorld.SetIdentity();
    cascade.view.SetIdentity();
    cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    cascade.viewProjection = cascade.projection;
    cascade.worldToShadow.SetIdentity();
}

// One cascade of the directional light (steps as documented in the header
// of CalculateDirectionalShadowCascades).
void CalculateOneShadowCascade(const CameraRenderData& camera, const DirectionalShadowInputs& in,
                      const ShadowCascadeSplits& splits, int index, int tileWidth, int tileHeight,
                      ShadowCascadeInfo& cascade)
{
    // Everything is reset before the first return, so a cascade abandoned part-way stays invalid.
    // A negative radius means no sphere: the tight fit leaves it so even in a valid cascade, and
    // CalculateDirectionalShadowCascades checks the sign.
    cascade.worldToShadow.SetIdentity();
    cascade.sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    cascade.sphereRadius = -1e9f;
    cascade.texelSize[0] = cascade.texelSize[1] = 0.0f;
    cascade.splitNear = cascade.splitFar = 0.0f;
    cascade.nearPlane = cascade.farPlane = 0.0f;
    MarkCascadeInvalid(cascade);
    if (!in.casterBounds.IsValid())
        return;

    const bool stableFit = in.shadowProjection == 1;
    const float pn = camera.projectionNear;
    const float pf = camera.projectionFar;
    float t = 1.0f;
    if (stableFit)
    {
        Matrix4x4f inverseProjection;
        InvertMatrix4x4Full(camera.projection, inverseProjection);
        const Vector4f corner = inverseProjection.MultiplyVector4(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        if (std::fabs(corner.w) > 1e-7f)
        {
            const Vector3f c(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
            const float s = Magnitude(c) / pf;
            const float k = ShadowSphereForwardFraction(camera.orthographic, camera.fieldOfView);
            const float s2 = s * s;
            // Takes a sphere centred k x shadowDistance ahead of the eye with radius (1 - k) x
            // shadowDistance. s is the length of a corner ray per unit of depth, and t x
            // shadowDistance is the depth at which that ray leaves the sphere, the larger root of
            // a quadratic. With k = 0 and s = 2, t = sqrt(4) / 4 = 0.5. The max keeps the square
            // root real if the ray misses the sphere.
            t = (k + std::sqrt(std::max(0.0f, k * k + (1.0f - k) * (1.0f - k) * s2 - k * k * s2))) / s2;
        }
    }
    const float depthRange = pf - pn;
    // The part of the near-to-far depth that gets shadows: with near 1, far 101, t = 1 and shadow
    // distance 51 it is (51 - 1) / 100 = 0.5. The negated comparison below rejects NaN as well.
    const float reach = depthRange != 0.0f ? (camera.shadowDistance * t - pn) / depthRange : 0.0f;
    if (!(reach > 1e-5f))
        return;

    Vector3f corners[8];
    // The stable fit works in view space, where the slice does not depend on how the camera is
    // placed or turned, so the sphere's radius does not either. The tight fit needs world-space
    // corners to go with the receiver bounds.
    if (stableFit)
    {
        Matrix4x4f inverseProjection;
        InvertMatrix4x4Full(camera.projection, inverseProjection);
        GetFrustumCorners(inverseProjection, corners);
    }
    else
    {
        GetFrustumCorners(camera.clipToWorld, corners);
    }
    // Split fractions are relative to the shadowed part, so reach scales them first. With near 1,
    // far 101, reach 0.5 and fractions 0.2 to 0.6, the slice covers 0.1 to 0.3 of the range, and
    // splitNear and splitFar become 11 and 31.
    const float nearFraction = reach * splits.fractions[index];
    const float farFraction = reach * splits.fractions[index + 1];
    Vector3f slice[8];
    GetFrustumSliceCorners(corners, nearFraction, farFraction, slice);
    cascade.splitNear = pn + depthRange * nearFraction;
    cascade.splitFar = pn + depthRange * farFraction;

    dynamic_array<Vector3f> focus(kMemTempJobAlloc);
    if (!stableFit)
    {
        CalculateShadowFocusPoints(slice, in.lightDir, in.receiverBounds, focus);
        // Without points the minima and maxima below would stay infinite, so the cascade is left
        // invalid.
        if (focus.empty())
            return;
    }

    // The light frame around the casters.
    const Vector3f casterCenter = (in.casterBounds.m_Min + in.casterBounds.m_Max) * 0.5f;
    const float casterRadius = Magnitude(in.casterBounds.m_Max - in.casterBounds.m_Min) * 0.5f;
    const Vector3f origin = casterCenter - in.lightDir * (casterRadius * 1.2f);
    MinMaxAABB scene = in.casterBounds;
    if (in.receiverBounds.IsValid())
    {
        scene.Encapsulate(in.receiverBounds.m_Min);
        scene.Encapsulate(in.receiverBounds.m_Max);
    }
    Vector3f sceneCorners[8];
    ShadowBoxCorners(scene, sceneCorners);
    float zmin = kInfinity;
    float zmax = -kInfinity;
    for (const Vector3f& p : sceneCorners)
    {
        const float z = Dot(p - origin, in.lightDir);
        zmin = std::min(zmin, z);
        zmax = std::max(zmax, z);
    }
    const float mid = (zmin + zmax) * 0.5f;

    float cx, cy, width, height;
    if (stableFit)
    {
        Vector3f center;
        float radius;
        GetFrustumSliceBoundingSphere(slice, center, radius);
        // The sphere can bulge past the slice, so splitFar becomes its farthest depth, capped at
        // the shadow distance. CullCastersPerCascade places its far plane by this value.
        cascade.splitFar = std::min(std::fabs(center.z) + radius, camera.shadowDistance);
        const Vector3f worldCenter = camera.cameraToWorld.MultiplyPoint3(center);
        cascade.sphereCenter = worldCenter;
        cascade.sphereRadius = radius;
        const Vector3f local = ToShadowLightSpace(in, origin, worldCenter);
        cx = local.x;
        cy = local.y;
        // The size follows from the radius alone, so it does not change while the camera turns.
        // Together with the snapping below this keeps shadow edges from crawling.
        width = height = 2.0f * radius;
    }
    else
    {
        float minX = kInfinity, maxX = -kInfinity, minY = kInfinity, maxY = -kInfinity;
        for (const Vector3f& p : focus)
        {
            const Vector3f local = ToShadowLightSpace(in, origin, p);
            minX = std::min(minX, local.x);
            maxX = std::max(maxX, local.x);
            minY = std::min(minY, local.y);
            maxY = std::max(maxY, local.y);
        }
        cx = (minX + maxX) * 0.5f;
        cy = (minY + maxY) * 0.5f;
        width = maxX - minX;
        height = maxY - minY;
    }
    // The box is centred on the middle of the scene's depth range in both
    // fits, so that casters and receivers on either side of the cascade's
    // centre stay between the near and far planes.
    const float cz = mid;

    // Where cascades share the map, 10 texels are added, 5 on each side: width 100 on a 1000-texel
    // tile becomes 101. This has to precede texelSize, which must describe the final box.
    if (splits.count > 1)
    {
        width += width / static_cast<float>(tileWidth) * 10.0f;
        height += height / static_cast<float>(tileHeight) * 10.0f;
    }
    cascade.texelSize[0] = width / static_cast<float>(tileWidth);
    cascade.texelSize[1] = height / static_cast<float>(tileHeight);

    Vector3f center = origin + in.lightX * cx + in.lightY * cy + in.lightDir * cz;
    if (cascade.texelSize[0] > 0.0f)
    {
        // Moves the centre to a whole number of texels along the light axis, so that texels stay
        // put in the world as the box moves: 10.3 with a texel of 0.5 becomes 10. The coordinate
        // is measured from the world origin because the light frame's origin shifts with the
        // caster bounds.
        const double along = static_cast<double>(Dot(center, in.lightX));
        center = center - in.lightX * static_cast<float>(std::fmod(along, static_cast<double>(cascade.texelSize[0])));
    }
    if (cascade.texelSize[1] > 0.0f)
    {
        const double along = static_cast<double>(Dot(center, in.lightY));
        center = center - in.lightY * static_cast<float>(std::fmod(along, static_cast<double>(cascade.texelSize[1])));
    }

    // With h = 10 the new origin sits 11 before the centre, the scene spans depths 1 to 21, and
    // the planes at 1 and 22 enclose it. A positive offset pulls the near plane back towards the
    // light, possibly below 0, which an orthographic projection allows.
    const float h = (zmax - zmin) * 0.5f;
    const Vector3f newOrigin = center - in.lightDir * (h * 1.1f);
    cascade.nearPlane = 0.1f * h - std::max(in.shadowNearPlaneOffset, 0.0f);
    cascade.farPlane = 2.2f * h;
    cascade.lightToWorld.SetPositionAndAxes(newOrigin, in.lightX, in.lightY, in.lightDir);

    Matrix4x4f flipped = cascade.lightToWorld;
    // View space looks down its negative z axis while lightToWorld has z along the light, so the
    // third column is negated before inverting.
    flipped.SetColumn(2, Vector4f(-in.lightDir.x, -in.lightDir.y, -in.lightDir.z, 0.0f));
    InvertMatrix4x4Full(flipped, cascade.view);
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    cascade.projection.SetOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, cascade.nearPlane, cascade.farPlane);
    cascade.viewProjection = cascade.projection * cascade.view;
    cascade.worldToShadow = GetShadowTextureBias() * cascade.viewProjection;
    cascade.valid = true;
}

// A point light's face rotations: rows right, up, back.
const Vector3f kCubeFaceRows[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

// One percent of the range, at most 0.1, but not below the requested plane: range 5 gives 0.05,
// range 50 gives 0.1, and a nearPlane of 0.2 wins over both.
float LocalLightShadowNearPlane(float range, float nearPlane)
{
    return std::max(std::min(range * 0.01f, 0.1f), nearPlane);
}
}  // namespace

// Builds the plane through the edge shared by frustum planes a and b and along the light's
// direction or through its position. c names a plane that ends the edge; its opposite would merely
// swap start and end, as the normal's sign is settled afterwards. Returns false, with out
// unchanged, when edge and light are nearly in line and define no plane.
bool MakeEdgeLightPlane(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                        const Vector3f& cameraPosition, int a, int b, int c, int lightType, float nearFraction,
                        float farFraction, const Vector3f& lightVector, Plane& out)
{
    const Vector3f clipStart = kClipFaceCentres[a] + kClipFaceCentres[b] - kClipFaceCentres[c];
    const Vector3f clipEnd = kClipFaceCentres[a] + kClipFaceCentres[b] + kClipFaceCentres[c];
    Vector3f start = ClipPointToWorld(clipToWorld, clipStart);
    Vector3f end = ClipPointToWorld(clipToWorld, clipEnd);
    if (!orthographic)
    {
        // Scaling about the eye slides a corner along its view ray to the cascade's depth: with
        // near plane 0.5 and splitNear 10, nearFraction is 20.
        start = cameraPosition + (start - cameraPosition) * (clipStart.z < 0.0f ? nearFraction : farFraction);
        end = cameraPosition + (end - cameraPosition) * (clipEnd.z < 0.0f ? nearFraction : farFraction);
    }
    Vector3f edge = end - start;
    Vector3f normal;
    if (lightType == kLightTypeDirectional)
    {
        const float length = Magnitude(edge);
        edge = length < 1e-5f ? Vector3f(0.0f, 0.0f, 0.0f) : edge / length;
        normal = Cross(edge, lightVector);
        const float normalLength = Magnitude(normal);
        if (normalLength < 0.001f)
            return false;
        normal = normal / normalLength;
    }
    else
    {
        normal = Cross(edge, lightVector - start);
        const float normalLength = Magnitude(normal);
        if (!(normalLength > 1e-12f))
            return false;
        normal = normal / normalLength;
    }
    // The sum of both inward normals points into the frustum, so this makes the new plane keep the
    // frustum's side.
    if (Dot(normal, planes[a].normal + planes[b].normal) < 0.0f)
        normal = normal * -1.0f;
    out.normal = normal;
    out.distance = -Dot(normal, start);
    return true;
}

// Bounds the space from which a caster can throw a shadow into the frustum. Planes on the side
// away from the light are kept, those towards it are dropped because casters beyond them still
// matter, and edges between a kept and a dropped plane get a plane along the light. Returns the
// number written; stopping at the limit loses planes, which can only let more casters through.
int CalculateShadowCasterCullPlanes(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                    Plane outPlanes[kMaxShadowCasterPlanes], const uint8_t skip[6],
                                    float nearFraction, float farFraction)
{
    Plane working[6];
    bool facing[6];
    bool usable[6];
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        working[i] = planes[i];
        bool add;
        if (lightType == kLightTypeDirectional)
        {
            // lightVector is the direction the light travels. For light going straight down, (0,
            // -1, 0), the bottom plane's inward normal (0, 1, 0) gives -1 and is kept; the top
            // plane gives 1 and is dropped.
            facing[i] = Dot(planes[i].normal, lightVector) < 0.0f;
            usable[i] = true;
            add = facing[i];
        }
        else
        {
            const float s = planes[i].GetDistanceToPoint(lightVector);
            if (s <= -0.01f)
            {
                facing[i] = false;
                usable[i] = true;
                add = false;
            }
            else
            {
                facing[i] = true;
                // A light within 0.01 of the plane is too close to give reliable edge planes. If
                // it lies slightly outside, the plane is pushed out to pass through it: s = -0.005
                // adds 0.005 to the distance.
                usable[i] = s >= 0.01f;
                if (s < 0.0f)
                    working[i].distance -= s;
                add = true;
            }
        }
        // skip holds back the output alone; facing and usable are still recorded, because the edge
        // loops compare a plane with skipped neighbours.
        if (add && skip[i] == 0 && count < kMaxShadowCasterPlanes)
            outPlanes[count++] = working[i];
    }

    for (int k = 0; k < 4; ++k)
    {
        const int a = kSideWalk[k];
        const int b = kSideWalk[(k + 1) & 3];
        if (skip[a] != 0 || facing[a] == facing[b] || !usable[a] || !usable[b])
            continue;
        if (count >= kMaxShadowCasterPlanes)
            return count;
        if (MakeEdgeLightPlane(orthographic, working, clipToWorld, cameraPosition, a, b, 5, lightType, nearFraction,
                               farFraction, lightVector, outPlanes[count]))
            ++count;
    }
    for (int p = 4; p <= 5; ++p)
    {
        if (skip[p] != 0)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int b = kSideWalk[k];
            if (facing[p] == facing[b] || !usable[p] || !usable[b])
                continue;
            if (count >= kMaxShadowCasterPlanes)
                return count;
            if (MakeEdgeLightPlane(orthographic, working, clipToWorld, cameraPosition, p, b, kSideWalk[(k + 1) & 3],
                                   lightType, nearFraction, farFraction, lightVector, outPlanes[count]))
                ++count;
        }
    }
    return count;
}

int GetDirectionalShadowCascadeCount(bool orthographicCamera, bool useCascadedShadowMaps, int qualityCascades)
{
    if (orthographicCamera || !useCascadedShadowMaps)
        return 1;
    return qualityCascades == 2 || qualityCascades == 4 ? qualityCascades : 1;
}

void CalculateShadowCascadeSplits(int count, float nearClip, float shadowDistance, float split2,
                                  const Vector3f& split4, ShadowCascadeSplits& out)
{
    if (count != 2 && count != 4)
        count = 1;
    out.count = count;
    out.distances[0] = nearClip;
    out.fractions[0] = 0.0f;
    if (count == 4)
    {
        out.fractions[1] = SanitizeSplitFraction(split4.x);
        out.fractions[2] = SanitizeSplitFraction(split4.y);
        out.fractions[3] = SanitizeSplitFraction(split4.z);
        // Ascending fractions keep a cascade from ending before it starts: 0.5, 0.2, 0.3 with near
        // 0 and distance 100 give splits at 20, 30 and 50.
        std::sort(out.fractions + 1, out.fractions + 4);
    }
    else if (count == 2)
    {
        out.fractions[1] = SanitizeSplitFraction(split2);
    }
    out.fractions[count] = 1.0f;
    out.distances[count] = shadowDistance;
    for (int i = 1; i < count; ++i)
        out.distances[i] = nearClip + (shadowDistance - nearClip) * out.fractions[i];
    for (int i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        out.distances[i] = out.distances[i - 1] * 1.01f;
        out.fractions[i] = out.fractions[i - 1] * 1.01f;
    }
}

void GetShadowCascadeTiles(int count, int& columns, int& rows)
{
    columns = count >= 2 ? 2 : 1;
    rows = count == 4 ? 2 : 1;
}

// Maps clip coordinates from -1..1 to 0..1. The offsets sit in the fourth column and are
// multiplied by w, so the mapping also holds after a perspective divide.
Matrix4x4f GetShadowTextureBias()
{
    Matrix4x4f bias;
    bias.SetIdentity();
    bias.Get(0, 0) = bias.Get(1, 1) = bias.Get(2, 2) = 0.5f;
    bias.Get(0, 3) = bias.Get(1, 3) = bias.Get(2, 3) = 0.5f;
    return bias;
}

void CalculateDirectionalShadowCascades(const CameraRenderData& camera, const DirectionalShadowInputs& inputs,
                                        ShadowCascadeSplits& splits, ShadowCascadeResults& out)
{
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        out.spheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -kInfinity);
        out.worldToShadow[i].SetZero();
        MarkCascadeInvalid(out.cascades[i]);
        out.cascades[i].sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
        out.cascades[i].sphereRadius = -1e9f;
    }
    int columns, rows;
    GetShadowCascadeTiles(splits.count, columns, rows);
    const int tileWidth = std::max(1, inputs.mapWidth / columns);
    const int tileHeight = std::max(1, inputs.mapHeight / rows);
    for (int i = 0; i < splits.count; ++i)
    {
        ShadowCascadeInfo& cascade = out.cascades[i];
        CalculateOneShadowCascade(camera, inputs, splits, i, tileWidth, tileHeight, cascade);
        out.worldToShadow[i] = cascade.worldToShadow;
        // w holds the squared radius, to be compared with a squared distance. A cascade without a
        // sphere gets 1e18, a radius of 1e9, while slots past the count keep minus infinity and
        // contain no point.
        if (cascade.sphereRadius > 0.0f)
            out.spheres[i] = Vector4f(cascade.sphereCenter.x, cascade.sphereCenter.y, cascade.sphereCenter.z,
                                      cascade.sphereRadius * cascade.sphereRadius);
        else
            out.spheres[i] = Vector4f(0.0f, 0.0f, 0.0f, 1e18f);
    }
}

// Clears bit i of a caster's mask when cascade i cannot need it and sets no bits, so the masks
// must hold the starting sets on entry. Bits of invalid cascades stay as they are. A single
// tight-fit cascade has nothing further to test here.
void CullCastersPerCascade(const AABB* casterBounds, uint8_t* masks, int casterCount,
                           const ShadowCascadeResults& cascades, const ShadowCascadeSplits& splits,
                           const Vector3f& lightX, const Vector3f& lightY, const Vector3f& lightDir,
                           const CameraRenderData& camera, bool stableFit)
{
    const int count = splits.count;
    if (count <= 1 && !stableFit)
        return;
    Plane planes[kMaxShadowCascades][kMaxShadowCasterPlanes];
    int planeCounts[kMaxShadowCascades] = {0, 0, 0, 0};
    float centres[kMaxShadowCascades][2] = {};
    float radii[kMaxShadowCascades] = {};
    for (int i = 0; i < count; ++i)
    {
        const ShadowCascadeInfo& cascade = cascades.cascades[i];
        if (!cascade.valid)
            continue;
        if (stableFit)
        {
            centres[i][0] = Dot(cascade.sphereCenter, lightX);
            centres[i][1] = Dot(cascade.sphereCenter, lightY);
            radii[i] = cascade.sphereRadius;
        }
        if (count > 1)
        {
            Plane moved[6];
            for (int p = 0; p < 6; ++p)
                moved[p] = camera.shadowPlanes[p];
            // Moves planes 4 and 5 to the cascade's own depths. This relies on their normals
            // pointing along and against the view axis, with eyeDepth the eye's coordinate on it:
            // eyeDepth 5 and splitNear 10 keep what lies beyond 15.
            moved[4].distance = -(camera.eyeDepth + cascade.splitNear);
            moved[5].distance = camera.eyeDepth + cascade.splitFar;
            // Leaves out the side planes, the first cascade's near plane and the last one's far
            // plane. What remains are the boundaries between neighbouring cascades and the edge
            // planes along them.
            const uint8_t skip[6] = {1, 1, 1, 1, static_cast<uint8_t>(i == 0 ? 1 : 0),
                                     static_cast<uint8_t>(i == count - 1 ? 1 : 0)};
            const float nearFraction = camera.projectionNear != 0.0f ? cascade.splitNear / camera.projectionNear : 1.0f;
            const float farFraction = camera.projectionFar != 0.0f ? cascade.splitFar / camera.projectionFar : 1.0f;
            planeCounts[i] = CalculateShadowCasterCullPlanes(camera.orthographic, moved, camera.clipToWorld,
                                                             camera.position, kLightTypeDirectional, lightDir,
                                                             planes[i], skip, nearFraction, farFraction);
        }
    }
    for (int c = 0; c < casterCount; ++c)
    {
        const AABB& box = casterBounds[c];
        const float bx = Dot(box.m_Center, lightX);
        const float by = Dot(box.m_Center, lightY);
        const float extent = Magnitude(box.m_Extent);
        for (int i = 0; i < count; ++i)
        {
            if (!cascades.cascades[i].valid)
                continue;
            const uint8_t bit = static_cast<uint8_t>(1u << i);
            if (stableFit)
            {
                // Depth along the light is ignored, so the cascade's sphere acts as an endless
                // cylinder. A box of extent (1, 2, 2) has bounding radius 3; against a sphere of
                // radius 10 it is dropped when more than 13 from the axis.
                const float dx = bx - centres[i][0];
                const float dy = by - centres[i][1];
                const float reach = extent + radii[i];
                if (dx * dx + dy * dy > reach * reach)
                    masks[c] = static_cast<uint8_t>(masks[c] & ~bit);
            }
            if (count > 1 && (masks[c] & bit) != 0 && !IntersectAABBPlanes(box, planes[i], planeCounts[i]))
                masks[c] = static_cast<uint8_t>(masks[c] & ~bit);
        }
    }
}

// Call this once per result: the tile matrix is multiplied onto out.worldToShadow in place, so a
// second call would shrink it again. The matrix inside the cascade stays untiled.
void FinishShadowCascades(int count, ShadowCascadeResults& out)
{
    int columns, rows;
    GetShadowCascadeTiles(count, columns, rows);
    int lowestValid = -1;
    for (int i = 0; i < count; ++i)
    {
        if (!out.cascades[i].valid)
        {
            out.worldToShadow[i].SetZero();
            continue;
        }
        if (lowestValid < 0)
            lowestValid = i;
        Matrix4x4f tile;
        tile.SetIdentity();
        const int row = i / columns;
        const int column = i % columns;
        // Of 4 cascades, number 3 has row 1 and column 1: scale 0.5 and offset 0.5 send 0..1 to
        // 0.5..1 on both axes.
        tile.Get(0, 0) = 1.0f / static_cast<float>(columns);
        tile.Get(1, 1) = 1.0f / static_cast<float>(rows);
        tile.Get(0, 3) = static_cast<float>(column) / static_cast<float>(columns);
        tile.Get(1, 3) = static_cast<float>(row) / static_cast<float>(rows);
        out.worldToShadow[i] = tile * out.worldToShadow[i];
    }
    // Slots without a valid cascade get the lowest valid matrix. If there is none, the last slot
    // is the source; it is zero by then, from the loop above or from the reset in
    // CalculateDirectionalShadowCascades, so all slots end up zero.
    const int source = lowestValid >= 0 ? lowestValid : kMaxShadowCascades - 1;
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        if (i < count && out.cascades[i].valid)
            continue;
        if (i != source)
            out.worldToShadow[i] = out.worldToShadow[source];
    }
}

// face indexes kCubeFaceRows and has to be 0 to 5. The light is moved to the origin before
// rotating, and a square 90 degree view per face makes the six faces cover all directions. The
// third row points backwards, so face 0 gets direction (1, 0, 0).
void CalculatePointLightFace(int face, const Vector3f& lightPosition, float range, float nearPlane, Matrix4x4f& view,
                             Matrix4x4f& projection, Vector3f& direction)
{
    const Vector3f* rows = kCubeFaceRows[face];
    Matrix4x4f rotation;
    rotation.SetRows(rows[0], rows[1], rows[2]);
    Matrix4x4f translation;
    translation.SetTranslate(lightPosition * -1.0f);
    view = rotation * translation;
    direction = rows[2] * -1.0f;
    projection.SetPerspective(90.0f, 1.0f, LocalLightShadowNearPlane(range, nearPlane), range * 1.01f);
}

void CalculateSpotLightShadowMatrices(const Matrix4x4f& worldToLight, float cotanHalfSpotAngle, float range,
                                      float nearPlane, Matrix4x4f& view, Matrix4x4f& projection,
                                      Matrix4x4f& worldToShadow)
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Light space looks along positive z and view space along negative z, hence the flip after
    // worldToLight.
    view = flip * worldToLight;
    projection.SetPerspectiveCotan(cotanHalfSpotAngle, LocalLightShadowNearPlane(range, nearPlane), range);
    worldToShadow = GetShadowTextureBias() * projection * view;
}
