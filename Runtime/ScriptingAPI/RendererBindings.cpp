/*
 * Lets scripts read and change a native renderer, and look up a sorting layer's value. Each
 * renderer call first turns the managed receiver into its native object, which raises when there
 * is none, and only then converts arguments and results. Materials are instance IDs on the native
 * side and wrappers on the managed side, so the material calls translate between the two. The
 * layer lookup has no receiver and asks the tag manager instead. No state is kept here: it all
 * lives in the renderer and the tag manager.
 */
#include "Runtime/ScriptingAPI/RendererBindings.h"

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/ScriptingAPI/MaterialBindings.h"

namespace
{
// Raises instead of returning when there is no live native object, so callers use the reference
// without a check.
Renderer& RendererOf(ManagedObject* self)
{
    return RequireNativeObject<Renderer>(self);
}

// A new array of QuarnEngine.Material (QuarnEngine.Object when the class
// table lacks it).
ManagedArray* NewMaterialArray(int32_t length)
{
    ManagedClass* element = GetManagedClassForClassID(CLASS_Material);
    if (element == nullptr)
        element = GetCoreManagedClasses().object;
    return ManagedArrayNew(element, length);
}
}  // namespace

Bool RendererGetEnabled(ManagedObject* self)
{
    return BoolResult(RendererOf(self).GetEnabled());
}

void RendererSetEnabled(ManagedObject* self, Bool value)
{
    RendererOf(self).SetEnabled(BoolArgument(value));
}

Bool RendererGetReceiveShadows(ManagedObject* self)
{
    return BoolResult(RendererOf(self).GetReceiveShadows());
}

void RendererSetReceiveShadows(ManagedObject* self, Bool value)
{
    RendererOf(self).SetReceiveShadows(BoolArgument(value));
}

int32_t RendererGetLightProbeUsage(ManagedObject* self)
{
    return static_cast<int32_t>(RendererOf(self).GetLightProbeUsage());
}

void RendererSetLightProbeUsage(ManagedObject* self, int32_t value)
{
    // The mask keeps a larger value out of the neighbouring flags: 6 (binary 110) is stored as 2.
    // The cast to unsigned comes first, so -1 becomes 3.
    RendererOf(self).SetLightProbeUsage(static_cast<uint32_t>(value) & 3u);
}

ManagedObject* RendererGetMaterial(ManagedObject* self)
{
    // This read changes the renderer: once the copy is in the slot, the shared getter returns it
    // too.
    return GetManagedWrapperForInstanceID(RendererOf(self).GetMaterialInstance(0));
}

ManagedArray* RendererGetMaterials(ManagedObject* self)
{
    Renderer& renderer = RendererOf(self);
    // An empty list gives an empty array. The loop then never asks for slot 0, so no default copy
    // is made, unlike in RendererGetMaterial.
    const int count = renderer.GetMaterialCount();
    ManagedArray* array = NewMaterialArray(count);
    for (int i = 0; i < count; ++i)
        ManagedArraySetReference(array, i, GetManagedWrapperForInstanceID(renderer.GetMaterialInstance(i)));
    return array;
}

void RendererSetMaterial(ManagedObject* self, ManagedObject* material)
{
    Renderer& renderer = RendererOf(self);
    // A null material becomes the none ID, which clears slot 0 but keeps the list's length.
    renderer.SetSharedMaterial(GetInstanceIDFromManagedObject(material));
}

ManagedArray* RendererGetSharedMaterials(ManagedObject* self)
{
    Renderer& renderer = RendererOf(self);
    const int count = renderer.GetMaterialCount();
    ManagedArray* array = NewMaterialArray(count);
    // Reads the IDs as they stand, so no slot is copied or changed.
    for (int i = 0; i < count; ++i)
        ManagedArraySetReference(array, i, GetManagedWrapperForInstanceID(renderer.GetMaterialID(i)));
    return array;
}

void RendererSetSharedMaterials(ManagedObject* self, ManagedArray* materials)
{
    Renderer& renderer = RendererOf(self);
    if (materials == nullptr)
        RaiseNullReferenceException("%s", kMaterialArrayIsNullMessage);
    const int32_t count = ManagedArrayLength(materials);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    // Leaving the elements unset is fine only because the loop below writes every one before they
    // are read.
    ids.resize_uninitialized(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        ids[i] = GetInstanceIDFromManagedObject(ManagedArrayGetReference(materials, i));
    renderer.SetSharedMaterials(ids.data(), count);
}

void RendererGetBounds(ManagedObject* self, ScriptBounds* bounds)
{
    Renderer& renderer = RendererOf(self);
    AABB box;
    // The question goes to the game object, so a second renderer on it does not get bounds of its
    // own.
    if (GameObject* gameObject = renderer.GetGameObjectPtr())
        box = Renderer::GetScriptBounds(*gameObject);
    *bounds = ScriptBounds{{box.m_Center.x, box.m_Center.y, box.m_Center.z},
                           {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z}};
}

void RendererSetPropertyBlock(ManagedObject* self, ManagedObject* block)
{
    Renderer& renderer = RendererOf(self);
    // No null check is needed: a missing sheet is a valid request to remove the renderer's.
    renderer.SetPropertyBlock(PropertyBlockSheet(block));
}

void RendererGetPropertyBlock(ManagedObject* self, ManagedObject* block)
{
    Renderer& renderer = RendererOf(self);
    ShaderPropertySheet* destination = PropertyBlockSheet(block);
    // Here a sheet is required, since there must be somewhere to write.
    if (destination == nullptr)
        RaiseNullReferenceException("%s", kDestPropertyBlockIsNullMessage);
    renderer.CopyPropertyBlockTo(destination);
}

void RendererSetSortingLayerName(ManagedObject* self, ManagedString* name)
{
    Renderer& renderer = RendererOf(self);
    const std::string text = StringArgument(name);
    // An unknown name selects the default layer, whereas an unknown ID in
    // RendererSetSortingLayerID changes nothing.
    renderer.SetSortingLayerName(text.c_str());
}

int32_t RendererGetSortingLayerID(ManagedObject* self)
{
    return RendererOf(self).GetSortingLayerID();
}

void RendererSetSortingLayerID(ManagedObject* self, int32_t id)
{
    RendererOf(self).SetSortingLayerID(id);
}

int32_t RendererGetSortingOrder(ManagedObject* self)
{
    return RendererOf(self).GetSortingOrder();
}

void RendererSetSortingOrder(ManagedObject* self, int32_t order)
{
    RendererOf(self).SetSortingOrder(order);
}

int32_t SortingLayerGetLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManagerPtr();
    // Without a tag manager the answer is 0, the same as for the default layer.
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)) : 0;
}
