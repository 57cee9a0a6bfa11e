// What the event system needs of a raycaster, and the registry of enabled
// raycasters.
//
//   RaycasterBase        a UI component that answers which objects lie under
//                        a screen point: Raycast (pointer record, results)
//                        appends its hits; raycastCamera is the camera it
//                        works with, or absent; sortOrderPriority and
//                        renderOrderPriority rank raycasters against each
//                        other (the smallest 32-bit integer by default;
//                        legacyPriority, obsolete, is 0). Raycast and
//                        raycastCamera are abstract: the concrete raycasters
//                        (graphics of a canvas, 3D and 2D physics) fill them.
//                        Enabled, a raycaster joins the registry after its
//                        base hook; disabled, it leaves it before.
//   RaycasterRegistry    the enabled raycasters in registration order; Add
//                        appends one not yet listed, Remove takes a listed
//                        one out, GetAll is the list itself.
//
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
struct RaycasterBase;
typedef System::Collections::Generic::List<RaycastResult> RaycastResultList;

struct RaycasterBaseVTable : UIComponentVTable
{
    void (*Raycast)(RaycasterBase* self, PointerEventRecord* record, RaycastResultList* results);
    Camera* (*get_raycastCamera)(RaycasterBase* self);
    int32_t (*get_legacyPriority)(RaycasterBase* self);
    int32_t (*get_sortOrderPriority)(RaycasterBase* self);
    int32_t (*get_renderOrderPriority)(RaycasterBase* self);
};
// The base's table: the registry hooks and the default priorities; Raycast
// and raycastCamera empty.
extern const RaycasterBaseVTable kRaycasterBaseTable;

struct RaycasterBase : UIComponent
{
    // Through the class's table. An abstract entry left empty raises
    // NotImplementedException.
    void Raycast(PointerEventRecord* record, RaycastResultList* results);
    Camera* GetRaycastCamera();
    int32_t GetSortOrderPriority();
    int32_t GetRenderOrderPriority();
    const RaycasterBaseVTable* RaycasterTable() const { return static_cast<const RaycasterBaseVTable*>(klass->vtable); }

    // The base's entries, for derived tables that call them.
    static void OnEnableBase(UIComponent* self);
    static void OnDisableBase(UIComponent* self);
    static int32_t LegacyPriorityBase(RaycasterBase* self);
    static int32_t LowestPriority(RaycasterBase* self);
    // Its object, its camera, its two priorities, a line each.
    static ManagedString* ToStringBase(ManagedObject* self);
};

struct RaycasterRegistry : ManagedObject
{
    struct Statics
    {
        System::Collections::Generic::List<RaycasterBase*>* raycasters;
    };

    static void Add(RaycasterBase* raycaster);
    static void Remove(RaycasterBase* raycaster);
    static System::Collections::Generic::List<RaycasterBase*>* GetAll();
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RaycasterBase);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RaycasterRegistry);

namespace QuarnEngine::UI
{
void AddRaycasterClasses(mr::AssemblyBuilder& assembly);
}
