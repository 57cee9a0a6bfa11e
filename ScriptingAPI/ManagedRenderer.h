// QuarnEngine.Renderer, QuarnEngine.MeshRenderer and QuarnEngine.SortingLayer
// as scripts see them: thin wrappers of the renderer's internal calls.
// Reading `material` gives the renderer its own copy of slot 0's material
// the first time (later reads return that copy); setting `material` and
// setting `sharedMaterial` are the same call. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedMaterial.h"

namespace QuarnEngine
{
struct Renderer : Component
{
    Material* get_sharedMaterial();
    Bounds get_bounds();

    // Internal calls.
    Bool get_enabled();
    void set_enabled(Bool value);
    Bool get_receiveShadows();
    void set_receiveShadows(Bool value);
    int32_t get_lightProbeUsage();
    void set_lightProbeUsage(int32_t value);
    Material* get_material();
    ManagedArrayOf<Material*>* get_materials();
    void set_material(Material* value);
    void set_sharedMaterial(Material* value);
    ManagedArrayOf<Material*>* get_sharedMaterials();
    void set_sharedMaterials(ManagedArrayOf<Material*>* value);
    void INTERNAL_get_bounds(Bounds& value);
    void SetPropertyBlock(MaterialPropertyBlock* properties);
    void GetPropertyBlock(MaterialPropertyBlock* dest);
    void set_sortingLayerName(ManagedString* value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
};

struct MeshRenderer : Renderer {};

struct SortingLayer
{
    int32_t m_Id;

    // Internal call: the layer's position relative to the default layer.
    static int32_t GetLayerValueFromID(int32_t id);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Renderer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::MeshRenderer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SortingLayer);

namespace quarnapi
{
void AddRendererClasses(mr::AssemblyBuilder& assembly);
}
