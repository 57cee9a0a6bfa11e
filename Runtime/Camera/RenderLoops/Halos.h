#pragma once

// Halos: the soft glows lights draw around themselves. Lights that want a
// halo keep one record each in the process-wide HaloManager (through the
// light services installed here); every camera draws the halos in front of
// it on layers it sees after its scene, before the lens flares, as
// camera-facing squares of eight triangles (a fan from a centre a third of
// the radius behind the halo over the square's corners and edge midpoints),
// joined into one triangle strip of 21 vertices a halo. Jobs of 64 halos
// write the strip straight into one dynamic-VBO chunk; the camera draws it
// with one pass of the graphics settings' halo shader and one draw.
//
// A halo less than one radius in front of the camera (or behind it) is not
// drawn; between one and two radii every byte of its colour is scaled by
// k / 256 with k = floor(255 (-z / s) - 255 + 0.5) + 1 (0 at exactly one
// radius); from two radii on it has its colour. In linear colour space the
// colour goes through the sRGB decoding curve first.
//
// Main thread, except the geometry jobs, which read copies of the records.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
struct CameraCullingResults;
struct ShaderPassContext;

struct HaloRecord
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layers = 1;
};

// Position, colour and first texture coordinate (channel mask 13).
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(HaloVertex) == 24, "halo vertices are 24 bytes");

enum : uint32_t
{
    kHaloVerticesPerHalo = 21,
    kHalosPerJob = 64,
    kHaloVertexChannels = 13,
};

class HaloManager
{
public:
    virtual ~HaloManager() {}

    // The last record's handle + 1, or 1 for an empty list; the new record
    // has the defaults of HaloRecord.
    int32_t AddHalo();
    // The first record of the handle; nothing for an unknown handle.
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layers, float size);
    void DeleteHalo(int32_t handle);
    const dynamic_array<HaloRecord>& GetHalos() const { return m_Halos; }

    // What the last RenderHalos did (tests).
    struct RenderReport
    {
        uint32_t jobs = 0;
        uint32_t lastJobHalos = 0;
        uint32_t vertices = 0;
        bool drawn = false;
    };
    const RenderReport& GetLastRender() const { return m_LastRender; }

    // The camera's halos (see the file comment); nothing with a replacement
    // shader in the results, without a halo shader or without a pass.
    virtual void RenderHalos(Camera& camera, const CameraCullingResults* results, ShaderPassContext& context,
                             const Matrix4x4f& worldToCamera);

private:
    dynamic_array<HaloRecord> m_Halos;
    RenderReport m_LastRender;
};

// The 21 strip vertices of each halo, with the camera at cameraPosition and
// depths the halos' camera-space z (negative in front).
void WriteHaloGeometry(const HaloRecord* halos, const float* depths, uint32_t count, const Vector3f& cameraPosition,
                       bool linear, HaloVertex* out);

// Which halos a camera draws and how they split into jobs: the halos in
// front by at least their radius on a layer of the mask, in list order, 64 to
// a job; 21 vertices each.
struct HaloBatchPlan
{
    dynamic_array<uint32_t> visible;  // indices into the list
    dynamic_array<float> depths;      // their camera-space z
    dynamic_array<uint32_t> jobSizes;
    uint32_t vertices = 0;
};
void PlanHaloBatches(const dynamic_array<HaloRecord>& halos, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                     HaloBatchPlan& out);

// The process-wide manager (null outside Install/Uninstall).
HaloManager* GetHaloManager();

// The player's start-up: the halo manager, the lights' services (halos here,
// flares in the flare manager (Flares.h) for references naming a Flare asset;
// the render settings' strengths; copies of light command buffers) and the
// camera's halo hook. Uninstall removes what is still its own.
void InstallHalos();
void UninstallHalos();
