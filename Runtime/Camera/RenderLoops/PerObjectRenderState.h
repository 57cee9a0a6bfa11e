#pragma once

// Per-object render state: the shader values that change from one drawn
// object to the next (its spherical-harmonics lighting, its lightmap
// scale-offset, its LOD fade and the light-probe proxy volume values), each
// kept by a small tracker of one render loop's draw body. A tracker remembers
// what it last set and writes the value only when the next object needs
// another one. Every write goes through the loop's BatchDrawer, which puts it
// both into the device's built-in value and into its per-draw sheet and
// flushes queued draws first, so they keep the value they were queued with.
//
// Begin writes a tracker's start value to the device's built-in values only
// (before any draw of the loop). Trackers belong to the loop's thread.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/Lights/ProbeProxyVolumeManager.h"

class BatchDrawer;
class GfxDevice;
struct RenderNode;
struct ShaderPassContext;

// Spherical harmonics: "quarn_SHAr/g/b", "quarn_SHBr/g/b" and "quarn_SHC".
class SHTracker
{
public:
    // All 27 coefficients zero, written to the device.
    void Begin(BatchDrawer& drawer);
    // Writes the seven vectors of the coefficients when they differ (as 27
    // raw values) from those last set. Returns whether it wrote.
    bool Set(BatchDrawer& drawer, const SphericalHarmonicsL2& coefficients);

    const SphericalHarmonicsL2& GetLastSet() const { return m_Last; }

private:
    SphericalHarmonicsL2 m_Last;
};

// The seven shader vectors of a set of coefficients, in the order SHAr,
// SHAg, SHAb, SHBr, SHBg, SHBb, SHC: per colour channel c with base k = 9c,
// SHA = (p[k+3], p[k+1], p[k+2], p[k] - p[k+6]) and SHB = (p[k+4], p[k+5],
// 3 p[k+6], p[k+7]); SHC = (p[8], p[17], p[26], 1).
void ComputeSHShaderVectors(const SphericalHarmonicsL2& coefficients, Vector4f outVectors[7]);

// Lightmap scale-offset: "quarn_LightmapST" and "quarn_DynamicLightmapST".
class LightmapSTTracker
{
public:
    // Both (1, 1, 0, 0), written to the device; the tracker is at identity.
    void Begin(BatchDrawer& drawer);
    // A node with no lightmap of either kind (indices 0xFFFE and above) or
    // with a static-batch mesh ID: both (1, 1, 0, 0) unless already at
    // identity. Otherwise the node's baked and real-time scale-offsets, every
    // time, and the tracker leaves identity.
    void Set(BatchDrawer& drawer, const RenderNode& node);

    bool IsAtIdentity() const { return m_AtIdentity; }

private:
    bool m_AtIdentity = true;
};

// LOD fade: "quarn_LODFade" = (|x|, q, 0, 0) with q the fade rounded down to
// 1/16 (0.9375 at most).
class LODFadeTracker
{
public:
    // (0, 0, 0, 0) written to the device; last value 0.
    void Begin(BatchDrawer& drawer);
    // Nothing changes when x and the last value have the same sign class
    // (zero, positive, negative) and, when negative, differ by at most 1e-6,
    // or, when positive, lie in the same 1/16 step; otherwise the queued
    // draws are flushed and the vector set. Returns whether it wrote.
    bool Set(BatchDrawer& drawer, float fade);

    float GetLastValue() const { return m_Last; }

private:
    float m_Last = 0.0f;
};

// The "quarn_LODFade" vector of a fade value.
Vector4f ComputeLODFadeVector(float fade);
// The LOD fade keyword of the pass context by the sign of the fade: negative
// turns "LOD_FADE_PERCENTAGE" on, positive "LOD_FADE_CROSSFADE", zero
// neither (the other one is turned off).
void SetLODFadeKeyword(ShaderPassContext& context, float fade);
// For passes drawn without a tracker: the fade vector straight into the
// device's built-in value, and the keyword from the sign.
void SetLODFadeDirect(GfxDevice& device, ShaderPassContext& context, float fade);

// What the draw state takes from one light-probe proxy volume: the proxy-volume
// manager's render data record.
typedef ProbeProxyVolumeRenderData ProbeVolumeDrawRecord;

// Light-probe proxy volume: "quarn_ProbeVolumeMin", "quarn_ProbeVolumeSizeInv",
// "quarn_ProbeVolumeParams", matrix "quarn_ProbeVolumeWorldToObject" and 3D
// texture "quarn_ProbeVolumeSH".
class ProbeVolumeTracker
{
public:
    // The default record written to the device; current index -1. The
    // volumes are the frame's proxy-volume records (none: only the default
    // applies); they must outlive the tracker's use.
    void Begin(BatchDrawer& drawer, const ProbeVolumeDrawRecord* volumes = nullptr, int volumeCount = 0);
    // Applies the record of another volume index (the default record for an
    // index outside the volumes).
    void Set(BatchDrawer& drawer, int volumeIndex);

    int GetCurrentIndex() const { return m_Current; }

private:
    const ProbeVolumeDrawRecord* m_Volumes = nullptr;
    int m_VolumeCount = 0;
    int m_Current = -1;
};

// The three vectors of a volume record: min = centre - extent (w 0);
// size-inverse = 0.5 / extent per axis when the index is valid and the
// extent's squared length exceeds 1e-10, else (1, 1, 1) (w 0); params = (1
// when the index is valid else 0, 1 when the record is in local space else 0,
// the texel width, 0).
void ComputeProbeVolumeVectors(const ProbeVolumeDrawRecord& record, bool indexValid, Vector4f& outMin,
                               Vector4f& outSizeInverse, Vector4f& outParams);
