#include "ScriptingAPI/ManagedRenderer.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
typedef Bool RendererGetBoolCall(Renderer* self);
typedef void RendererSetBoolCall(Renderer* self, Bool value);
typedef int32_t RendererGetIntCall(Renderer* self);
typedef void RendererSetIntCall(Renderer* self, int32_t value);
typedef Material* RendererGetMaterialCall(Renderer* self);
typedef void RendererSetMaterialCall(Renderer* self, Material* value);
typedef ManagedArrayOf<Material*>* RendererGetMaterialsCall(Renderer* self);
typedef void RendererSetMaterialsCall(Renderer* self, ManagedArrayOf<Material*>* value);
typedef void RendererBoundsCall(Renderer* self, Bounds* value);
typedef void RendererBlockCall(Renderer* self, MaterialPropertyBlock* block);
typedef void RendererSetTextCall(Renderer* self, ManagedString* value);
typedef int32_t LayerValueCall(int32_t id);
}  // namespace

Material* Renderer::get_sharedMaterial()
{
    // The first entry of the shared list, without copying.
    ManagedArrayOf<Material*>* shared = get_sharedMaterials();
    return shared != nullptr && shared->length > 0 ? shared->Get(0) : nullptr;
}

Bounds Renderer::get_bounds()
{
    return quarnapi::GetThroughAddress(this, &Renderer::INTERNAL_get_bounds);
}

Bool Renderer::get_enabled()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_enabled()", RendererGetBoolCall>()(this);
}

void Renderer::set_enabled(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_enabled(System.Boolean)", RendererSetBoolCall>()(this, value);
}

Bool Renderer::get_receiveShadows()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_receiveShadows()", RendererGetBoolCall>()(this);
}

void Renderer::set_receiveShadows(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_receiveShadows(System.Boolean)", RendererSetBoolCall>()(this, value);
}

int32_t Renderer::get_lightProbeUsage()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_lightProbeUsage()", RendererGetIntCall>()(this);
}

void Renderer::set_lightProbeUsage(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_lightProbeUsage(System.Int32)", RendererSetIntCall>()(
        this, value);
}

Material* Renderer::get_material()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_material()", RendererGetMaterialCall>()(this);
}

ManagedArrayOf<Material*>* Renderer::get_materials()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_materials()", RendererGetMaterialsCall>()(this);
}

void Renderer::set_material(Material* value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_material(QuarnEngine.Material)", RendererSetMaterialCall>()(this, value);
}

void Renderer::set_sharedMaterial(Material* value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_sharedMaterial(QuarnEngine.Material)", RendererSetMaterialCall>()(this, value);
}

ManagedArrayOf<Material*>* Renderer::get_sharedMaterials()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_sharedMaterials()", RendererGetMaterialsCall>()(this);
}

void Renderer::set_sharedMaterials(ManagedArrayOf<Material*>* value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_sharedMaterials(QuarnEngine.Material[])", RendererSetMaterialsCall>()(this, value);
}

void Renderer::INTERNAL_get_bounds(Bounds& value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::INTERNAL_get_bounds(QuarnEngine.Bounds&)", RendererBoundsCall>()(this, &value);
}

void Renderer::SetPropertyBlock(MaterialPropertyBlock* properties)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::SetPropertyBlock(QuarnEngine.MaterialPropertyBlock)", RendererBlockCall>()(this,
                                                                                                                            properties);
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock* dest)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::GetPropertyBlock(QuarnEngine.MaterialPropertyBlock)", RendererBlockCall>()(this, dest);
}

void Renderer::set_sortingLayerName(ManagedString* value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_sortingLayerName(System.String)", RendererSetTextCall>()(this, value);
}

int32_t Renderer::get_sortingLayerID()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_sortingLayerID()", RendererGetIntCall>()(this);
}

void Renderer::set_sortingLayerID(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_sortingLayerID(System.Int32)", RendererSetIntCall>()(this, value);
}

int32_t Renderer::get_sortingOrder()
{
    return quarnapi::InternalCall<"QuarnEngine.Renderer::get_sortingOrder()", RendererGetIntCall>()(this);
}

void Renderer::set_sortingOrder(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.Renderer::set_sortingOrder(System.Int32)", RendererSetIntCall>()(this, value);
}

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    return quarnapi::InternalCall<"QuarnEngine.SortingLayer::GetLayerValueFromID(System.Int32)", LayerValueCall>()(id);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Renderer)
{
    typedef QuarnEngine::Renderer R;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Renderer").Base<Component>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Method("get_sharedMaterial", &R::get_sharedMaterial, kAccessor);
    builder.Method("get_bounds", &R::get_bounds, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_enabled", &R::get_enabled, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_enabled", &R::set_enabled, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_receiveShadows", &R::get_receiveShadows, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_receiveShadows", &R::set_receiveShadows, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_lightProbeUsage", &R::get_lightProbeUsage, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_lightProbeUsage", &R::set_lightProbeUsage, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_material", &R::get_material, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_materials", &R::get_materials, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_material", &R::set_material, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sharedMaterial", &R::set_sharedMaterial, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_sharedMaterials", &R::get_sharedMaterials, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sharedMaterials", &R::set_sharedMaterials, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_bounds", &R::INTERNAL_get_bounds, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetPropertyBlock", &R::SetPropertyBlock, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetPropertyBlock", &R::GetPropertyBlock, kPublic);
    QUARN_INTERNAL_CALL_METHOD("set_sortingLayerName", &R::set_sortingLayerName, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_sortingLayerID", &R::get_sortingLayerID, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sortingLayerID", &R::set_sortingLayerID, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_sortingOrder", &R::get_sortingOrder, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sortingOrder", &R::set_sortingOrder, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::MeshRenderer)
{
    builder.Name("QuarnEngine", "MeshRenderer").Base<QuarnEngine::Renderer>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SortingLayer)
{
    typedef QuarnEngine::SortingLayer L;
    builder.Name("QuarnEngine", "SortingLayer").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("m_Id", &L::m_Id);
    QUARN_INTERNAL_CALL_METHOD("GetLayerValueFromID", &L::GetLayerValueFromID, kMethodAttrPublic);
}

namespace quarnapi
{
void AddRendererClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Renderer>();
    assembly.Add<QuarnEngine::MeshRenderer>();
    assembly.Add<QuarnEngine::SortingLayer>();
}
}
