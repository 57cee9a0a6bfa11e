/*
 * Turns a list of lights into the ordered entries a camera renders with. CullLights gathers the
 * lights that pass LightAffectsCamera into directional and local arrays, writes the directional
 * entries at once, then tests the local bounding spheres against the culling planes in jobs. Each
 * job range writes to its own slice of shared temporary arrays, and a combine step packs the
 * slices together. After waiting on the fence, the calling thread turns the packed indices into
 * entries with bounds, plane flags, shadow flags and references. A light's index in the gathered
 * array ties its record, sphere and rectangles together throughout.
 */
#include "Runtime/Lighting/Lights/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureHDRDecode.h"

namespace
{
const char* const kUnsupportedLightTypeMessage = "Unsupported light type";
const int kMinimumLightsPerJob = 16;
const float kInfinity = std::numeric_limits<float>::infinity();

// The frustum jobs of one camera: inputs, and per range its visible and
// off-screen indices (at the range's own start) with their counts.
struct LocalLightCullingJob
{
    // Camera, lights and spheres are borrowed from CullLights, which keeps them alive and
    // unchanged until it has synced on the fence.
    const LightCullingCameraInputs* camera;
    SharedLightData* const* lights;
    const Vector4f* spheres;
    int eyeCount;
    JobRange ranges[kMaxJobRanges];
    int rangeCount;
    int visibleInRange[kMaxJobRanges];
    int offscreenInRange[kMaxJobRanges];
    // The arrays have room for one element per light, so a range can report all its lights as
    // visible, or all as off-screen, without leaving its slice.
    int* visible;
    int* offscreen;
    float* fade;
    // Indexed by light * eyeCount + eye, like rectValid. The combine step moves light indices, not
    // rectangles, so these stay where the range wrote them.
    Vector4f* rects;
    uint8_t* rectValid;
    // The totals live in the LocalCullingArrays of CullLights, because the job itself is gone once
    // the combine step ends.
    int* visibleTotal;
    int* offscreenTotal;
};

// Sorts the lights of one range by d, the distance of their centre outside the planes, against the
// radius r: d < r is visible, r <= d < 2r is off-screen, the rest are left out. Writing from the
// range's own start keeps ranges that run at the same time off each other's elements, so no
// locking is needed.
void CullLocalLightsJob(void* userData, unsigned rangeIndex)
{
    LocalLightCullingJob& job = *static_cast<LocalLightCullingJob*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    const LightCullingCameraInputs& camera = *job.camera;
    int visibleCount = 0;
    int offscreenCount = 0;
    for (int i = range.startIndex; i < range.startIndex + range.count; ++i)
    {
        // CullLights allocates this array without initialising it, so the flags are cleared before
        // a light can pass through without a rectangle.
        for (int eye = 0; eye < job.eyeCount; ++eye)
            job.rectValid[i * job.eyeCount + eye] = 0;
        const Vector4f& sphere = job.spheres[i];
        const float d = DistanceOutsidePlanes(Vector3f(sphere.x, sphere.y, sphere.z), camera.cullingPlanes,
                                              camera.cullingPlaneCount);
        const float r = sphere.w;
        if (d < r)
        {
            job.visible[range.startIndex + visibleCount++] = i;
            const int32_t type = job.lights[i]->m_Type;
            // Lights outside the planes skip the projection; their rects stay unwritten and must
            // not be read.
            if (type == kLightSpot || type == kLightPoint)
                CalculateLightScreenRects(camera, *job.lights[i], job.eyeCount, &job.rects[i * job.eyeCount],
                                          &job.rectValid[i * job.eyeCount]);
        }
        else if (d < 2.0f * r)
        {
            job.offscreen[range.startIndex + offscreenCount] = i;
            // The fade falls from 1 where the sphere touches the frustum to 0 at twice the radius:
            // r = 5 and d = 7 give 1 - 2 / 5 = 0.6. The divisor is positive, since d >= r and d <
            // 2r cannot both hold otherwise.
            job.fade[range.startIndex + offscreenCount] = 1.0f - (d - r) / r;
            ++offscreenCount;
        }
    }
    job.visibleInRange[rangeIndex] = visibleCount;
    job.offscreenInRange[rangeIndex] = offscreenCount;
}

// Packs the slices to the front of the arrays and publishes the totals. The copy works in place
// because a range reports no more lights than it holds, so the write position cannot overtake the
// read position. With ranges starting at 0 and 16 and 3 visible lights in the first, the second
// range's indices move from 16 onwards down to 3 onwards. Taking the ranges by number, not by when
// they finished, keeps the lights in list order.
void CombineLocalLightCulling(void* userData)
{
    LocalLightCullingJob& job = *static_cast<LocalLightCullingJob*>(userData);
    int visible = 0;
    int offscreen = 0;
    for (int r = 0; r < job.rangeCount; ++r)
    {
        const int start = job.ranges[r].startIndex;
        for (int k = 0; k < job.visibleInRange[r]; ++k)
            job.visible[visible++] = job.visible[start + k];
        for (int k = 0; k < job.offscreenInRange[r]; ++k)
        {
            // The fade goes first because the next statement advances the shared index; the other
            // way round, the fades would sit one entry too far along.
            job.fade[offscreen] = job.fade[start + k];
            job.offscreen[offscreen++] = job.offscreen[start + k];
        }
    }
    *job.visibleTotal = visible;
    *job.offscreenTotal = offscreen;
    // The job ends here on both the threaded and the one-thread path, so nobody may use it
    // afterwards.
    QUARN_FREE(kMemTempJobAlloc, &job);
}

// Takes over the job in either mode. With oneThread the totals are set on return and the fence is
// left as it was; otherwise they are set once the fence has been synced.
void ScheduleLocalLightCulling(JobFence& fence, const JobFence& dependency, LocalLightCullingJob& job, int count,
                               bool oneThread)
{
    if (oneThread)
    {
        // A minimum range size equal to the count, and a limit of one range, put all lights into a
        // single range.
        job.rangeCount = SplitIntoJobRanges(job.ranges, count, count, 1);
        for (int r = 0; r < job.rangeCount; ++r)
            CullLocalLightsJob(&job, static_cast<unsigned>(r));
        CombineLocalLightCulling(&job);
        return;
    }
    job.rangeCount = SplitIntoJobRanges(job.ranges, count, kMinimumLightsPerJob);
    ScheduleJobForEachDepends(fence, &CullLocalLightsJob, &job, job.rangeCount, &CombineLocalLightCulling, dependency);
}

// The sphere for plane culling, centred on the light's position. The rim of a spot's cone is
// further from the apex than its range, hence the factor: range 10 with a half angle of 15 degrees
// gives a radius of about 10.35.
Vector4f SphereOf(const SharedLightData& light)
{
    const Vector3f c = light.GetPosition();
    const float radius = light.m_Type == kLightSpot ? light.m_Range * light.m_InvCosHalfSpotAngle : light.m_Range;
    return Vector4f(c.x, c.y, c.z, radius);
}

Texture* CookieOf(const SharedLightData& light)
{
    return light.m_Cookie != kInstanceIDNone ? PPtr<Texture>::FromInstanceID(light.m_Cookie).Dereference() : nullptr;
}

// The fields every kind of entry shares.
void FillCommon(ActiveLight& entry, SharedLightData& light)
{
    // Reset first, so that fields a kind of light does not fill read as zero: a directional entry
    // keeps lightIndex 0, an off-screen one its zero rectangles.
    entry = ActiveLight{};
    // One reference per entry, given back by ReleaseActiveLights. Without it the record could go
    // away while the entry still points at it.
    light.AddRef();
    entry.lightData = &light;
    entry.shadowCasterIndex = -1;
    entry.bakeKind = GetLightBakeKind(light);
    entry.cullingMask = light.m_CullingMask;
    entry.hasCookie = light.m_HasCookie;
    GetTextureBindingInfo(entry.cookieTexture, CookieOf(light));
    entry.renderMode = light.m_RenderMode;
    entry.lightType = light.m_Type;
    entry.importance = light.GetImportance();
    entry.fade = 1.0f;
}

// Expects out.lights to be empty, as directionalCount is taken from its size. These lights are not
// culled by position: they get unbounded extents and the full view as rectangle for both eyes.
void AddDirectionalLights(SharedLightData* const* lights, int count, ActiveLights& out)
{
    out.anyDirectionalShadows = false;
    const int main = FindBrightestLight(lights, count);
    out.hasMainLight = main >= 0;
    auto add = [&](SharedLightData& light) {
        ActiveLight& entry = out.lights.emplace_back();
        FillCommon(entry, light);
        // Set whether or not the light has shadows enabled; anyDirectionalShadows tells if at
        // least one of them does.
        entry.castsShadows = 1;
        entry.isVisible = 1;
        entry.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(kInfinity, kInfinity, kInfinity));
        entry.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        entry.screenRect[1] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        if (light.m_Shadows.m_Type != 0)
            out.anyDirectionalShadows = true;
    };
    // With no candidate for main light the index is -1, and the loop below then adds all lights in
    // list order.
    if (main >= 0)
        add(*lights[main]);
    for (int i = 0; i < count; ++i)
    {
        if (i != main)
            add(*lights[i]);
    }
    out.directionalCount = static_cast<int32_t>(out.lights.size());
}

// Signed distance in front of the camera, negative behind it. The forward vector must have unit
// length for the result to be comparable with nearClip, farClip and shadowDistance.
float DepthOf(const LightCullingCameraInputs& camera, const Vector3f& point)
{
    return Dot(camera.forward, point) - Dot(camera.forward, camera.position);
}

// Appends one spot or point entry. Bounds and depths come before the shadow decision, and that
// before the baked-light check, since each reads the results of the one before. The last steps may
// clear isVisible, but the entry stays in its run, so the run counts in ActiveLights remain right.
// A null rects leaves both rectangles zero.
void FillLocalEntry(const LightCullingCameraInputs& camera, SharedLightData& light, int lightIndex,
                    const Vector4f& sphere, bool visible, const Vector4f* rects, bool perEyeRects, float fade,
                    ActiveLights& out)
{
    ActiveLight& entry = out.lights.emplace_back();
    FillCommon(entry, light);
    entry.isVisible = visible ? 1 : 0;
    if (rects != nullptr)
    {
        entry.screenRect[0] = rects[0];
        // Without stereo there is one rectangle per light, so rects[1] would be the next light's
        // or lie past the end.
        entry.screenRect[1] = camera.stereo ? rects[1] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    entry.hasPerEyeRects = perEyeRects ? 1 : 0;
    entry.fade = fade;
    // Records the culling result alone: a visible light that is hidden further down ends with
    // isVisible 0 and excluded 0.
    entry.excluded = visible ? 0 : 1;
    entry.lightIndex = lightIndex;
    entry.positionAndRange = Vector4f(sphere.x, sphere.y, sphere.z, light.GetEffectiveRange());

    const Vector3f c(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    const float u = DepthOf(camera, c);
    // The nearest depth the light can reach. The spot branch may raise it, and the shadow distance
    // test uses the final value.
    float w = u - r;
    if (light.m_Type == kLightPoint)
    {
        entry.bounds = AABB(c, Vector3f(r, r, r));
        // The factors make a near miss count as an intersection. With depth 2.5, r = 2 and near
        // 0.3, 2.5 - 2.54 = -0.04 is below 0.3003 and the flag is set, although the plain sphere
        // ends at depth 0.5.
        entry.intersectsNear = u - 1.27f * r <= 1.001f * camera.nearClip ? 1 : 0;
        entry.intersectsFar = u + 1.27f * r >= 0.999f * camera.farClip ? 1 : 0;
    }
    else
    {
        Vector3f points[5];
        // A spot is measured by the apex and base corners of its pyramid, because the sphere
        // around the apex also reaches behind the light.
        GetSpotLightPyramidPoints(light.m_WorldMatrix, light.m_Range, light.m_CotanHalfSpotAngle, points);
        float nearest = DepthOf(camera, points[0]);
        float farthest = nearest;
        MinMaxAABB box(points[0], points[0]);
        for (int i = 1; i < 5; ++i)
        {
            const float depth = DepthOf(camera, points[i]);
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
            box.Encapsulate(points[i]);
        }
        entry.intersectsNear = nearest <= 1.001f * camera.nearClip ? 1 : 0;
        entry.intersectsFar = farthest >= 0.999f * camera.farClip ? 1 : 0;
        // Both values are lower limits of the spot's depth, so the larger is the better one. For
        // an apex at depth 104, facing away, with r = 10.35, it rises from 93.65 to 104; with the
        // far plane at 100 the light is hidden, although its sphere reached into the frustum.
        w = std::max(w, nearest);
        if (w > camera.farClip)
        {
            entry.isVisible = 0;
            entry.screenRect[0] = entry.screenRect[1] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        }
        entry.bounds = AABB::FromMinMax(box.m_Min, box.m_Max);
    }

    // Here castsShadows means being within shadow range, not having shadows enabled. A shadow
    // distance that does not exceed the near distance leaves no light in range.
    if (w >= camera.shadowDistance)
    {
        entry.castsShadows = 0;
    }
    else
    {
        entry.castsShadows = camera.shadowDistance > camera.nearClip ? 1 : 0;
        const ShadowRangeInputs& range = camera.shadowRange;
        if (entry.castsShadows != 0 && range.hasSphere)
        {
            // Sphere against sphere first, in squares to avoid a root: r = 2 and a shadow radius
            // of 10 give a reach of 12, so centres 20 apart (400 > 144) are out. Closer lights are
            // decided by their box.
            const float reach = r + range.sphereRadius;
            if (SqrMagnitude(c - range.sphereCenter) > reach * reach)
                entry.castsShadows = 0;
            else
                entry.castsShadows = IsInShadowCastRegion(range, entry.bounds) ? 1 : 0;
        }
    }
    // A light of bake kind 1 stays visible only while it is in shadow range, so this has to follow
    // the shadow decision.
    if (entry.bakeKind == 1 && entry.castsShadows == 0)
    {
        entry.isVisible = 0;
        entry.screenRect[0] = entry.screenRect[1] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// Temporary arrays of one culling, sized from the sphere count.
struct LocalCullingArrays
{
    // Visible and offscreen hold light indices, and fade runs parallel to offscreen; rects and
    // rectValid are indexed by light and eye instead.
    int* visible = nullptr;
    int* offscreen = nullptr;
    float* fade = nullptr;
    Vector4f* rects = nullptr;
    uint8_t* rectValid = nullptr;
    int visibleCount = 0;
    int offscreenCount = 0;
};

// Writes the entries in four runs, spots before points, visible before off-screen. Both visible
// passes must end before the off-screen passes begin, because they push lights without a valid
// rectangle onto the off-screen list, where an earlier pass would miss them.
void AddLocalLights(const LightCullingCameraInputs& camera, SharedLightData* const* lights, const Vector4f* spheres,
                    int eyeCount, LocalCullingArrays& arrays, ActiveLights& out)
{
    const int32_t passTypes[2] = {kLightSpot, kLightPoint};
    int32_t* visibleCounts[2] = {&out.visibleSpotCount, &out.visiblePointCount};
    int32_t* offscreenCounts[2] = {&out.offscreenSpotCount, &out.offscreenPointCount};
    for (int pass = 0; pass < 2; ++pass)
    {
        const int count = arrays.visibleCount;
        int added = 0;
        for (int k = 0; k < count; ++k)
        {
            const int i = arrays.visible[k];
            if (lights[i]->m_Type != passTypes[pass])
                continue;
            bool anyValid = false;
            // A rectangle in one eye is enough to keep the light visible; an eye without one then
            // has a zero rectangle.
            for (int eye = 0; eye < eyeCount; ++eye)
                anyValid = anyValid || arrays.rectValid[i * eyeCount + eye] != 0;
            if (anyValid)
            {
                FillLocalEntry(camera, *lights[i], i, spheres[i], true, &arrays.rects[i * eyeCount], camera.stereo,
                               1.0f, out);
                ++added;
            }
            else
            {
                // This cannot overrun the array: a light is in at most one of the two lists, so
                // together they hold no more than the lights the arrays were sized for.
                arrays.offscreen[arrays.offscreenCount] = i;
                arrays.fade[arrays.offscreenCount] = 1.0f;
                ++arrays.offscreenCount;
            }
        }
        *visibleCounts[pass] = added;
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        int added = 0;
        for (int k = 0; k < arrays.offscreenCount; ++k)
        {
            // Lights moved here from the visible list come after those outside the planes, so
            // lightIndex need not ascend within an off-screen run.
            const int i = arrays.offscreen[k];
            if (lights[i]->m_Type != passTypes[pass])
                continue;
            FillLocalEntry(camera, *lights[i], i, spheres[i], false, nullptr, false, arrays.fade[k], out);
            ++added;
        }
        *offscreenCounts[pass] = added;
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Active lights

ActiveLights::ActiveLights()
    : lights(kMemTempJobAlloc),
      hasMainLight(false),
      directionalCount(0),
      visibleSpotCount(0),
      visiblePointCount(0),
      offscreenSpotCount(0),
      offscreenPointCount(0),
      anyDirectionalShadows(false),
      localLightSpheres(kMemTempJobAlloc)
{
}

ActiveLights::~ActiveLights()
{
    ReleaseActiveLights(*this);
}

// Leaves the object empty and ready for another culling; a second call finds no entries and
// releases nothing.
void ReleaseActiveLights(ActiveLights& lights)
{
    for (ActiveLight& entry : lights.lights)
    {
        if (entry.lightData != nullptr)
            entry.lightData->Release();
    }
    lights.lights.clear_dealloc();
    lights.localLightSpheres.clear_dealloc();
    lights.hasMainLight = false;
    lights.anyDirectionalShadows = false;
    lights.directionalCount = lights.visibleSpotCount = lights.visiblePointCount = 0;
    lights.offscreenSpotCount = lights.offscreenPointCount = 0;
}

// The destination is emptied first, so the source must be a different object, or its entries would
// be lost.
void CopyActiveLights(const ActiveLights& source, ActiveLights& destination)
{
    ReleaseActiveLights(destination);
    destination.lights.assign(source.lights.begin(), source.lights.end());
    for (ActiveLight& entry : destination.lights)
    {
        // The assignment copied bare pointers; without a reference of its own, the copy would
        // later give back one it never took.
        if (entry.lightData != nullptr)
            entry.lightData->AddRef();
    }
    destination.localLightSpheres.assign(source.localLightSpheres.begin(), source.localLightSpheres.end());
    destination.hasMainLight = source.hasMainLight;
    destination.directionalCount = source.directionalCount;
    destination.visibleSpotCount = source.visibleSpotCount;
    destination.visiblePointCount = source.visiblePointCount;
    destination.offscreenSpotCount = source.offscreenSpotCount;
    destination.offscreenPointCount = source.offscreenPointCount;
    destination.anyDirectionalShadows = source.anyDirectionalShadows;
}

// ---------------------------------------------------------------------------
// Queries

bool LightAffectsCamera(const SharedLightData& light, uint32_t cameraCullingMask)
{
    if (light.m_Type == kLightArea)
        return false;
    // Together with the area test, this leaves just bake kinds 0 and 1 among the entries.
    if (light.m_BakedIndex >= 0 && light.m_Lightmapping != kLightmappingRealtime)
        return false;
    // One shared bit is enough. A light mask of 0x10 and a camera mask of ~0x10 share none.
    if ((light.m_CullingMask & cameraCullingMask) == 0)
        return false;
    // Turns away negative intensities as well.
    if (light.m_Intensity < 0.001f)
        return false;
    return IsLightInfluential(light);
}

int FindBrightestLight(const SharedLightData* const* lights, int count)
{
    int best = -1;
    float bestValue = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        const float value = light.GetImportance() * (light.m_Shadows.m_Type != 0 ? 16.0f : 1.0f);
        // The test for best < 0 admits the first candidate even at value 0, and the strict
        // comparison keeps the earlier of two equals. An importance of 0.5 with shadows counts 8
        // and beats 7.5 without.
        if (best < 0 || value > bestValue)
        {
            best = i;
            bestValue = value;
        }
    }
    return best;
}

// Ranks the lights as CullLights does, but straight from the list. The returned pointer carries no
// reference of its own.
SharedLightData* FindMainDirectionalLight(LightList& list, bool mustAffectCamera)
{
    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    for (LightListNode* node = list.First(); node != list.End(); node = node->next)
    {
        SharedLightData* light = node->owner->GetSharedLightData();
        if (light->m_Type != kLightDirectional)
            continue;
        if (mustAffectCamera && !LightAffectsCamera(*light, 0xFFFFFFFFu))
            continue;
        directional.push_back(light);
    }
    const int index = FindBrightestLight(directional.data(), static_cast<int>(directional.size()));
    return index >= 0 ? directional[index] : nullptr;
}

int32_t GetLightBakeKind(const SharedLightData& light)
{
    // Tested first, so an area light is kind 2 even without a baked index.
    if (light.m_Type == kLightArea)
        return 2;
    if (light.m_BakedIndex < 0)
        return 0;
    return light.m_Lightmapping == kLightmappingRealtime ? 1 : 2;
}

void GetTextureBindingInfo(TextureBindingInfo& out, const Texture* texture)
{
    // Without a texture the other fields keep their old values, so a reader must check textureID
    // first or clear the struct beforehand, as FillCommon does.
    out.textureID = 0;
    if (texture == nullptr)
        return;
    out.textureID = static_cast<int32_t>(texture->GetTextureID());
    out.dimension = texture->GetDimension();
    out.texelSizeX = texture->GetTexelSizeX();
    out.texelSizeY = texture->GetTexelSizeY();
    out.width = static_cast<float>(texture->GetGPUWidth());
    out.height = static_cast<float>(texture->GetGPUHeight());
    const bool linear = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    out.hdrDecode = GetTextureHDRDecodeValues(texture->GetUsageMode(), linear);
}

// Describes the light's volume as polygons, a pyramid or a cube, clips them in front of the camera
// and takes the box of what remains in each eye's projection. Both output arrays need room for
// eyeCount elements and are fully written on every path.
bool CalculateLightScreenRects(const LightCullingCameraInputs& camera, const SharedLightData& light, int eyeCount,
                               Vector4f* outRects, uint8_t* outValid)
{
    // Sized for the cube, the larger case, with 6 faces of 4 vertices. A spot needs 5 polygons and
    // 4 + 4 * 3 = 16 vertices.
    enum { kMaxVertices = 24, kMaxPolygons = 6 };
    Vector3f vertices[kMaxVertices];
    uint8_t counts[kMaxPolygons];
    int polygonCount = 0;
    const float range = light.m_Range;
    if (light.m_Type == kLightSpot)
    {
        Vector3f p[5];
        GetSpotLightPyramidPoints(light.m_WorldMatrix, range, light.m_CotanHalfSpotAngle, p);
        int v = 0;
        // The base comes first, then four sides from the apex p[0] to two neighbouring corners;
        // the modulo closes the ring, giving the last side corners 4 and 1.
        for (int i = 1; i <= 4; ++i)
            vertices[v++] = p[i];
        counts[polygonCount++] = 4;
        for (int i = 0; i < 4; ++i)
        {
            vertices[v++] = p[0];
            vertices[v++] = p[1 + i];
            vertices[v++] = p[1 + (i + 1) % 4];
            counts[polygonCount++] = 3;
        }
    }
    else if (light.m_Type == kLightPoint)
    {
        const Vector3f c = light.GetPosition();
        Vector3f corners[8];
        GetAABBCorners(AABB(c, Vector3f(range, range, range)), corners);
        // Corner i has x from bit 0, y from bit 1, z from bit 2 of i (min
        // for a clear bit); the six faces of the cube.
        static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        // Neighbouring corners in a row of the table differ in one bit, so each face runs round
        // its edge without crossing itself. A changed order must keep that.
        int v = 0;
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                vertices[v++] = corners[kFaces[f][k]];
            counts[polygonCount++] = 4;
        }
    }
    else
    {
        for (int eye = 0; eye < eyeCount; ++eye)
        {
            outRects[eye] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
            outValid[eye] = 0;
        }
        return false;
    }

    Plane plane;
    plane.normal = camera.forward;
    plane.distance = -Dot(camera.forward, camera.position + camera.forward * camera.rectNearDistance);
    // Moves the plane slightly away from the camera, by an amount that grows with the range and
    // the plane's offset. For a camera at the origin, distance 0.3 and range 10, it goes from
    // depth 0.3 to 0.30103.
    plane.distance -= 0.0001f * (range + std::fabs(plane.distance));

    bool anyValid = false;
    for (int eye = 0; eye < eyeCount; ++eye)
    {
        MinMaxAABB box;
        ProjectClippedPolygons(vertices, counts, polygonCount, plane, camera.viewProjection[eye], box);
        // A box without width or height counts as no rectangle, and AddLocalLights treats a light
        // with none in any eye as off-screen.
        const bool valid = box.m_Min.x < box.m_Max.x && box.m_Min.y < box.m_Max.y;
        outValid[eye] = valid ? 1 : 0;
        // Maps projected coordinates from -1..1 to viewport fractions: x from -0.5 to 0.5 becomes
        // position 0.25 and width 0.5.
        outRects[eye] = valid ? Vector4f((box.m_Min.x + 1.0f) * 0.5f, (box.m_Min.y + 1.0f) * 0.5f,
                                         (box.m_Max.x - box.m_Min.x) * 0.5f, (box.m_Max.y - box.m_Min.y) * 0.5f)
                              : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        anyValid = anyValid || valid;
    }
    return anyValid;
}

bool IsInShadowCastRegion(const ShadowRangeInputs& range, const AABB& box)
{
    if (!range.hasSphere)
        return IntersectAABBPlanes(box, range.shadowPlanes, 6);
    // This inner radius is a value of its own and need not be the square of sphereRadius. A centre
    // inside it settles the matter; otherwise the full sphere has to touch the box.
    if (SqrMagnitude(box.m_Center - range.sphereCenter) < range.sphereRadiusSq)
        return true;
    const float sphere[4] = {range.sphereCenter.x, range.sphereCenter.y, range.sphereCenter.z, range.sphereRadius};
    return SphereIntersectsAABB(box, sphere);
}

bool LightBoundsInShadowRange(const ShadowRangeInputs& range, const AABB& box)
{
    if (range.hasSphere)
        return IsInShadowCastRegion(range, box);
    // Index 5 is the far plane. Unlike the six-plane test, this accepts a box far off to the side.
    return IntersectAABBPlanes(box, &range.shadowPlanes[5], 1);
}

// ---------------------------------------------------------------------------
// Culling

void CullLights(LightList& list, const LightCullingCameraInputs& camera, const JobFence& cullingFence,
                ActiveLights& out, bool oneThread)
{
    // Done before the early returns, so a camera without lights ends with an empty result and not
    // with the previous one.
    ReleaseActiveLights(out);
    const size_t lightCount = list.Count();
    if (lightCount == 0)
        return;

    // Bare pointers without references; the entries take their own later. The local array and
    // out.localLightSpheres grow in step, so one index fits both and becomes lightIndex.
    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    dynamic_array<SharedLightData*> local(kMemTempAlloc);
    dynamic_array<uint8_t> shadowFlags(kMemTempAlloc);
    directional.reserve(lightCount);
    local.reserve(lightCount);
    shadowFlags.reserve(lightCount);
    out.localLightSpheres.reserve(lightCount);
    for (LightListNode* node = list.First(); node != list.End(); node = node->next)
    {
        SharedLightData* light = node->owner->GetSharedLightData();
        if (!LightAffectsCamera(*light, camera.cullingMask))
            continue;
        switch (light->m_Type)
        {
            case kLightDirectional:
                directional.push_back(light);
                break;
            case kLightSpot:
            case kLightPoint:
                local.push_back(light);
                out.localLightSpheres.push_back(SphereOf(*light));
                shadowFlags.push_back(light->m_Shadows.m_Type != 0 ? 1 : 0);
                break;
            default:
                // Area lights do not get here, since LightAffectsCamera refuses them. Other types
                // are reported on each culling and skipped.
                LogFormat(kLogModeError, light->m_InstanceID, "%s", kUnsupportedLightTypeMessage);
                break;
        }
    }

    // A gathered light gets at most one entry, so the array need not grow while entries are added.
    out.lights.reserve(directional.size() + local.size());
    AddDirectionalLights(directional.data(), static_cast<int>(directional.size()), out);

    const int sphereCount = static_cast<int>(local.size());
    if (sphereCount == 0)
        return;
    const int eyeCount = camera.stereo ? 2 : 1;
    LocalCullingArrays arrays;
    arrays.visible = static_cast<int*>(QUARN_MALLOC(kMemTempJobAlloc, sizeof(int) * sphereCount));
    arrays.offscreen = static_cast<int*>(QUARN_MALLOC(kMemTempJobAlloc, sizeof(int) * sphereCount));
    arrays.fade = static_cast<float*>(QUARN_MALLOC(kMemTempAlloc, sizeof(float) * sphereCount));
    arrays.rects = static_cast<Vector4f*>(QUARN_MALLOC(kMemTempJobAlloc, sizeof(Vector4f) * sphereCount * eyeCount));
    arrays.rectValid = static_cast<uint8_t*>(QUARN_MALLOC(kMemTempJobAlloc, sphereCount * eyeCount));

    // The combine step frees this, so the pointer must not be used once it has been handed to
    // ScheduleLocalLightCulling.
    LocalLightCullingJob* job = QUARN_NEW(LocalLightCullingJob, kMemTempJobAlloc)();
    job->camera = &camera;
    job->lights = local.data();
    job->spheres = out.localLightSpheres.data();
    job->eyeCount = eyeCount;
    job->visible = arrays.visible;
    job->offscreen = arrays.offscreen;
    job->fade = arrays.fade;
    job->rects = arrays.rects;
    job->rectValid = arrays.rectValid;
    job->visibleTotal = &arrays.visibleCount;
    job->offscreenTotal = &arrays.offscreenCount;
    JobFence fence;
    ScheduleLocalLightCulling(fence, cullingFence, *job, sphereCount, oneThread);
    // Nothing below may move above this wait: the jobs fill the arrays and counts that
    // AddLocalLights reads, and they still read the local array, which ends with this function.
    SyncFence(fence);

    AddLocalLights(camera, local.data(), out.localLightSpheres.data(), eyeCount, arrays, out);

    QUARN_FREE(kMemTempJobAlloc, arrays.visible);
    QUARN_FREE(kMemTempJobAlloc, arrays.offscreen);
    QUARN_FREE(kMemTempAlloc, arrays.fade);
    QUARN_FREE(kMemTempJobAlloc, arrays.rects);
    QUARN_FREE(kMemTempJobAlloc, arrays.rectValid);
}
