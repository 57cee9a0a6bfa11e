/*
 * Collects the drawing state of one UI element through setters and copies it later into
 * canvas-owned records. A typical setter stores its value and calls Mark, which gathers change
 * bits in m_Dirty and enters the renderer into the canvas manager's pending set; SyncToRenderList
 * then has SyncRecord write the marked fields to the main and pop records. Belonging to a canvas
 * (SetCanvas) and being registered in a list (AttachToRenderList) are separate states: a renderer
 * can already belong to a new canvas while its slots still sit in the old list. Hierarchy changes
 * therefore flag lists for re-collection instead of moving records.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <climits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
namespace
{
const char kMaterialIndexError[] = "Failed setting material. Index is out of bounds.";

Transform* RendererTransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

// Flag 4 on each canvas from start upward, stopping after the first whose
// list already has records (its parent holds a placeholder for it).
void MarkRecollectUpward(Canvas* start)
{
    for (Canvas* canvas = start; canvas != nullptr; canvas = canvas->GetParentCanvas())
    {
        canvas->GetRenderList().SetFlags(kCanvasListRecollect);
        if (canvas->GetRenderList().GetRecordCount() > 0)
            break;
    }
}

// Example: 3,000,000,000 becomes 2,147,483,647. The caller sums in 64 bits, so a sum can pass the
// 32-bit limit before it is cut here.
int32_t SaturatedShare(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// GetInt matches the kMessageParameterInt given for this handler in InitializeClass; the cast
// holds because the handler is registered for CLASS_CanvasRenderer.
void HandleRendererTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleRendererGroupChanged(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

void HandleRendererHierarchyChanged(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChanged();
}
}  // namespace

CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Colour(1.0f, 1.0f, 1.0f, 1.0f),
      m_Geometry(nullptr),
      m_SubMeshes(kMemRenderer),
      m_Materials(kMemRenderer),
      m_PopMaterials(kMemRenderer),
      m_MainTextureID(0),
      m_AlphaTextureID(0),
      m_AlphaOnlyTexture(false),
      m_Dirty(0),
      m_Cull(false),
      m_ClippingEnabled(false),
      m_ClipRect{0.0f, 0.0f, 0.0f, 0.0f},
      m_HasPopInstruction(false),
      m_Canvas(nullptr),
      m_VertexCount(0),
      m_IndexCount(0),
      m_CanvasMoved(false),
      m_WarnedOversized(false),
      m_PendingCanvas(nullptr),
      m_PendingIndex(0),
      m_OwnedIndex(0)
{
}

// Drops only the renderer's own geometry reference. The slots must already have been detached
// through WillUnregister, since a list holds the address of each attached slot.
CanvasRenderer::~CanvasRenderer()
{
    ReleaseGeometry();
}

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(CanvasRenderer)

uint32_t CanvasRenderer::GetMessageInterest() const
{
    return kInterestTransformChanged;
}

void CanvasRenderer::ReleaseGeometry()
{
    if (m_Geometry == nullptr)
        return;
    m_Geometry->Release(kMemVertexData);
    m_Geometry = nullptr;
}

// ---------------------------------------------------------------------------
// Life

void CanvasRenderer::WillUnregister()
{
    // No wait for batch jobs here: a job may need the object registry's lock
    // that a batch delete holds while it unregisters. The lists keep what
    // their jobs still read until the jobs are done.
    if (m_MainSlot.list != nullptr)
        m_MainSlot.list->DetachSlot(m_MainSlot);
    if (m_PopSlot.list != nullptr)
        m_PopSlot.list->DetachSlot(m_PopSlot);
    // Clear still marks the renderer, which can enter it into its canvas's pending set again.
    // SetCanvas(nullptr) comes afterwards and takes it out, so that the set does not keep a
    // pointer to an object that is going away.
    Clear();
    SetCanvas(nullptr);
    Super::WillUnregister();
}

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActive() || (mode & 0x1) != 0 || m_MainSlot.IsAttached())
        return;
    Canvas* canvas = FindCanvasInParents(RendererTransformOf(*this));
    SetCanvas(canvas);
    if (canvas != nullptr)
    {
        // Flagging is all that happens here; the slot is attached when AttachToRenderList is
        // called for this renderer. The canvases above are flagged too: with a parent that has no
        // records and a grandparent that has 5, both get the flag and the walk ends there.
        canvas->GetRenderList().SetFlags(kCanvasListRecollect);
        MarkRecollectUpward(canvas->GetParentCanvas());
    }
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainSlot.list != nullptr)
        m_MainSlot.list->SetFlags(kCanvasListRecollect);
}

void CanvasRenderer::WillDestroyGameObject()
{
    SetCanvas(nullptr);
}

// ---------------------------------------------------------------------------
// Marking

void CanvasRenderer::Mark(uint16_t bits)
{
    // Without a canvas the bits are still kept, so changes made before one is found reach the
    // record at the first sync after attaching.
    m_Dirty = static_cast<uint16_t>(m_Dirty | bits);
    if (m_Canvas == nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddDirtyRenderer(*m_Canvas, *this);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    ReleaseGeometry();
    m_SubMeshes.clear_dealloc();
    m_LocalBounds.Init();
    // A mesh without shared data counts as no mesh: the sub-meshes stay empty and the bounds stay
    // as Init leaves them.
    if (mesh != nullptr && mesh->HasSharedMeshData())
    {
        m_Geometry = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_LocalBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
        const dynamic_array<SubMesh>& subMeshes = m_Geometry->m_SubMeshes;
        if (subMeshes.size() > static_cast<size_t>(kCanvasRecordMaxMaterials))
            LogFormat(kLogModeWarning, mesh->GetInstanceID(),
                      "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.", mesh->GetName(),
                      static_cast<int>(kCanvasRecordMaxMaterials));
        // The whole list is copied, also past eight entries; UpdateGeometryCounts and SyncRecord
        // do the cutting. With 10 sub-meshes GetSubMeshes shows 10 and a record receives 8.
        m_SubMeshes.assign(subMeshes.begin(), subMeshes.end());
    }
    // Materials need no bit here, because the geometry branch of SyncRecord works out
    // materialCount again as well. Bounds goes with LocalBounds since the canvas box is derived
    // from the local one.
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyGeometry | kCanvasDirtyLocalBounds | kCanvasDirtyBounds);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!(m_Colour == white))
        m_Colour = white;
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // Assigning m_Colour marks nothing, and some calls above return early when their value is
    // already empty, so the full set is marked here. Pop materials, clipping, cull and the pop
    // flag are left as they were.
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtySyncWhenInactive | kCanvasDirtyColor | kCanvasDirtyGeometry |
         kCanvasDirtyMaterials | kCanvasDirtyLocalBounds | kCanvasDirtyBounds);
}

void CanvasRenderer::ResizeMaterialList(dynamic_array<InstanceID>& list, int32_t count)
{
    if (count < 0 || count > kCanvasRendererMaxMaterialSlots)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Failed setting material count. %d is outside 0 to %d.",
                  static_cast<int>(count), static_cast<int>(kCanvasRendererMaxMaterialSlots));
        return;
    }
    if (static_cast<size_t>(count) == list.size())
        return;
    list.resize_initialized(static_cast<size_t>(count), kInstanceIDNone);
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    ResizeMaterialList(m_Materials, count);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    ResizeMaterialList(m_PopMaterials, count);
}

void CanvasRenderer::SetMaterialSlot(dynamic_array<InstanceID>& list, Material* material, int32_t index)
{
    // Compared unsigned: a negative index is out of bounds too.
    if (static_cast<uint32_t>(index) >= list.size())
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kMaterialIndexError);
        return;
    }
    const InstanceID id = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    if (list[static_cast<size_t>(index)] == id)
        return;
    list[static_cast<size_t>(index)] = id;
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    SetMaterialSlot(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    SetMaterialSlot(m_PopMaterials, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    int32_t id = 0;
    bool alphaOnly = false;
    Vector4f texelSize(0.0f, 0.0f, 0.0f, 0.0f);
    if (texture != nullptr)
    {
        id = static_cast<int32_t>(texture->GetTextureID());
        texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                             static_cast<float>(texture->GetGPUWidth()), static_cast<float>(texture->GetGPUHeight()));
        alphaOnly = texture->GetClassID() == CLASS_Texture2D &&
                    static_cast<Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8;
    }
    m_TexelSize = texelSize;
    if (id == m_MainTextureID && alphaOnly == m_AlphaOnlyTexture)
        return;
    m_MainTextureID = id;
    m_AlphaOnlyTexture = alphaOnly;
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID()) : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyMaterials);
}

void CanvasRenderer::SetColor(const ColorRGBAf& colour)
{
    if (!(colour == m_Colour))
        m_Colour = colour;
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyColor);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rectangle survives DisableRectClipping, so both tests are needed: enabling again with
    // the same rectangle must still mark the change.
    if (m_ClippingEnabled && m_ClipRect == rect)
        return;
    m_ClipRect = rect;
    m_ClippingEnabled = true;
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyClipRect);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_ClippingEnabled)
        return;
    m_ClippingEnabled = false;
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyClipRect);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyCull);
}

void CanvasRenderer::SetHasPopInstruction(bool hasPopInstruction)
{
    if (hasPopInstruction == m_HasPopInstruction)
        return;
    m_HasPopInstruction = hasPopInstruction;
    // The pop record is an entry of its own in the drawing order, so the list has to be collected
    // anew; rewriting existing records could not add or remove it.
    if (m_Canvas != nullptr)
        m_Canvas->GetRenderList().SetFlags(kCanvasListRecollect);
}

int32_t CanvasRenderer::GetAbsoluteDepth() const
{
    return m_MainSlot.IsAttached() ? m_MainSlot.absoluteDepth : -1;
}

bool CanvasRenderer::GetHasMoved() const
{
    return (m_Dirty & (kCanvasDirtyTransform | kCanvasDirtyLocalBounds | kCanvasDirtyBounds |
                       kCanvasDirtySyncWhenInactive)) != 0;
}

// ---------------------------------------------------------------------------
// The canvas's side

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    if (m_Canvas != nullptr)
    {
        // Both removals need the old canvas, so they come before m_Canvas changes. Attached slots
        // and dirty bits are left alone here: the slots go when their list is reset or DetachSlot
        // is called, the bits when a sync has written them.
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveDirtyRenderer(*m_Canvas, *this);
        m_Canvas->RemoveOwnedRenderer(*this);
    }
    m_Canvas = canvas;
    if (canvas != nullptr)
        canvas->AddOwnedRenderer(*this);
}

void CanvasRenderer::AttachToRenderList(Canvas* canvas, bool pop)
{
    if (canvas == nullptr)
        return;
    SetCanvas(canvas);
    canvas->GetRenderList().AttachSlot(pop ? m_PopSlot : m_MainSlot);
    // A list emptied by Reset has totals of 0, so the share starts there too. If 400 were kept
    // here and the mesh still had 400 vertices, UpdateGeometryCounts would see no change and the
    // total would lack them.
    m_VertexCount = 0;
    m_IndexCount = 0;
    Mark(kCanvasDirtyAllOnAttach);
}

// Corrects the list's totals by the change in this renderer's share. Sub-meshes of 100 and 50
// vertices count 150, or 300 with a pop instruction, as the pop record holds them a second time;
// going from 150 to 300 adds 150. A culled renderer's share is 0, so culling takes its vertices
// out again. SyncRecord may call this several times in one sync; the repeats find the same shares
// and return early.
void CanvasRenderer::UpdateGeometryCounts()
{
    if (m_Canvas == nullptr)
        return;
    int64_t vertices = 0;
    int64_t indices = 0;
    if (!m_Cull)
    {
        const size_t count = std::min(m_SubMeshes.size(), static_cast<size_t>(kCanvasRecordMaxMaterials));
        for (size_t i = 0; i < count; ++i)
        {
            vertices += m_SubMeshes[i].vertexCount;
            indices += m_SubMeshes[i].indexCount;
        }
    }
    if (m_HasPopInstruction)
    {
        vertices *= 2;
        indices *= 2;
    }
    const int32_t vertexShare = SaturatedShare(vertices);
    const int32_t indexShare = SaturatedShare(indices);
    if (vertexShare == m_VertexCount && indexShare == m_IndexCount)
        return;
    // Differences of two shares in 0..INT32_MAX fit in 64 bits; the totals
    // wrap rather than overflow.
    CanvasRenderList& list = m_Canvas->GetRenderList();
    const int64_t vertexDifference = static_cast<int64_t>(vertexShare) - m_VertexCount;
    const int64_t indexDifference = static_cast<int64_t>(indexShare) - m_IndexCount;
    list.AddToTotals(static_cast<int32_t>(static_cast<uint32_t>(vertexDifference)),
                     static_cast<int32_t>(static_cast<uint32_t>(indexDifference)));
    m_VertexCount = vertexShare;
    m_IndexCount = indexShare;
}

void CanvasRenderer::SyncToRenderList()
{
    if (!m_MainSlot.IsAttached() || m_Dirty == 0)
        return;
    // Leaves the bits in place, so changes made while inactive are written by a sync after
    // activation. Once Clear has asked for a sync, all waiting bits are written, not just its own.
    if (!IsActive() && (m_Dirty & kCanvasDirtySyncWhenInactive) == 0)
        return;
    const uint16_t bits = m_Dirty;
    const bool rebuild = (bits & kCanvasDirtyRebuildBatches) != 0;
    SyncRecord(m_MainSlot.list->GetRecord(m_MainSlot.recordIndex), false, bits, rebuild);
    if (m_PopSlot.IsAttached())
        SyncRecord(m_PopSlot.list->GetRecord(m_PopSlot.recordIndex), true, bits, rebuild);
    // Cleared only after both records, which must be written from the same bits, or the pop record
    // would miss changes.
    m_Dirty = 0;
}

// The steps depend on their order: UpdateCanvasBox reads toCanvas and localBox, so the transform
// and the local bounds are written before the bounds. Fields without a set bit keep the values of
// an earlier sync.
void CanvasRenderer::SyncRecord(CanvasRenderRecord& record, bool pop, uint16_t bits, bool rebuild)
{
    const CanvasRenderSlot& slot = pop ? m_PopSlot : m_MainSlot;
    CanvasRenderList& list = *slot.list;
    const dynamic_array<InstanceID>& materials = pop ? m_PopMaterials : m_Materials;
    const int32_t subMeshCount =
        static_cast<int32_t>(std::min(m_SubMeshes.size(), static_cast<size_t>(kCanvasRecordMaxMaterials)));
    const int32_t slotMaterials =
        static_cast<int32_t>(std::min(materials.size(), static_cast<size_t>(kCanvasRecordMaxMaterials)));
    // Transform, bounds and clip rectangle ask for new batches only if kCanvasDirtyRebuildBatches
    // was marked with them. OnTransformChanged leaves that bit out on its short path for a moved
    // canvas, so the records can follow without forcing a rebuild.
    const uint16_t rebuildFlag = rebuild ? kCanvasListRebuildBatches : 0;
    uint16_t listFlags = 0;

    if ((bits & kCanvasDirtyRecordIndex) != 0)
    {
        record.order = slot.recordIndex;
        listFlags |= kCanvasListRebuildBatches;
    }
    if ((bits & kCanvasDirtyTransform) != 0)
    {
        // Brings the element's matrix into canvas space: with an unrotated, unscaled canvas at x
        // 100 and the element at x 130, the record gets x 30. The list's matrix must be up to date
        // before the sync.
        if (Transform* transform = RendererTransformOf(*this))
            MultiplyAffineMatrices(list.GetMatrix(), transform->GetLocalToWorldMatrix(), record.toCanvas);
        listFlags |= rebuildFlag;
    }
    if ((bits & kCanvasDirtyCull) != 0)
    {
        UpdateGeometryCounts();
        record.culled = m_Cull ? 1 : 0;
        listFlags |= kCanvasListRebuildBatches;
    }
    if ((bits & kCanvasDirtyGeometry) != 0)
    {
        UpdateGeometryCounts();
        // The record takes a reference of its own, so a later SetMesh can drop the renderer's
        // while the record still uses the data.
        if (m_Geometry != nullptr)
            m_Geometry->AddRef();
        record.ReleaseGeometry();
        record.geometry = m_Geometry;
        for (int32_t i = 0; i < kCanvasRecordMaxMaterials; ++i)
            record.subMeshes[i] = i < subMeshCount ? m_SubMeshes[static_cast<size_t>(i)] : SubMesh();
        // A sub-mesh needs a material to count: 3 sub-meshes with 2 materials give 2. The
        // materials branch repeats this because either number can change alone.
        record.materialCount = std::min(subMeshCount, slotMaterials);
        listFlags |= kCanvasListRebuildBatches;
        WarnOversizedSubMeshes(subMeshCount);
    }
    if ((bits & kCanvasDirtyLocalBounds) != 0)
    {
        record.localBox = m_LocalBounds;
        listFlags |= kCanvasListRebuildBatches;
    }
    if ((bits & kCanvasDirtyBounds) != 0)
    {
        record.UpdateCanvasBox();
        listFlags |= rebuildFlag;
    }
    if ((bits & kCanvasDirtyClipRect) != 0)
    {
        record.clipping = m_ClippingEnabled ? 1 : 0;
        record.clipRect = m_ClipRect;
        listFlags |= rebuildFlag;
    }
    if ((bits & kCanvasDirtyColor) != 0)
    {
        record.colour = m_Colour;
        listFlags |= kCanvasListRebuildBatches;
    }
    if ((bits & kCanvasDirtyGroupAlpha) != 0)
    {
        record.inheritedAlpha =
            ComputeGroupAlpha(RendererTransformOf(*this), m_Canvas != nullptr ? RendererTransformOf(*m_Canvas) : nullptr, 1.0f);
        listFlags |= kCanvasListRebuildBatches;
    }
    if ((bits & kCanvasDirtyMaterials) != 0)
    {
        for (int32_t i = 0; i < kCanvasRecordMaxMaterials; ++i)
            record.materialIDs[i] = i < slotMaterials ? materials[static_cast<size_t>(i)] : kInstanceIDNone;
        record.materialCount = std::min(subMeshCount, slotMaterials);
        record.mainTextureID = m_MainTextureID;
        record.alphaTextureID = m_AlphaTextureID;
        record.mainTexelSize = m_TexelSize;
        record.alphaOnlyTexture = m_AlphaOnlyTexture ? 1 : 0;
        listFlags |= kCanvasListRebuildBatches;
    }
    list.SetFlags(listFlags);
}

void CanvasRenderer::WarnOversizedSubMeshes(int32_t subMeshCount)
{
    // SyncRecord gets here for the main and the pop record and at each geometry change, so this
    // flag is what holds it to one message. A count equal to the limit does not warn.
    if (m_WarnedOversized)
        return;
    for (int32_t i = 0; i < subMeshCount; ++i)
    {
        const uint32_t vertices = m_SubMeshes[static_cast<size_t>(i)].vertexCount;
        if (vertices > kCanvasBatchMaxVertices)
        {
            LogFormat(kLogModeWarning, GetInstanceID(),
                      "A canvas renderer's sub-mesh of %u vertices is more than one batch can address (%u); it is not drawn.",
                      vertices, kCanvasBatchMaxVertices);
            m_WarnedOversized = true;
            return;
        }
    }
}

void CanvasRenderer::OnTransformChanged(uint32_t mask)
{
    const bool snapping = m_Canvas != nullptr && m_Canvas->GetEffectiveRenderMode() != kRenderModeWorldPlane &&
                          m_Canvas->IsPixelPerfect();
    // What MarkCanvasMoved sets serves one message: it is cleared even when the short path below
    // is not taken. With snapping on, the renderer goes on to the longer path, which can also mark
    // a rebuild.
    if (m_CanvasMoved)
    {
        m_CanvasMoved = false;
        if ((mask & 0x10) != 0 && !snapping)
        {
            Mark(kCanvasDirtyBounds | kCanvasDirtyTransform | kCanvasDirtyClipRect);
            return;
        }
    }
    bool markSelf = true;
    if ((mask & 0x40) != 0)
        markSelf = RefindCanvas();
    // No mark of its own is needed when the list is collected again, because attaching marks the
    // whole record.
    if ((mask & 0x100) != 0 && m_MainSlot.IsAttached())
    {
        m_MainSlot.list->SetFlags(kCanvasListRecollect);
        markSelf = false;
    }
    // The canvas (or its snapping) may have changed with the parent.
    const bool snapNow = m_Canvas != nullptr && m_Canvas->GetEffectiveRenderMode() != kRenderModeWorldPlane &&
                         m_Canvas->IsPixelPerfect();
    if ((mask & (0x1 | 0x2 | 0x8)) != 0 && snapNow)
    {
        MessageData none;
        SendMessage(kOnRectTransformDimensionsChange, none);
    }
    if (markSelf)
        Mark(kCanvasDirtyRebuildBatches | kCanvasDirtyClipRect | kCanvasDirtyTransform | kCanvasDirtyBounds);
}

bool CanvasRenderer::RefindCanvas()
{
    Canvas* canvas = FindCanvasInParents(RendererTransformOf(*this));
    SetCanvas(canvas);
    if (canvas == nullptr)
    {
        // The slot still sits in the old canvas's list, which has to collect again to drop the
        // record. With no slot either, there is no list to flag, so true lets the caller keep the
        // change as bits.
        if (m_MainSlot.IsAttached())
        {
            m_MainSlot.list->SetFlags(kCanvasListRecollect);
            return false;
        }
        return true;
    }
    canvas->GetRenderList().SetFlags(kCanvasListRecollect);
    // SetCanvas did not detach the slot, so after a move both lists are flagged: the new one to
    // take the renderer in, the old one to leave it out.
    if (m_MainSlot.IsAttached() && m_MainSlot.list != &canvas->GetRenderList())
        m_MainSlot.list->SetFlags(kCanvasListRecollect);
    MarkRecollectUpward(canvas->GetParentCanvas());
    return false;
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    Mark(kCanvasDirtyGroupAlpha | kCanvasDirtyRebuildBatches);
}

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    // The parents are reached through m_Canvas, so they are flagged before SetCanvas(nullptr)
    // clears it.
    if (m_Canvas != nullptr)
        MarkRecollectUpward(m_Canvas->GetParentCanvas());
    SetCanvas(nullptr);
}

void CanvasRenderer::RegisterClass()
{
    RegisterObjectClass<CanvasRenderer>(true);
}

void CanvasRenderer::InitializeClass()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    // Handlers are added only while the message handler collects registrations; a call at another
    // time does nothing.
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_CanvasRenderer, kOnTransformChanged, &HandleRendererTransformChanged,
                               kMessageParameterInt);
    handler->AddMessageHandler(CLASS_CanvasRenderer, kOnCanvasGroupChanged, &HandleRendererGroupChanged,
                               kMessageParameterNone);
    handler->AddMessageHandler(CLASS_CanvasRenderer, kOnCanvasHierarchyChanged, &HandleRendererHierarchyChanged,
                               kMessageParameterNone);
}
}  // namespace UI
