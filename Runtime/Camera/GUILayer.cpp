/*
 * Draws and hit-tests screen-space elements from one shared set of instance IDs. Changes go first
 * to a pending list, and only a layer's render moves them into the set, so code run while the set
 * is being walked can queue changes without invalidating the iteration. Drawing and hit testing
 * both resolve the IDs afresh each time and skip those that no longer resolve. The class start-up
 * must run before any registration can be kept.
 */
#include "Runtime/Camera/GUILayer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Memory/BlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const size_t kRegistryPoolPageSize = 32 * 1024;
// Hit tests never see elements on this layer.
const uint32_t kIgnoreRaycastLayer = 2;

// Blocks of one size for the registry's set nodes: made on first use and
// kept for the life of the process.
template<size_t BlockSize>
BlockPool& RegistryBlockPool()
{
    static BlockPool* pool =
        QUARN_NEW(BlockPool, kMemPoolAlloc)("mempoolalloc", BlockSize, kRegistryPoolPageSize, kMemPoolAlloc);
    return *pool;
}

// The set rebinds this allocator to its own node type, so sizeof(T) is the node's size and picks
// the matching pool. Single nodes come from that pool and larger counts from the labelled heap, so
// deallocate must get the same count as allocate.
template<class T>
struct RegistryNodeAllocator
{
    typedef T value_type;

    RegistryNodeAllocator() = default;
    template<class U>
    RegistryNodeAllocator(const RegistryNodeAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        if (count == 1)
            return static_cast<T*>(RegistryBlockPool<sizeof(T)>().Allocate());
        return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T), kMemPoolAlloc));
    }
    void deallocate(T* p, size_t count)
    {
        if (count == 1)
            RegistryBlockPool<sizeof(T)>().Deallocate(p);
        else
            FreeLabeled(p, kMemPoolAlloc);
    }

    template<class U>
    bool operator==(const RegistryNodeAllocator<U>&) const
    {
        // Instances hold no state and share the pools, so memory from one may be freed through
        // another.
        return true;
    }
    template<class U>
    bool operator!=(const RegistryNodeAllocator<U>&) const
    {
        return false;
    }
};

struct PendingChange
{
    bool add;
    InstanceID element;
};

struct Registry
{
    std::set<InstanceID, std::less<InstanceID>, RegistryNodeAllocator<InstanceID>> elements;
    dynamic_array<PendingChange> pending{kMemRenderer};
};

Registry* s_Registry = nullptr;

void Queue(bool add, InstanceID element)
{
    if (s_Registry != nullptr)
        s_Registry->pending.push_back(PendingChange{add, element});
}

float LocalZ(const GUIElement& element)
{
    const Component* transform = element.GetGameObject().GetTransform();
    return transform != nullptr ? static_cast<const Transform*>(transform)->GetLocalPosition().z : 0.0f;
}

// Hit tests compare depth in the world: a child element's own z is relative
// to its parent.
float WorldZ(const GUIElement& element)
{
    const Component* transform = element.GetGameObject().GetTransform();
    return transform != nullptr ? static_cast<const Transform*>(transform)->GetPosition().z : 0.0f;
}

// The layer must be below 32 for the shift to be defined. Layer 5 tests bit 0x20, so a mask of
// 0x21 passes layers 0 and 5 only.
bool InMask(const GUIElement& element, uint32_t mask)
{
    return (mask & (1u << element.GetGameObject().GetLayer())) != 0;
}

Camera* CameraOf(const GUILayer& layer)
{
    GameObject* go = layer.GetGameObjectPtr();
    // The exact-class lookup is what makes the unchecked cast valid; a component of a derived
    // class is not found.
    return go != nullptr ? static_cast<Camera*>(go->GetComponentExactClass(CLASS_Camera)) : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Registry

bool GUIElementRegistry::Exists()
{
    return s_Registry != nullptr;
}

void GUIElementRegistry::QueueAdd(InstanceID element)
{
    Queue(true, element);
}

void GUIElementRegistry::QueueRemove(InstanceID element)
{
    Queue(false, element);
}

void GUIElementRegistry::ApplyPendingChanges()
{
    if (s_Registry == nullptr)
        return;
    // Order decides the outcome: add then remove leaves the element out, remove then add leaves it
    // in. A repeated add or a remove of an absent ID changes nothing, because the set ignores
    // both.
    for (const PendingChange& change : s_Registry->pending)
    {
        if (change.add)
            s_Registry->elements.insert(change.element);
        else
            s_Registry->elements.erase(change.element);
    }
    s_Registry->pending.clear();
}

void GUIElementRegistry::GetElements(dynamic_array<InstanceID>& outElements)
{
    // Cleared before the registry check, so the caller gets an empty list rather than stale IDs
    // when there is no registry.
    outElements.clear();
    if (s_Registry == nullptr)
        return;
    for (InstanceID id : s_Registry->elements)
        outElements.push_back(id);
}

size_t GUIElementRegistry::GetPendingCount()
{
    // Counts queued changes, not elements: an add followed by a remove of the same ID counts as 2.
    return s_Registry != nullptr ? s_Registry->pending.size() : 0;
}

GUIElement* GUIElementRegistry::ResolveElement(InstanceID element)
{
    if (element == kInstanceIDNone)
        return nullptr;
    return PPtr<GUIElement>::FromInstanceID(element).Dereference();
}

// ---------------------------------------------------------------------------
// GUILayer

GUILayer::GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

GUILayer::~GUILayer() = default;

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

void GUILayer::RenderGUILayer()
{
    // Runs ahead of the camera check, so pending changes reach the set even when this layer has no
    // camera to draw with.
    GUIElementRegistry::ApplyPendingChanges();
    if (s_Registry == nullptr || s_Registry->elements.empty())
        return;

    // Resolving into a separate array allows sorting by depth, since the set itself is ordered by
    // ID.
    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    elements.reserve(s_Registry->elements.size());
    for (InstanceID id : s_Registry->elements)
    {
        if (GUIElement* element = GUIElementRegistry::ResolveElement(id))
            elements.push_back(element);
    }
    // Lower z is drawn first, so higher z lands on top: -1, 0, 3 draw in that order. std::sort is
    // not stable, so elements of equal z have no guaranteed order among themselves.
    std::sort(elements.begin(), elements.end(),
              [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });

    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return;
    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();

    GfxDevice& device = GetGfxDevice();
    // The previous state is saved because the loop needs the output off; an early return added
    // before the restore would leak that state into later rendering.
    const bool srgb = device.IsSRGBOutputEnabled();
    device.EnableSRGBOutput(false);
    for (GUIElement* element : elements)
    {
        if (InMask(*element, cullingMask))
            element->RenderGUIElement(cameraRect);
    }
    device.EnableSRGBOutput(srgb);
}

GUIElement* GUILayer::HitTest(const Vector3f& screenPosition)
{
    Camera* camera = CameraOf(*this);
    if (camera == nullptr || s_Registry == nullptr)
        return nullptr;
    const Vector3f viewport =
        camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated range test so that a NaN coordinate also returns null. The upper edge
    // is exclusive: 0.0 hits, 1.0 does not.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;

    float screenWidth = 0.0f, screenHeight = 0.0f;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screenWidth = static_cast<float>(screen->GetWidth());
        screenHeight = static_cast<float>(screen->GetHeight());
    }
    const float px = viewport.x * screenWidth;
    const float py = viewport.y * screenHeight;
    // Clears bit 2, so a full mask becomes 0xFFFFFFFB. Rendering uses the unreduced mask, so
    // elements on that layer are still drawn.
    const uint32_t layerMask = camera->GetCullingMask() & ~(1u << kIgnoreRaycastLayer);
    const Rectf cameraRect = camera->GetPixelRect();

    GUIElement* best = nullptr;
    float bestZ = -INFINITY;
    for (InstanceID id : s_Registry->elements)
    {
        GUIElement* element = GUIElementRegistry::ResolveElement(id);
        if (element == nullptr || !InMask(*element, layerMask))
            continue;
        const Rectf rect = element->GetScreenRect(cameraRect);
        if (!GUIRectContainsPoint(rect, px, py))
            continue;
        const float z = WorldZ(*element);
        // The set is walked in ascending ID order and the comparison is strict, so the first of
        // equals is kept: with IDs 10 and 12 both at z 5, 10 wins. Using >= would reverse that.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void GUILayer::RegisterClass()
{
    RegisterObjectClass<GUILayer>(false);
}

void GUILayer::InitializeClass()
{
    // A repeated call keeps the existing registry together with its elements and pending changes.
    if (s_Registry == nullptr)
        s_Registry = QUARN_NEW(Registry, kMemRenderer)();
}

void GUILayer::CleanupClass()
{
    QUARN_DELETE(s_Registry, kMemRenderer);
    // Resetting the pointer makes later registrations and lookups take their no-registry paths,
    // and lets a new start-up create a fresh registry.
    s_Registry = nullptr;
}

void RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    if (go == nullptr)
        return;
    GUILayer* layer = static_cast<GUILayer*>(go->GetComponentExactClass(CLASS_GUILayer));
    // The enabled flag is tested here and not in RenderGUILayer, so a direct call to that method
    // draws regardless. When the layer is missing or disabled, queued changes stay pending until
    // some layer renders.
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}
