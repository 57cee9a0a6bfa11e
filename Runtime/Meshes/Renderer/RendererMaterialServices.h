#pragma once

// What renderers ask of materials: resolving a slot's material to its
// shared render data (counted; on the main thread rebuilt first when dirty,
// on job threads only when already built), releasing that data, the default
// material, a renderer's own copy of a material, and reading a material's
// float or vector property. The player installs the material layer's
// implementation at start-up (PlayerMaterialServices.h;
// SetRendererMaterialServices returns the previous one; null uninstalls).
// The default material of empty slots is the empty-slot material. Main
// thread, except the two calls marked for jobs.
//
// While none is installed no instance ID resolves to a material: every slot
// draws with the default material, which is none (a node entry with null
// shared data and queue -1); there is no material to copy or read.

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Object;
class SharedMaterialData;

class RendererMaterialServices
{
public:
    virtual ~RendererMaterialServices() {}

    // The material's shared data retained once, rebuilt first when dirty
    // (loading the material when needed), with its custom render queue; null
    // when the ID does not resolve to a material.
    virtual SharedMaterialData* RetainSharedData(InstanceID material, int32_t& outCustomRenderQueue) = 0;
    // Job threads: the live material's shared data retained, only when it is
    // already built; null when the material is not loaded or not built.
    virtual SharedMaterialData* TryRetainBuiltSharedData(InstanceID material, int32_t& outCustomRenderQueue) = 0;
    // The default material's shared data retained (null when there is none).
    // Job threads too once built.
    virtual SharedMaterialData* RetainDefaultSharedData() = 0;
    // Any thread: lowers the count (label Material); null is ignored.
    virtual void ReleaseSharedData(SharedMaterialData* data) = 0;
    // Any thread: `count` more references of data already retained.
    virtual void AddSharedDataReferences(SharedMaterialData* data, int32_t count) = 0;

    // The default material's instance ID (0 when there is none).
    virtual InstanceID GetDefaultMaterial() = 0;
    // The renderer's own copy of the material: the material itself when the
    // renderer already owns it, else a copy named with " (Instance)" and
    // owned by the renderer. 0 for none.
    virtual InstanceID GetInstanceForRenderer(InstanceID material, Object& renderer) = 0;

    // Whether the material (loaded when needed) has the property; when it
    // does, its float value, or its colour or vector value.
    virtual bool GetFloat(InstanceID material, FastPropertyName name, float& outValue) = 0;
    virtual bool GetVector(InstanceID material, FastPropertyName name, Vector4f& outValue) = 0;
};

RendererMaterialServices* SetRendererMaterialServices(RendererMaterialServices* services);
RendererMaterialServices* GetRendererMaterialServices();
