/*
 * Keeps what renderers have in common: stored settings, materials and subsets, property block,
 * sorting, bounds and membership in the renderer scene. Leaving the scene happens at once, but
 * joining is put off: a renderer links itself into a pending list, and ProcessPendingSceneRefresh
 * later registers it and fills its scene node. Moves and mesh changes only set dirty flags here
 * and in the scene; UpdateTransformAndBounds does the work afterwards. The pending lists are
 * process-wide and take no lock, so the calls that link, unlink or walk renderers must not
 * overlap.
 */
#include "Runtime/Meshes/Renderer/Renderer.h"

#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/RendererAnimationBinding.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

const char* const kMaterialArrayIsNullMessage = "material array is null";
const char* const kDestPropertyBlockIsNullMessage = "dest property block is null";

namespace
{
const char* const kInvalidSortingLayerMessage =
    "Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list).";
const TransferMetaFlags kHiddenFlag = 1;
const TransferMetaFlags kFlagFieldMetaFlags = 0x100;
const TransferMetaFlags kLightmapMetaFlags = 0x800001;
// The message handler's parameter code of "OnTransformChanged".
const int32_t kTransformChangedHandlerOrder = 100000;

// The pending scene-refresh lists: the one the next pass walks and the one
// of renderers that arrived while a pass ran.
struct RendererList
{
    // The sentinel of a ring. An empty list points at itself, so linking and unlinking need no
    // null cases. A list must stay where it was constructed, since its neighbours hold the address
    // of this member.
    IntrusiveListNode<Quarn::Renderer> head;
    RendererList() { head.prev = head.next = &head; }
    bool Empty() const { return head.next == &head; }
    // Unlinks the node first, so a node from another list is moved and never sits in two rings at
    // once.
    void PushFront(IntrusiveListNode<Quarn::Renderer>& node)
    {
        node.RemoveFromList();
        node.next = head.next;
        node.prev = &head;
        // The old first node is reached through head.next, so it has to be patched before
        // head.next is overwritten.
        head.next->prev = &node;
        head.next = &node;
    }
    // Moves every node of `from` to the end of this list.
    void SpliceBack(RendererList& from)
    {
        if (from.Empty())
            return;
        // Joins the two chains at their ends without visiting the nodes in between: A, B followed
        // by C, D becomes A, B, C, D. The lists must be two different ones.
        IntrusiveListNode<Quarn::Renderer>* first = from.head.next;
        IntrusiveListNode<Quarn::Renderer>* last = from.head.prev;
        first->prev = head.prev;
        head.prev->next = first;
        last->next = &head;
        head.prev = last;
        // Without this reset the source would still lead into nodes that now belong to this list.
        from.head.prev = from.head.next = &from.head;
    }
    // Walks the whole ring, so the cost grows with its length; use Empty to ask only whether there
    // is something to do.
    size_t Count() const
    {
        size_t count = 0;
        for (const IntrusiveListNode<Quarn::Renderer>* n = head.next; n != &head; n = n->next)
            ++count;
        return count;
    }
};

// Built on first use, which makes it available regardless of the order in which static objects are
// constructed.
RendererList& PendingList()
{
    static RendererList list;
    return list;
}

// Receives what is linked during a pass, and is merged back only by a pass that asks for late
// arrivals.
RendererList& LateArrivalList()
{
    static RendererList list;
    return list;
}

void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    // The cast relies on the handler being registered for CLASS_Renderer alone.
    static_cast<Quarn::Renderer*>(receiver)->TransformChanged();
}

void HandleLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Quarn::Renderer*>(receiver)->LayerChanged();
}

// Tells whether references that went through a temporary must be stored back. A remapping transfer
// does not count as reading, yet it can change IDs, and its changes would be lost with the
// temporary. The constexpr branches let IsReadingPPtr exist on remapping transfers only.
template<class TransferFunction>
bool StoresReadReferences(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        return true;
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return transfer.IsReadingPPtr();
    else
        return false;
}
}  // namespace

namespace Quarn
{
// A new renderer is enabled and active but not in the scene; it gets there through the pending
// list. The link is given this renderer as its owner, which is how a pass finds its way back from
// the node.
Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      BaseRenderer(type),
      m_Materials(label),
      m_SubsetIndices(label),
      m_SceneRefreshLink(this),
      m_Enabled(1),
      m_RendererActive(1),
      m_SortingLayerID(0),
      m_SortingOrder(0),
      m_SortingLayerValue(0)
{
    m_SceneHandle = kInvalidSceneHandle;
    m_RendererData.SetFlagField(kReflectionProbeUsageMask, kReflectionProbeUsageShift, 1);
    m_RendererData.SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, 1);
}

// Gives back the property sheet reference and takes the link out of its list, which would
// otherwise keep a node inside freed memory.
Renderer::~Renderer()
{
    ClearPropertyBlock();
    m_SceneRefreshLink.RemoveFromList();
}

// The order of the calls is the order of the stored fields, and both directions share it. The flag
// settings are packed into bits, so they travel through one-byte locals that start from the
// current values and are packed again only when reading.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const bool reading = TransferFunction::IsReading();

    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", kHiddenFlag);
    uint8_t castShadows = static_cast<uint8_t>(m_RendererData.GetCastShadows());
    transfer.Transfer(castShadows, "m_CastShadows");
    uint8_t receiveShadows = m_RendererData.GetReceiveShadows() ? 1 : 0;
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", kFlagFieldMetaFlags);
    uint8_t motionVectors = m_RendererData.GetMotionVectors() ? 1 : 0;
    transfer.Transfer(motionVectors, "m_MotionVectors", kFlagFieldMetaFlags);
    uint8_t lightProbeUsage = static_cast<uint8_t>(m_RendererData.GetLightProbeUsage());
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    uint8_t reflectionProbeUsage = static_cast<uint8_t>(m_RendererData.GetReflectionProbeUsage());
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Align();
    if (reading)
    {
        // A flag field keeps only its low bits.
        m_Enabled = enabled ? 1 : 0;
        // For example, a stored 5 is cut to 5 & 3 = 1. Unmasked, the extra bit could spill into
        // the neighbouring settings of the same word.
        m_RendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, castShadows & 3u);
        m_RendererData.SetFlag(kReceiveShadowsBit, (receiveShadows & 1u) != 0);
        m_RendererData.SetFlag(kMotionVectorsBit, (motionVectors & 1u) != 0);
        m_RendererData.SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, lightProbeUsage & 3u);
        m_RendererData.SetFlagField(kReflectionProbeUsageMask, kReflectionProbeUsageShift, reflectionProbeUsage & 3u);
    }

    transfer.Transfer(m_RendererData.lightmapIndex, "m_LightmapIndex", kLightmapMetaFlags);
    transfer.Transfer(m_RendererData.dynamicLightmapIndex, "m_LightmapIndexDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_RendererData.lightmapST, "m_LightmapTilingOffset", kLightmapMetaFlags);
    transfer.Transfer(m_RendererData.dynamicLightmapST, "m_LightmapTilingOffsetDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHiddenFlag);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHiddenFlag);
    // The member is a bare instance ID, so it is wrapped in a typed reference for the transfer to
    // treat it as one.
    PPtr<Transform> probeAnchor = PPtr<Transform>::FromInstanceID(m_ProbeAnchor);
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    PPtr<GameObject> volumeOverride = PPtr<GameObject>::FromInstanceID(m_LightProbeVolumeOverride);
    transfer.Transfer(volumeOverride, "m_LightProbeVolumeOverride");
    // Wider than the reading test above: a remap has to store its new IDs here as well.
    if (StoresReadReferences(transfer))
    {
        m_ProbeAnchor = probeAnchor.GetInstanceID();
        m_LightProbeVolumeOverride = volumeOverride.GetInstanceID();
    }
    transfer.Align();
    // Only the layer's ID is stored. The 16-bit value used for sorting is derived from it again in
    // AwakeFromLoad.
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHiddenFlag);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHiddenFlag);
    transfer.Align();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Renderer)

// ---------------------------------------------------------------------------
// Object and component operations

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Passing the stored state back in changes nothing by itself; it makes membership be worked
    // out again from the freshly loaded values.
    if ((mode & 1) == 0)
        SetRendererActive(m_RendererActive != 0);
    if ((mode & 0xD) != 0)
        RefreshSortingLayerValue();
    // Queues even a renderer that is already in the scene, so that its node is refreshed. A
    // disabled one may be queued too; the pass checks again and takes it out.
    QueueSceneRefresh(GetGameObjectPtr() != nullptr && IsActive());
    // Comes after the layer value has been refreshed, since the key is built from it.
    RecomputeLayeringKey();
}

// Loaded data can hold a subset list whose length differs from the material list; the two are
// brought to the same length here.
void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    FixSubsetIndices();
}

void Renderer::MainThreadCleanup()
{
    m_SceneRefreshLink.RemoveFromList();
    // A renderer destroyed without being deactivated first leaves here,
    // quietly (its game object may be half torn down): the scene must not
    // keep a node that points at it.
    if (IsInScene())
    {
        if (RendererScene* scene = GetRendererScene())
            scene->UnregisterRenderer(m_SceneHandle);
        // Marks the renderer as outside the scene, so a later removal returns early and does not
        // unregister the handle twice.
        m_SceneHandle = kInvalidSceneHandle;
        m_RendererData.SetFlag(kVisibleBit, false);
    }
}

void Renderer::ResetFromContext()
{
    SetMaterialCount(1);
}

// Only a registered renderer has a node to update. For others nothing is lost, because
// UpdateSceneNode reads the interest when they join.
void Renderer::MessageInterestChanged(uint32_t newInterest)
{
    RendererScene* scene = GetRendererScene();
    if (IsInScene() && scene != nullptr)
        scene->GetNode(m_SceneHandle).needsCullCallback = (newInterest & kInterestWillRenderObject) != 0 ? 1 : 0;
}

// Unlinking comes second so that a refresh queued by the callbacks of the removal is dropped as
// well.
void Renderer::Deactivate(int32_t mode)
{
    RemoveFromScene();
    m_SceneRefreshLink.RemoveFromList();
}

// ---------------------------------------------------------------------------
// BaseRenderer operations

void Renderer::BecameVisible()
{
    // The flag is set before the callbacks run, so code they reach already sees the new state.
    // Event 0 fires before the message here, while BecameInvisible sends its message first and
    // then event 1.
    m_RendererData.SetFlag(kVisibleBit, true);
    InvokeEvent(0);
    MessageData data;
    SendMessage(kOnBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    m_RendererData.SetFlag(kVisibleBit, false);
    MessageData data;
    SendMessage(kOnBecameInvisible, data);
    InvokeEvent(1);
}

uint32_t Renderer::GetLayer() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0;
}

// The steps depend on each other: the world box is the local box taken through the world matrix,
// so both must be current first. The last step runs even when neither flag was set.
void Renderer::UpdateTransformAndBounds()
{
    if (m_TransformDirty)
    {
        if (Transform* transform = GetTransformForRendering())
        {
            transform->GetLocalToWorldMatrixInto(m_RendererData.worldMatrix);
            m_RendererData.transformType = static_cast<uint32_t>(transform->GetWorldTransformType());
        }
        else
        {
            // Reached without a game object, or for a batched renderer that has no root; local
            // space then counts as world space.
            m_RendererData.worldMatrix.SetIdentity();
            m_RendererData.transformType = 0;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    TransformBounds(m_RendererData.localAABB, m_RendererData.worldMatrix, m_RendererData.worldAABB);
}

// ---------------------------------------------------------------------------
// Scene membership

bool Renderer::ShouldBeInScene() const
{
    // The game object is tested before IsActive, so activity is only asked of a renderer that is
    // attached to one.
    return m_Enabled != 0 && m_RendererActive != 0 && GetGameObjectPtr() != nullptr && IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    // The active state is handed back unchanged; the call is there to compare the new answer of
    // ShouldBeInScene with the current membership.
    SetRendererActive(m_RendererActive != 0);
}

// Stores the state, then acts only if membership has to change. A renderer enabled and disabled
// again before a pass is not in the scene and should not be, so this returns early and leaves it
// linked; the pass finds it unwanted and does not register it.
void Renderer::SetRendererActive(bool active)
{
    m_RendererActive = active ? 1 : 0;
    const bool should = ShouldBeInScene();
    if (should == IsInScene())
        return;
    if (!should)
    {
        RemoveFromScene();
        m_SceneRefreshLink.RemoveFromList();
        InvokeEvent(1);
    }
    else if (!m_SceneRefreshLink.IsInList())
    {
        PendingList().PushFront(m_SceneRefreshLink);
    }
}

// Sets whether a refresh is pending, and repeating a call has no effect. Unlike SetRendererActive
// it does not look at present membership.
void Renderer::QueueSceneRefresh(bool active)
{
    if (m_SceneRefreshLink.IsInList() == active)
        return;
    if (active)
        PendingList().PushFront(m_SceneRefreshLink);
    else
        m_SceneRefreshLink.RemoveFromList();
}

// Runs one pass. With A and B pending and C late, a pass that takes late arrivals handles A, B, C.
// If refreshing B links A again, A moves to the late list and waits for a later pass of that kind,
// so renderers that keep requeueing themselves cannot hold the loop forever.
void Renderer::ProcessPendingSceneRefresh(bool takeLateArrivals)
{
    RendererList& pending = PendingList();
    if (takeLateArrivals)
        pending.SpliceBack(LateArrivalList());
    // Walk a list of our own: renderers linked during the pass go to the
    // (now empty) pending list and wait for the next pass.
    RendererList work;
    work.SpliceBack(pending);
    while (!work.Empty())
    {
        // The front is read anew each round because a refresh may unlink other renderers, and a
        // saved next pointer could then be stale.
        IntrusiveListNode<Renderer>* node = work.head.next;
        // Unlinked before the refresh, so the renderer can be queued again during it and the loop
        // moves on in any case.
        node->RemoveFromList();
        node->owner->RefreshSceneMembership();
    }
    LateArrivalList().SpliceBack(pending);
}

// Renderers that a running pass has already taken into its own list are not counted.
size_t Renderer::GetPendingSceneRefreshCount()
{
    return PendingList().Count() + LateArrivalList().Count();
}

void Renderer::RefreshSceneMembership()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    AddToScene();
    // Runs for renderers that were in the scene already too: AddToScene returns early for them,
    // and this is what brings their node up to date.
    UpdateSceneNode();
}

// Without a scene the handle stays invalid, so the renderer still counts as outside and a later
// refresh tries again.
void Renderer::AddToScene()
{
    if (IsInScene())
        return;
    if (RendererScene* scene = GetRendererScene())
        m_SceneHandle = scene->RegisterRenderer(*this);
}

void Renderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->UnregisterRenderer(m_SceneHandle);
    // Reset before BecameInvisible, so callbacks find the renderer outside the scene and a nested
    // removal ends at the first check.
    m_SceneHandle = kInvalidSceneHandle;
    if (m_RendererData.IsVisibleFlagSet())
        BecameInvisible();
}

void Renderer::UpdateSceneNode()
{
    RendererScene* scene = GetRendererScene();
    if (!IsInScene() || scene == nullptr)
        return;
    // Done before the node is touched, since asking for world bounds may first have to refresh a
    // dirty transform or mesh box. Only then can the node's dirty flag be cleared.
    scene->SetBounds(m_SceneHandle, GetWorldBounds());
    RendererSceneNode& node = scene->GetNode(m_SceneHandle);
    node.boundsDirty = 0;
    const GameObject* go = GetGameObjectPtr();
    node.needsCullCallback = go != nullptr && (go->GetMessageInterest() & kInterestWillRenderObject) != 0 ? 1 : 0;
    node.layer = GetLayer();
    UpdateLODInScene();
}

void Renderer::UpdateLODInScene()
{
    RendererScene* scene = GetRendererScene();
    if (!IsInScene() || scene == nullptr)
        return;
    // No LOD group lists a renderer yet.
    RendererSceneNode& node = scene->GetNode(m_SceneHandle);
    node.lodGroupIndex = 0;
    node.lodMask = 0;
    node.lodSetIndex = 0;
}

// Two flags: the renderer's own makes UpdateTransformAndBounds recompute the local box, the
// scene's tells the scene that the box it holds is out of date.
void Renderer::MarkBoundsDirty()
{
    m_BoundsDirty = 1;
    RendererScene* scene = GetRendererScene();
    if (IsInScene() && scene != nullptr)
        scene->MarkBoundsDirty(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    m_TransformDirty = 1;
    MarkBoundsDirty();
}

// Outside the scene there is no copy of the layer to correct; UpdateSceneNode takes it over on
// joining.
void Renderer::LayerChanged()
{
    RendererScene* scene = GetRendererScene();
    if (IsInScene() && scene != nullptr)
        scene->GetNode(m_SceneHandle).layer = GetLayer();
}

// ---------------------------------------------------------------------------
// Transform and bounds

Transform* Renderer::GetTransformForRendering() const
{
    // A non-empty subset list is what marks a renderer as statically batched here.
    // UpdateTransformAndBounds turns a null result into the identity matrix.
    if (m_SubsetIndices.empty())
    {
        // The component stored as Transform or RectTransform, both of class
        // Transform (as QueryComponent takes it).
        GameObject* go = GetGameObjectPtr();
        return go != nullptr ? static_cast<Transform*>(go->GetTransform()) : nullptr;
    }
    // Statically batched: the root's transform, else the identity.
    return m_StaticBatchRoot.Dereference();
}

// The result of the lookup can be ignored, because the box is written on failure too, as zeros.
AABB Renderer::GetScriptBounds(GameObject& gameObject)
{
    AABB bounds;
    GetGameObjectRendererBounds(gameObject, bounds);
    return bounds;
}

bool GetGameObjectRendererBounds(GameObject& gameObject, AABB& outBounds)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentByClass(CLASS_Renderer));
    if (renderer != nullptr)
    {
        const AABB bounds = renderer->GetWorldBounds();
        // An extent of zero on all three axes counts as having no bounds, wherever the centre is.
        // A flat box such as (1, 1, 0) still passes.
        if (bounds.m_Extent != Vector3f(0.0f, 0.0f, 0.0f))
        {
            outBounds = bounds;
            return true;
        }
    }
    outBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return false;
}

// Gives the box in the game object's own space. It goes from renderer space to world space and
// back, because a statically batched renderer's world matrix comes from the batch root and not
// from this object.
bool CalculateRendererBoundsForGameObject(GameObject& gameObject, AABB& outBounds)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentByClass(CLASS_Renderer));
    if (renderer != nullptr)
    {
        // Refreshes a dirty transform or bounds first.
        const AABB local = renderer->GetLocalBounds();
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (local.m_Extent != Vector3f(0.0f, 0.0f, 0.0f) && transform != nullptr)
        {
            Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
            Matrix4x4f toLocal;
            // The renderer's matrix applies first, then the object's inverse. When both come from
            // the same transform the product is the identity up to rounding.
            MultiplyMatrices4x4(&worldToLocal, &renderer->GetRendererData().worldMatrix, &toLocal);
            TransformBounds(local, toLocal, outBounds);
            return true;
        }
    }
    outBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return false;
}

// ---------------------------------------------------------------------------
// Materials and subsets

void Renderer::SetMaterialCount(int count)
{
    // A negative or unchanged count is ignored, so neither the materials nor the bounds are
    // touched.
    if (count < 0 || static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(static_cast<size_t>(count), MaterialReference());
    // The subset list has to match before the bounds are recomputed, since they can depend on
    // which submeshes the subsets name.
    FixSubsetIndices();
    MarkBoundsDirty();
}

// An empty list means that there is no remapping, and it stays empty. Otherwise existing entries
// are kept and new slots name the submesh of their own index: 5, 7 with four materials becomes 5,
// 7, 2, 3, and with one material 5.
void Renderer::FixSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize_initialized(m_Materials.size(), 0);
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<uint32_t>(i);
}

// The first call on an empty list writes the identity for all materials, so the other slots keep
// drawing what they drew. From then on GetTransformForRendering uses the batch root. An index out
// of range changes no entry, but the list is still created.
void Renderer::SetSubsetIndex(int index, uint32_t value)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_initialized(m_Materials.size(), 0);
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        m_SubsetIndices[index] = value;
    MarkBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear_dealloc();
    MarkBoundsDirty();
}

// Creates slot 0 when there is none. With two or more materials the count is kept and only the
// first is replaced.
void Renderer::SetSharedMaterial(InstanceID material)
{
    if (m_Materials.size() < 2)
        SetMaterialCount(1);
    SetMaterialAt(material, 0);
}

// Makes the list exactly as long as the input. Null is refused before anything changes.
bool Renderer::SetSharedMaterials(const InstanceID* materials, int count)
{
    if (materials == nullptr)
        return false;
    SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
        SetMaterialAt(materials[i], i);
    return true;
}

// Replaces the material in a slot with the renderer's own instance and returns it. An index past
// the end grows the list: with one material, index 3 gives four slots, of which 1 and 2 stay
// empty. That growth remains even if no material can be found afterwards.
InstanceID Renderer::GetMaterialInstance(int index)
{
    if (index < 0)
        return kInstanceIDNone;
    RendererMaterialServices* services = GetRendererMaterialServices();
    InstanceID source;
    if (static_cast<size_t>(index) >= m_Materials.size())
    {
        SetMaterialCount(index + 1);
        source = services != nullptr ? services->GetDefaultMaterial() : kInstanceIDNone;
    }
    else
    {
        source = m_Materials[index].instanceID;
    }
    // An empty slot inside the list starts from no material too: the copy is
    // of the default material.
    if (source == kInstanceIDNone && services != nullptr)
        source = services->GetDefaultMaterial();
    if (services == nullptr || source == kInstanceIDNone)
        return kInstanceIDNone;
    const InstanceID copy = services->GetInstanceForRenderer(source, *this);
    // Stored in the slot so that the renderer draws with the instance and a later call starts from
    // it.
    SetMaterialAt(copy, index);
    return copy;
}

// ---------------------------------------------------------------------------
// Property block

void Renderer::SetPropertyBlock(ShaderPropertySheet* block)
{
    if (block == nullptr)
    {
        ClearPropertyBlock();
        return;
    }
    const uint32_t hash = block->ComputeHash();
    ShaderPropertySheet* current = m_RendererData.customProperties;
    // An equal hash is taken as equal content and spares the copy.
    if (current != nullptr && current->GetHash() == hash)
        return;
    // The values are copied, so the caller may change or destroy its block afterwards. The sheet
    // is made unique first to keep other holders of the old one from seeing the new values.
    GetUniquePropertySheet().CopyFrom(*block);
}

// Drops only this renderer's reference; the sheet lives on while someone else still holds one.
void Renderer::ClearPropertyBlock()
{
    if (m_RendererData.customProperties != nullptr)
        m_RendererData.customProperties->Release(kMemShader);
    m_RendererData.customProperties = nullptr;
}

// Copy on write. A sheet held by this renderer alone is returned as it is; one that is shared is
// left to its other holders, and the renderer goes on with a copy. With no sheet yet, an empty one
// is made.
ShaderPropertySheet& Renderer::GetUniquePropertySheet()
{
    ShaderPropertySheet* sheet = m_RendererData.customProperties;
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return *sheet;
    ShaderPropertySheet* fresh = sheet != nullptr
                                     ? QUARN_NEW_ALIGNED(ShaderPropertySheet, kMemShader, 16)(GetMemoryLabel(), *sheet)
                                     : QUARN_NEW_ALIGNED(ShaderPropertySheet, kMemShader, 16)(GetMemoryLabel());
    // Released only after the copy was made, because this may turn out to be the last reference.
    if (sheet != nullptr)
        sheet->Release(kMemShader);
    m_RendererData.customProperties = fresh;
    return *fresh;
}

bool Renderer::CopyPropertyBlockTo(ShaderPropertySheet* destination) const
{
    if (destination == nullptr)
        return false;
    if (m_RendererData.customProperties != nullptr)
        destination->CopyFrom(*m_RendererData.customProperties);
    else
        destination->Clear(true);
    // Having no block is a success too: the destination was cleared, so it does not keep values
    // from an earlier use.
    return true;
}

// ---------------------------------------------------------------------------
// Sorting

void Renderer::SetSortingLayerID(int32_t id)
{
    if (id == m_SortingLayerID)
        return;
    TagManager* tags = GetTagManagerPtr();
    // Without a tag manager there are no layers to look up, and only ID 0 is accepted. A refused
    // ID is logged and the previous layer stays.
    const bool valid = tags != nullptr ? tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)) : id == 0;
    if (!valid)
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kInvalidSortingLayerMessage);
        return;
    }
    m_SortingLayerID = id;
    // The ID names a layer, while sorting uses the layer's value. The value has to be looked up
    // first, since the key on the next line is built from it.
    RefreshSortingLayerValue();
    RecomputeLayeringKey();
}

void Renderer::SetSortingLayerName(const char* name)
{
    TagManager* tags = GetTagManagerPtr();
    SetSortingLayerID(tags != nullptr ? static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromName(name)) : 0);
}

void Renderer::SetSortingOrder(int32_t order)
{
    // Keeps the low 16 bits as a signed number: 40000 becomes -25536 and 65536 becomes 0. The
    // comparison uses the narrowed value, so an order that wraps to the present one changes
    // nothing.
    const int16_t value = static_cast<int16_t>(static_cast<uint16_t>(order & 0xFFFF));
    if (value == m_SortingOrder)
        return;
    m_SortingOrder = value;
    RecomputeLayeringKey();
}

// Updates the cached value but not the key, so callers have to follow it with
// RecomputeLayeringKey.
void Renderer::RefreshSortingLayerValue()
{
    TagManager* tags = GetTagManagerPtr();
    const int32_t value = tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)) : 0;
    m_SortingLayerValue = static_cast<int16_t>(value);
}

void Renderer::RecomputeLayeringKey()
{
    m_RendererData.layeringKey = ComputeLayeringKey(m_SortingLayerValue, m_SortingOrder);
}

// ---------------------------------------------------------------------------
// Class

void Renderer::RegisterClass()
{
    RegisterAbstractObjectClass<Renderer>();
}

void Renderer::InitializeClass()
{
    // If there is no message handler, the transform and layer messages are not hooked up, but the
    // animation bindings are registered all the same.
    if (MessageHandler* handler = GetMessageHandlerPtr())
    {
        handler->AddMessageHandler(CLASS_Renderer, kOnTransformChanged, &HandleTransformChanged,
                                   kTransformChangedHandlerOrder);
        handler->AddMessageHandler(CLASS_Renderer, kOnLayersChanged, &HandleLayersChanged, kMessageParameterNone);
    }
    RegisterRendererAnimationBindings();
}

void Renderer::CleanupClass()
{
    CleanupRendererAnimationBindings();
}
}  // namespace Quarn
