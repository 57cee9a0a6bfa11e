/*
 * Keeps a canvas in its place among other canvases, fits it to a display or camera, and turns the
 * renderers below it into batches. A canvas added to the manager sits in the root list or in its
 * parent's m_NestedCanvases; m_AppliedOverrideSorting and the parent decide which. Changes set
 * flags on the render list, and UpdateBatches acts on them later, scheduling jobs for itself and
 * then its nested canvases. DrawOverlay and SubmitToCamera wait for those jobs and walk the groups
 * in order. Mode, camera and scale come from the topmost canvas, sorting from the nearest one that
 * overrides it.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/UI/CanvasBatchJobs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
namespace
{
constexpr TransferMetaFlags kNotAnimatable = 0x800;
constexpr TransferMetaFlags kSortingMetaFlags = 1;
constexpr float kDefaultPlaneDistance = 100.0f;
// Keeps the scale factor above zero, since FitToScreen divides by it.
constexpr float kMinimumSetterScale = 1e-4f;
// Higher than the setter's floor: a scale of 0.0005 is accepted by SetScaleFactor and raised to
// 0.001 by the next CheckConsistency.
constexpr float kMinimumStoredScale = 0.001f;
constexpr uint32_t kDefaultMaterialHideFlags = 61;
constexpr uint16_t kListFlagsBoth = kCanvasListRebuildBatches | kCanvasListRecollect;
constexpr double kPi = 3.14159265358979323846;

// Filled on first use by SharedCanvasMaterial and shared by all callers. A slot whose material no
// longer resolves is filled again.
PPtr<Material> s_DefaultMaterial;
PPtr<Material> s_ETC1Material;

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

// Null when the object has no RectTransform; callers then skip fitting or fall back to a fixed
// value.
RectTransform* RectTransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<RectTransform*>(gameObject->GetComponentExactClass(CLASS_RectTransform))
                                 : nullptr;
}

TagManager* Tags()
{
    return GetTagManagerPtr();
}

constexpr float kDefaultBucketSize = 0.1f;
constexpr float kMinimumBucketSize = 0.01f;
constexpr int32_t kCellSizeWithoutRect = 120;

// Layer 0 is accepted even without a tag manager, because SetSortingLayerID falls back to it for
// unknown ids.
bool IsSortingLayerKnown(int32_t id)
{
    if (id == 0)
        return true;
    TagManager* tags = Tags();
    return tags != nullptr && tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id));
}

// Returns the slot's material or creates it from the named shader, then from the error shader. The
// slot is written only after success, so a call that returned null can be repeated later. A
// material made with the error shader stays in the slot like any other.
Material* SharedCanvasMaterial(PPtr<Material>& slot, const char* shaderName, const char* materialName)
{
    if (Material* material = slot.Dereference())
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->LookupShaderByName(shaderName);
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::NewFromShader(shader, kDefaultMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    slot = PPtr<Material>(material);
    return material;
}

void HandleCanvasTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleCanvasHierarchyChanged(Object* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

// Sends the message to the transform's object and every descendant's.
void Broadcast(Transform* transform, const MessageIdentifier& message)
{
    if (transform == nullptr)
        return;
    MessageData none;
    transform->BroadcastMessageToHierarchy(message, none);
}

// Stops after the first match, which is enough because AddNestedCanvas never lists a canvas twice.
// A value that is not in the list changes nothing.
template<class T>
void EraseFirst(dynamic_array<T*>& list, const T* value)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == value)
        {
            list.erase(list.begin() + i);
            return;
        }
    }
}
}  // namespace

// The search starts at the given transform itself, so a canvas's own transform yields that canvas.
// It does not ask whether the canvas is added to the manager; UpdateParentCanvas checks that and
// searches on from above.
Canvas* FindCanvasInParents(const Transform* transform)
{
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        if (GameObject* gameObject = t->GetGameObjectPtr())
        {
            if (Component* canvas = gameObject->GetComponentExactClass(CLASS_Canvas))
                return static_cast<Canvas*>(canvas);
        }
    }
    return nullptr;
}

// The m_Applied members hold the values that were last acted on, next to the stored ones.
// ApplyEditedValues finds changes by comparing the two, so both start out equal here.
Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_RenderMode(kRenderModeWorldPlane),
      m_PlaneDistance(kDefaultPlaneDistance),
      m_PixelPerfect(0),
      m_ReceivesEvents(1),
      m_OverrideSorting(0),
      m_OverridePixelPerfect(0),
      m_SortingBucketNormalizedSize(0.0f),
      m_SortingLayerID(0),
      m_SortingOrder(0),
      m_TargetDisplay(0),
      m_ParentCanvas(nullptr),
      m_OrderIndex(-1.0f),
      m_ScaleFactor(1.0f),
      m_ReferencePixelsPerUnit(100.0f),
      m_HierarchyBoundsDirty(true),
      m_AppliedPlaneDistance(kDefaultPlaneDistance),
      m_AppliedPixelPerfect(false),
      m_AppliedOverrideSorting(false),
      m_AppliedBucketSize(0.0f),
      m_SortingLayerValue(0),
      m_NestedCanvases(kMemRenderer),
      m_OwnedRenderers(kMemRenderer)
{
    // The list gets the address of the fence inside m_BatchState, so it can wait for the build job
    // that reads its records. The pointer lasts because both are members of the same canvas.
    m_RenderList.SetBatchFence(&m_BatchState.buildFence);
}

Canvas::~Canvas() = default;

// The order of the calls and the place of Align are the stored layout; moving one changes what
// existing data means. The flags are integers in the class but stored as bool, so they pass
// through locals that are copied back only on reading.
template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", kNotAnimatable);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    bool pixelPerfect = m_PixelPerfect != 0;
    bool receivesEvents = m_ReceivesEvents != 0;
    bool overrideSorting = m_OverrideSorting != 0;
    bool overridePixelPerfect = m_OverridePixelPerfect != 0;
    transfer.Transfer(pixelPerfect, "m_PixelPerfect");
    transfer.Transfer(receivesEvents, "m_ReceivesEvents");
    transfer.Transfer(overrideSorting, "m_OverrideSorting");
    transfer.Transfer(overridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingMetaFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kSortingMetaFlags);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kSortingMetaFlags);
    if (transfer.IsReading())
    {
        m_PixelPerfect = pixelPerfect ? 1 : 0;
        m_ReceivesEvents = receivesEvents ? 1 : 0;
        m_OverrideSorting = overrideSorting ? 1 : 0;
        m_OverridePixelPerfect = overridePixelPerfect ? 1 : 0;
        SanitizeReadValues();
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Canvas)

void Canvas::SanitizeReadValues()
{
    // A NaN distance would end up in the position computed by PlaceInFrontOfCamera. It would also
    // never equal the applied value, so each ApplyEditedValues would see a change.
    if (std::isnan(m_PlaneDistance))
        m_PlaneDistance = kDefaultPlaneDistance;
    // Written as a negated comparison so that NaN becomes 0 along with negative values; 2.5
    // becomes 1 and 0.3 stays.
    if (!(m_SortingBucketNormalizedSize > 0.0f))
        m_SortingBucketNormalizedSize = 0.0f;
    else if (m_SortingBucketNormalizedSize > 1.0f)
        m_SortingBucketNormalizedSize = 1.0f;
    if (m_RenderMode < kRenderModeScreenOverlay || m_RenderMode > kRenderModeWorldPlane)
    {
        LogFormat(kLogModeWarning, GetInstanceID(),
                  "Canvas render mode %d is not a render mode; the canvas is drawn in world space.",
                  static_cast<int>(m_RenderMode));
        m_RenderMode = kRenderModeWorldPlane;
    }
}

uint32_t Canvas::GetMessageInterest() const
{
    return kInterestTransformChanged;
}

// ---------------------------------------------------------------------------
// Life

void Canvas::WillUnregister()
{
    // The manager may be gone already, so it is tested at each use. The canvas leaves the root
    // list and its parent's list before anything else is torn down.
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager != nullptr)
    {
        manager->RemoveRootCanvas(*this);
        manager->ForgetCanvas(*this);
    }
    if (m_ParentCanvas != nullptr)
        EraseFirst(m_ParentCanvas->m_NestedCanvases, this);
    m_ParentCanvas = nullptr;
    // Whatever still names this canvas lets go of it: nested canvases become
    // roots, roots that override sorting below it lose their parent.
    for (Canvas* nested : m_NestedCanvases)
    {
        nested->m_ParentCanvas = nullptr;
        if (manager != nullptr && nested->IsAddedToManager())
            manager->AddRootCanvas(*nested);
    }
    m_NestedCanvases.clear_dealloc();
    if (manager != nullptr)
    {
        // Canvases that override sorting are roots to the manager and missing from
        // m_NestedCanvases, though they still point at this canvas as parent. They have to be
        // found through the root list, or the pointer would dangle.
        for (Canvas* root : manager->GetRootCanvases())
        {
            if (root->m_ParentCanvas == this)
                root->m_ParentCanvas = nullptr;
        }
    }
    m_RenderList.Destroy();
    DestroyCanvasBatchState(m_BatchState);
    // Intermediate renderers created by SubmitBatchGroup are registered with m_Listeners and are
    // told here to let go of the resources.
    m_Listeners.NotifyUsersAndClear(kRendererUserReleaseResources);
    // Ends because SetCanvas(nullptr) takes the renderer off this list. Working from the back
    // avoids an iterator that the removal would invalidate.
    while (!m_OwnedRenderers.empty())
        m_OwnedRenderers.back()->SetCanvas(nullptr);
    m_OwnedRenderers.clear_dealloc();
    Super::WillUnregister();
}

void Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetListFlags(kListFlagsBoth);
    // A canvas that is not in the manager is not fitted here.
    if ((mode & (0x1 | 0x4)) != 0 && IsAddedToManager())
    {
        FitToScreen(*this, true);
        Broadcast(TransformOf(*this), kOnRectTransformDimensionsChange);
    }
    if ((mode & (0x1 | 0x4 | 0x8)) != 0)
        RefreshSortingLayerValue();
    // In this mode the fields may have been written directly, past the setters, so the changes are
    // found by comparison.
    if ((mode & kAwakeFromLoadDrivenPropertyReapplied) != 0)
        ApplyEditedValues();
}

// Compares stored values with the applied ones and runs the follow-up work for those that differ.
// Setters store a value and call this. SetPlaneDistance(50) on a root with 100 applied re-sorts
// the roots and flags the list; a second call with 50 does nothing. A nested canvas just records
// the distance, since placement uses the root's.
void Canvas::ApplyEditedValues()
{
    if (m_PlaneDistance != m_AppliedPlaneDistance)
    {
        m_AppliedPlaneDistance = m_PlaneDistance;
        if (IsRootCanvas())
        {
            if (CanvasManager* manager = GetCanvasManagerPtr())
                manager->SortRootCanvases();
            SetListFlags(kListFlagsBoth);
        }
    }
    if ((m_PixelPerfect != 0) != m_AppliedPixelPerfect)
    {
        m_AppliedPixelPerfect = m_PixelPerfect != 0;
        Broadcast(TransformOf(*this), kOnRectTransformDimensionsChange);
    }
    if ((m_OverrideSorting != 0) != m_AppliedOverrideSorting)
        OnOverrideSortingChanged();
    // Compared twice: a new size of 3 differs from an applied 1, but once clamped it is equal and
    // no rebuild is needed.
    if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
    {
        if (!(m_SortingBucketNormalizedSize > 0.0f))
            m_SortingBucketNormalizedSize = 0.0f;
        else if (m_SortingBucketNormalizedSize > 1.0f)
            m_SortingBucketNormalizedSize = 1.0f;
        if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
        {
            m_AppliedBucketSize = m_SortingBucketNormalizedSize;
            SetListFlags(kListFlagsBoth);
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ScaleFactor < kMinimumStoredScale)
        m_ScaleFactor = kMinimumStoredScale;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr)
    {
        // Restores the rule that a parent lists exactly those child canvases that do not override
        // sorting; the others belong to the root list. The applied flag is set afterwards so that
        // ApplyEditedValues does not repeat the move.
        const bool listed = IsNestedIn(*m_ParentCanvas);
        if (listed && m_OverrideSorting != 0)
        {
            RemoveNestedCanvas(*m_ParentCanvas);
            if (manager != nullptr)
                manager->AddRootCanvas(*this);
        }
        else if (!listed && m_OverrideSorting == 0)
        {
            AddNestedCanvas(*m_ParentCanvas);
            if (manager != nullptr)
                manager->RemoveRootCanvas(*this);
        }
        m_AppliedOverrideSorting = m_OverrideSorting != 0;
    }
    if (manager != nullptr && GetEffectiveRenderMode() == kRenderModeScreenOverlay)
        manager->SortRootCanvases();
    // Fitting and the depth cell size read the RectTransform, so a canvas object without one is
    // given one.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->GetComponentExactClass(CLASS_RectTransform) == nullptr)
        AddComponent(*gameObject, CLASS_RectTransform);
    SetListFlags(kListFlagsBoth);
}

void Canvas::AddToManager()
{
    // Not in any list yet: the applied override follows the stored one.
    m_AppliedOverrideSorting = m_OverrideSorting != 0;
    // The canvas enters as a root first. The broadcast that follows reaches its own object too,
    // and OnCanvasHierarchyChanged then lets UpdateParentCanvas move it below a parent. Without a
    // parent, UpdateParentCanvas returns early and leaves the canvas wherever it is, so it must
    // already be in the root list.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddRootCanvas(*this);
    BroadcastHierarchyChanged();
    UpdateListMatrix();
    SetListFlags(kListFlagsBoth);
    // Only now can m_ParentCanvas be known: it is set during the broadcast above.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetListFlags(kListFlagsBoth);
}

void Canvas::RemoveFromManager()
{
    // The applied flag is tested, not the stored one, because it tells which list holds the canvas
    // at this moment. The parent pointer is cleared later, as it is needed here to reach that
    // list.
    if (m_ParentCanvas != nullptr && !m_AppliedOverrideSorting)
        RemoveNestedCanvas(*m_ParentCanvas);
    else if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveRootCanvas(*this);
    BroadcastHierarchyChanged();
    m_ParentCanvas = nullptr;
    m_RenderList.Destroy();
}

// ---------------------------------------------------------------------------
// Values through the hierarchy

Canvas* Canvas::GetRootCanvas()
{
    // Climbs through sorting overrides as well: such a canvas keeps its parent and shares the
    // mode, camera and scale of the topmost one.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

// The canvas whose order and layer count for this one: the nearest that overrides sorting, itself
// included, or else the root. With a root of order 1, an overriding child of order 5 and a plain
// canvas below that child, the lower two report 5.
Canvas* Canvas::GetSortingOwner()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_AppliedOverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

Camera* Canvas::GetCamera()
{
    return GetRootCanvas()->m_Camera.Dereference();
}

// Camera mode without a camera counts as overlay. FitToScreen relies on this: when the result is
// kRenderModeCameraPlane, the root's camera exists and can be used without a null test.
RenderMode Canvas::GetEffectiveRenderMode()
{
    Canvas* root = GetRootCanvas();
    const RenderMode mode = static_cast<RenderMode>(root->m_RenderMode);
    if (mode == kRenderModeCameraPlane && root->m_Camera.Dereference() == nullptr)
        return kRenderModeScreenOverlay;
    return mode;
}

// Climbs until a canvas has its override flag set or no parent remains, and takes that canvas's
// value.
bool Canvas::IsPixelPerfect()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && canvas->m_OverridePixelPerfect == 0)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect != 0;
}

float Canvas::GetScaleFactor()
{
    return GetRootCanvas()->m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit()
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

int32_t Canvas::GetTargetDisplay()
{
    return GetRootCanvas()->m_TargetDisplay;
}

int32_t Canvas::GetSortingOrder()
{
    return GetSortingOwner()->m_SortingOrder;
}

int32_t Canvas::GetSortingLayerID()
{
    return GetSortingOwner()->m_SortingLayerID;
}

int32_t Canvas::GetRenderOrder()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRootCanvasIndex(*this) : 0;
}

// ---------------------------------------------------------------------------
// Setters

void Canvas::SetRenderMode(RenderMode mode)
{
    if (mode < kRenderModeScreenOverlay || mode > kRenderModeWorldPlane)
    {
        LogFormat(kLogModeWarning, GetInstanceID(),
                  "Canvas render mode %d is not a render mode; the canvas is drawn in world space.",
                  static_cast<int>(mode));
        mode = kRenderModeWorldPlane;
    }
    // The mode belongs to the root, so a call on a nested canvas changes the whole tree. Camera,
    // scale factor and reference pixels work the same way.
    Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == mode)
        return;
    root->m_RenderMode = mode;
    // An overlay sorts in the layer named "Default" (the layer setter itself
    // is ignored in that mode).
    if (mode == kRenderModeScreenOverlay)
    {
        TagManager* tags = Tags();
        root->m_SortingLayerID = tags != nullptr ? static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromName("Default")) : 0;
        root->RefreshSortingLayerValue();
    }
    // The root's place among the roots follows its mode.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SortRootCanvases();
    FitToScreen(*root, true);
}

void Canvas::SetCamera(InstanceID camera)
{
    Canvas* root = GetRootCanvas();
    // Compares ids, so no camera has to be loaded to see that nothing changed.
    if (root->m_Camera.GetInstanceID() == camera)
        return;
    root->m_Camera = PPtr<Camera>::FromInstanceID(camera);
    if (root->m_RenderMode != kRenderModeCameraPlane)
        return;
    // Setting or clearing the camera can switch the effective mode between camera plane and
    // overlay, and with it the root's place in the order.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SortRootCanvases();
    FitToScreen(*root, true);
    root->BroadcastDimensionsChange();
}

void Canvas::SetScaleFactor(float scale)
{
    Canvas* root = GetRootCanvas();
    if (scale < kMinimumSetterScale)
        scale = kMinimumSetterScale;
    // NaN passes the clamp above because a comparison with it is false, so it is rejected here.
    // The equality test comes after the clamp: setting 0 twice stores 0.0001 once and then does
    // nothing.
    if (std::isnan(scale) || scale == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = scale;
    FitToScreen(*root, true);
    root->BroadcastDimensionsChange();
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    if (std::isnan(pixelsPerUnit))
        return;
    Canvas* root = GetRootCanvas();
    if (pixelsPerUnit < kMinimumSetterScale)
        pixelsPerUnit = kMinimumSetterScale;
    if (pixelsPerUnit == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = pixelsPerUnit;
    // No fitting is needed, as FitToScreen does not use this value; the objects below the root are
    // just told about it.
    root->BroadcastDimensionsChange();
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    // A canvas without a parent ignores the call: it is a root either way.
    if (m_ParentCanvas == nullptr || (m_OverrideSorting != 0) == overrideSorting)
        return;
    m_OverrideSorting = overrideSorting ? 1 : 0;
    OnOverrideSortingChanged();
}

void Canvas::SetSortingOrder(int32_t order)
{
    // A nested canvas that does not override sorting takes its order from its owner, so a value
    // set here would have no effect.
    if (m_ParentCanvas != nullptr && !m_AppliedOverrideSorting)
        return;
    // Kept in 16 bits, the width SubmitBatchGroup packs into the layering key: 40000 is stored as
    // -25536.
    m_SortingOrder = static_cast<int16_t>(order);
    if (GetEffectiveRenderMode() == kRenderModeScreenOverlay)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortRootCanvases();
    }
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetEffectiveRenderMode() == kRenderModeScreenOverlay)
        return;
    if (m_ParentCanvas != nullptr && !m_AppliedOverrideSorting)
        return;
    // Unknown ids fall back to layer 0 before the comparison, so an unknown id on a canvas already
    // in layer 0 changes nothing.
    if (!IsSortingLayerKnown(id))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerValue();
}

void Canvas::SetSortingLayerName(const char* name)
{
    TagManager* tags = Tags();
    const uint32_t id = tags != nullptr && name != nullptr ? tags->GetSortingLayerUniqueIDFromName(name) : 0u;
    SetSortingLayerID(static_cast<int32_t>(id));
}

void Canvas::SetPlaneDistance(float distance)
{
    m_PlaneDistance = distance;
    ApplyEditedValues();
}

void Canvas::SetPixelPerfect(bool pixelPerfect)
{
    m_PixelPerfect = pixelPerfect ? 1 : 0;
    ApplyEditedValues();
}

void Canvas::SetOverridePixelPerfect(bool overridePixelPerfect)
{
    m_OverridePixelPerfect = overridePixelPerfect ? 1 : 0;
}

void Canvas::SetSortingBucketNormalizedSize(float size)
{
    m_SortingBucketNormalizedSize = size;
    ApplyEditedValues();
}

void Canvas::SetTargetDisplay(int8_t display)
{
    m_TargetDisplay = display;
}

// Caches the layer's sort value for CompareNestedCanvases. It has to be called again whenever
// m_SortingLayerID changes; without a tag manager the value is 0.
void Canvas::RefreshSortingLayerValue()
{
    TagManager* tags = Tags();
    m_SortingLayerValue =
        tags != nullptr ? static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)))
                        : int16_t(0);
}

void Canvas::BroadcastDimensionsChange()
{
    Broadcast(TransformOf(*GetRootCanvas()), kOnRectTransformDimensionsChange);
}

void Canvas::BroadcastHierarchyChanged()
{
    Broadcast(TransformOf(*this), kOnCanvasHierarchyChanged);
}

// ---------------------------------------------------------------------------
// Hierarchy

bool Canvas::IsNestedIn(const Canvas& parent) const
{
    return std::find(parent.m_NestedCanvases.begin(), parent.m_NestedCanvases.end(), this) !=
           parent.m_NestedCanvases.end();
}

// A parent's bounds enclose those of its nested canvases, so a dirty canvas makes all of its
// ancestors dirty. GetHierarchyBounds depends on this, because it looks no deeper than a clean
// flag.
void Canvas::MarkBoundsDirtyUpward()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_HierarchyBoundsDirty = true;
}

// Finds the nearest canvas above that is added to the manager and moves this one to the matching
// list. If the next canvas up is not added, the search goes on from that canvas's parent, so the
// grandparent canvas is taken instead.
void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    Transform* transform = TransformOf(*this);
    // Starts one level up, as the canvas would otherwise find itself.
    Transform* search = transform != nullptr ? transform->GetParent() : nullptr;
    while (search != nullptr)
    {
        Canvas* candidate = FindCanvasInParents(search);
        if (candidate == nullptr)
            break;
        if (candidate->IsAddedToManager())
        {
            found = candidate;
            break;
        }
        Transform* candidateTransform = TransformOf(*candidate);
        search = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    if (found == m_ParentCanvas)
        return;
    // The old chain loses this canvas's bounds and the new one gains them, so both are marked.
    if (m_ParentCanvas != nullptr)
    {
        m_HierarchyBoundsDirty = true;
        m_ParentCanvas->MarkBoundsDirtyUpward();
    }
    if (found != nullptr)
        found->MarkBoundsDirtyUpward();

    CanvasManager* manager = GetCanvasManagerPtr();
    // Leaves the old list while m_ParentCanvas still names the old parent. An overriding canvas is
    // removed from the root list and added again, even though it stays a root.
    if (m_ParentCanvas != nullptr && !m_AppliedOverrideSorting)
        RemoveNestedCanvas(*m_ParentCanvas);
    else if (manager != nullptr)
        manager->RemoveRootCanvas(*this);
    if (found != nullptr && !m_AppliedOverrideSorting)
        AddNestedCanvas(*found);
    else if (manager != nullptr)
        manager->AddRootCanvas(*this);
    m_ParentCanvas = found;
    UpdateListMatrix();
    SetListFlags(kListFlagsBoth);
}

// Appends at the end; RecollectRenderers sorts the list later. The recollect flag is enough, since
// recollecting sets the rebuild flag itself.
void Canvas::AddNestedCanvas(Canvas& parent)
{
    if (IsNestedIn(parent))
        return;
    parent.m_NestedCanvases.push_back(this);
    parent.SetListFlags(kCanvasListRecollect);
}

void Canvas::RemoveNestedCanvas(Canvas& parent)
{
    if (!IsNestedIn(parent))
        return;
    EraseFirst(parent.m_NestedCanvases, this);
    parent.SetListFlags(kCanvasListRecollect);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ForgetCanvas(*this);
}

void Canvas::OnOverrideSortingChanged()
{
    // Set before the broadcast below, because the handlers run UpdateParentCanvas, which uses this
    // flag to choose between the two lists.
    m_AppliedOverrideSorting = m_OverrideSorting != 0;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_AppliedOverrideSorting)
    {
        RemoveNestedCanvas(*m_ParentCanvas);
        if (manager != nullptr)
            manager->AddRootCanvas(*this);
    }
    else
    {
        AddNestedCanvas(*m_ParentCanvas);
        if (manager != nullptr)
            manager->RemoveRootCanvas(*this);
    }
    BroadcastHierarchyChanged();
    UpdateListMatrix();
    SetListFlags(kListFlagsBoth);
}

// Reaches all listed canvases below this one, but leaves this canvas's own flag alone.
void Canvas::MarkNestedForRecollect()
{
    for (Canvas* nested : m_NestedCanvases)
    {
        nested->SetListFlags(kCanvasListRecollect);
        nested->MarkNestedForRecollect();
    }
}

void Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkAllRootCanvases();
    if (IsAddedToManager())
        UpdateParentCanvas();
}

void Canvas::OnTransformChanged(uint32_t mask)
{
    // Outside the manager nothing has to follow the transform; AddToManager refreshes the matrix
    // and flags when the canvas comes back.
    if (!IsAddedToManager())
        return;
    if ((mask & 0x40) != 0)
        UpdateParentCanvas();
    // Runs after the parent search, so it is the new parent that recollects when both bits are
    // set.
    if ((mask & 0x100) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetListFlags(kCanvasListRecollect);
    MarkRenderersCanvasMoved();
    UpdateListMatrix();
    SetListFlags(kListFlagsBoth);
}

namespace
{
// Marks the renderers below the canvas but stops at any other canvas, whose renderers belong to
// it. The canvas's own object is where the walk starts, hence the comparison with it.
void MarkMovedBelow(const Canvas& canvas, Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        Component* other = gameObject->GetComponentExactClass(CLASS_Canvas);
        if (other != nullptr && other != &canvas)
            return;
        if (Component* renderer = gameObject->GetComponentExactClass(CLASS_CanvasRenderer))
            static_cast<CanvasRenderer*>(renderer)->MarkCanvasMoved();
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        MarkMovedBelow(canvas, transform.GetChild(i));
}
}  // namespace

void Canvas::MarkRenderersCanvasMoved()
{
    if (Transform* transform = TransformOf(*this))
        MarkMovedBelow(*this, *transform);
}

// ---------------------------------------------------------------------------
// Fitting

void Canvas::GetTargetDisplaySize(float& outWidth, float& outHeight)
{
    const int32_t display = GetTargetDisplay();
    int32_t width = 0;
    int32_t height = 0;
    // Display 0 and displays whose size cannot be fetched use the screen's size; without a screen
    // manager the result is 0 x 0.
    if (display > 0 && GetDisplayRenderingSize(display, width, height))
    {
        outWidth = static_cast<float>(width);
        outHeight = static_cast<float>(height);
        return;
    }
    ScreenManager* screen = GetScreenManagerPtr();
    outWidth = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    outHeight = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

// Sizes a root canvas so that it covers its display or the camera's view, then visits the nested
// canvases. World space and nested canvases keep their own transform. With a 1920 x 1080 display
// and scale 2, the overlay rect becomes 960 x 540, is scaled by 2 and centred at (960, 540).
// Changes are gathered in one mask (1 position, 2 rotation, 8 scale) and announced once at the
// end.
void Canvas::FitToScreen(Canvas& canvas, bool place)
{
    RectTransform* rt = RectTransformOf(canvas);
    if (rt != nullptr && canvas.m_RenderMode != kRenderModeWorldPlane && canvas.m_ParentCanvas == nullptr)
    {
        uint32_t changed = 0;
        if (canvas.m_RenderMode == kRenderModeScreenOverlay)
        {
            const Vector3f position = rt->GetLocalPosition();
            if (position.z != 0.0f)
            {
                rt->SetLocalPosition(Vector3f(position.x, position.y, 0.0f));
                changed = 1;
            }
        }
        // With both anchors in one point the size delta is the rect's size, and with the pivot in
        // the middle the anchored position is the centre. The size and position set below depend
        // on both.
        rt->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rt->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rt->SetPivot(Vector2f(0.5f, 0.5f));

        const float scale = canvas.m_ScaleFactor;
        const bool cameraPlane = canvas.GetEffectiveRenderMode() == kRenderModeCameraPlane;
        float width = 0.0f;
        float height = 0.0f;
        float k = scale;
        if (cameraPlane)
        {
            Camera* camera = canvas.GetCamera();
            const Rectf pixels = camera->GetPixelRect();
            width = pixels.width;
            height = pixels.height;
            double unitsPerPixel = 1.0;
            // A height of 0 or NaN would spoil the division, so one unit per pixel remains. For a
            // field of view of 60, distance 100 and 1080 pixels, the view is 200 x tan(30°) =
            // 115.47 units high, about 0.107 per pixel.
            if (height != 0.0f && !std::isnan(height))
            {
                double frustumHeight;
                if (camera->GetOrthographic())
                    frustumHeight = 2.0 * static_cast<double>(camera->GetOrthographicSize());
                else
                    frustumHeight = 2.0 * static_cast<double>(canvas.m_PlaneDistance) *
                                    PortableTan(static_cast<double>(camera->GetFieldOfView()) * 0.5 / 360.0 * 2.0 * kPi);
                unitsPerPixel = frustumHeight / static_cast<double>(height);
            }
            k = static_cast<float>(unitsPerPixel * static_cast<double>(scale));
        }
        else
        {
            canvas.GetTargetDisplaySize(width, height);
        }
        const Vector2f size(width / scale, height / scale);
        if (size != rt->GetSizeDelta())
            rt->SetSizeDelta(size);
        const Vector3f localScale(k, k, cameraPlane ? k : 1.0f);
        if (rt->GetLocalScale() != localScale)
        {
            rt->SetLocalScale(localScale);
            changed |= 8;
        }
        if (cameraPlane)
        {
            // With place off, a camera canvas gets its size and scale but stays where it is.
            if (place)
                PlaceInFrontOfCamera(canvas, changed);
        }
        else
        {
            rt->SetAnchoredPosition(Vector2f(width * 0.5f, height * 0.5f));
            if (rt->GetRotation() != Quaternionf::identity())
            {
                rt->SetRotation(Quaternionf::identity());
                changed |= 2;
            }
        }
        if (changed != 0)
            rt->NotifyTransformChanged(changed);
    }
    // By index: a fit may send messages whose handlers change the list.
    for (size_t i = 0; i < canvas.m_NestedCanvases.size(); ++i)
        FitToScreen(*canvas.m_NestedCanvases[i], true);
}

// Puts the root at m_PlaneDistance along the camera's forward axis, facing as the camera does: an
// unturned camera at (0, 1, -10) and distance 100 give (0, 1, 90). It only adds bits to the mask;
// the caller has to send the notification.
void Canvas::PlaceInFrontOfCamera(Canvas& canvas, uint32_t& changed)
{
    if (!canvas.IsRootCanvas() || canvas.GetEffectiveRenderMode() != kRenderModeCameraPlane)
        return;
    Camera* camera = canvas.GetCamera();
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    Transform* transform = TransformOf(canvas);
    // If the camera sits below the canvas, moving the canvas would carry the camera along and the
    // position would never settle.
    if (cameraTransform == nullptr || transform == nullptr || cameraTransform->IsChildOf(*transform))
        return;
    const Quaternionf rotation = cameraTransform->GetRotation();
    const Vector3f position =
        cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f)) * canvas.m_PlaneDistance;
    if (transform->GetPosition() != position)
    {
        transform->SetPosition(position);
        changed |= 1;
    }
    if (transform->GetRotation() != rotation)
    {
        transform->SetRotation(rotation);
        changed |= 2;
    }
}

// Updates position and rotation without the sizing that FitToScreen does, and notifies only when
// something moved.
void Canvas::FollowCamera()
{
    uint32_t changed = 0;
    PlaceInFrontOfCamera(*this, changed);
    if (changed != 0)
    {
        if (Transform* transform = TransformOf(*this))
            transform->NotifyTransformChanged(changed);
    }
}

// ---------------------------------------------------------------------------
// Collection

void Canvas::RecollectRenderers()
{
    // The list is rebuilt from nothing, and only when flagged, so a change that misses the flag
    // stays invisible here.
    if (!m_RenderList.HasFlags(kCanvasListRecollect))
        return;
    m_RenderList.Reset();
    // -1 means that no renderer of that canvas has been met yet. CollectRenderers tests it so that
    // a nested canvas gets one placeholder, however many renderers it has.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_OrderIndex = -1.0f;
    float counter = 0.0f;
    if (Transform* transform = TransformOf(*this))
        CollectRenderers(*transform, counter);
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CompareNestedCanvases);
    int32_t depth = 0;
    // Depths run through the whole tree under the sorting owner, so a change in one nested canvas
    // renumbers the canvases around it too.
    AssignAbsoluteDepths(*GetSortingOwner(), depth);
    m_RenderList.ClearFlags(kCanvasListRecollect);
    // New records make the old batches stale; UpdateBatches tests this flag right after the
    // recollection.
    m_RenderList.SetFlags(kCanvasListRebuildBatches);
}

// Walks the tree depth first: an object's record comes before those of its children, and a pop
// record, if it has one, after them, so the pair encloses the subtree.
void Canvas::CollectRenderers(Transform& transform, float& counter)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    CanvasRenderer* renderer =
        gameObject != nullptr ? static_cast<CanvasRenderer*>(gameObject->GetComponentExactClass(CLASS_CanvasRenderer))
                              : nullptr;
    if (renderer != nullptr)
    {
        Canvas* owner = FindCanvasInParents(&transform);
        if (owner != this)
        {
            // The subtree belongs to the nested canvas that holds it: it is
            // drawn in the place of that canvas's first renderer. Renderers of
            // a canvas this one does not list (a disabled one, one that
            // sorts as a root) leave no placeholder here.
            Canvas* nested = owner;
            // The owner may lie several canvases deep, so this climbs to the one directly below
            // this canvas, which is the one listed here.
            while (nested != nullptr && nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this)
                nested = nested->m_ParentCanvas;
            if (nested != nullptr && nested->m_ParentCanvas == this && nested->IsNestedIn(*this) &&
                nested->m_OrderIndex == -1.0f)
            {
                AppendNestedPlaceholder(*nested);
                nested->m_OrderIndex = counter;
                counter += 1.0f;
            }
            return;
        }
        renderer->AttachToRenderList(this, false);
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(transform.GetChild(i), counter);
    // Has to follow the loop over the children, or the pop would take effect before they are
    // drawn.
    if (renderer != nullptr && renderer->GetHasPopInstruction())
        renderer->AttachToRenderList(this, true);
}

void Canvas::AppendNestedPlaceholder(Canvas& nested)
{
    CanvasRenderRecord& record = m_RenderList.AppendRecord();
    // The count already includes the new record, so its own index is one less.
    record.order = static_cast<int32_t>(m_RenderList.GetRecordCount()) - 1;
    record.nestedCanvas = 1;
    // Takes the nested canvas's local space to world space and on into the space of this list.
    if (Transform* transform = TransformOf(nested))
        MultiplyAffineMatrices(m_RenderList.GetMatrix(), transform->GetLocalToWorldMatrix(), record.toCanvas);
    if (RectTransform* rt = RectTransformOf(nested))
    {
        // The rect becomes a flat box at z 0: x -50, y -20, width 100 and height 40 give (-50,
        // -20) to (50, 20).
        const Rectf& rect = rt->GetRect();
        record.localBox = MinMaxAABB(Vector3f(rect.x, rect.y, 0.0f), Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f));
    }
    record.UpdateCanvasBox();
}

// Orders by layer value (not for overlays), then sorting order, then position in the hierarchy.
// Listed canvases do not override sorting and so share one owner, which makes their orders equal
// and leaves the position to decide.
bool Canvas::CompareNestedCanvases(Canvas* a, Canvas* b)
{
    if (a->GetEffectiveRenderMode() != kRenderModeScreenOverlay && a->m_SortingLayerValue != b->m_SortingLayerValue)
        return a->m_SortingLayerValue < b->m_SortingLayerValue;
    const int32_t orderA = a->GetSortingOwner()->m_SortingOrder;
    const int32_t orderB = b->GetSortingOwner()->m_SortingOrder;
    if (orderA != orderB)
        return orderA < orderB;
    // Canvases without a placeholder go last. Returning false when the first is -1, even if both
    // are, keeps the comparison a strict ordering, as std::stable_sort requires.
    if (a->m_OrderIndex == -1.0f)
        return false;
    return a->m_OrderIndex < b->m_OrderIndex || b->m_OrderIndex == -1.0f;
}

// Numbers renderers in drawing order across nested canvases. A gap between position and a slot's
// record index marks placeholders, which are filled by the next nested canvases. With slots at
// records 0 and 2 and a nested canvas of two renderers at record 1, the first slot gets 0, the
// nested ones 1 and 2, and the second slot 3. This needs m_NestedCanvases to be sorted already.
void Canvas::AssignAbsoluteDepths(Canvas& canvas, int32_t& counter)
{
    CanvasRenderList& list = canvas.m_RenderList;
    const dynamic_array<Canvas*>& nested = canvas.m_NestedCanvases;
    int32_t position = 0;
    size_t next = 0;
    for (size_t i = 0; i < list.GetSlotCount(); ++i)
    {
        CanvasRenderSlot* slot = list.GetSlot(i);
        if (slot == nullptr)
        {
            // An empty slot uses up a record position but no depth number.
            ++position;
            continue;
        }
        while (position < slot->recordIndex && next < nested.size())
        {
            AssignAbsoluteDepths(*nested[next], counter);
            ++next;
            ++position;
        }
        slot->absoluteDepth = counter++;
        ++position;
    }
    // Nested canvases that no slot came after, or that have no placeholder, are numbered at the
    // end.
    while (next < nested.size())
        AssignAbsoluteDepths(*nested[next++], counter);
}

// ---------------------------------------------------------------------------
// Renderers that name this canvas

void Canvas::AddOwnedRenderer(CanvasRenderer& renderer)
{
    // The renderer remembers its place in the list, so RemoveOwnedRenderer needs no search.
    renderer.m_OwnedIndex = static_cast<uint32_t>(m_OwnedRenderers.size());
    m_OwnedRenderers.push_back(&renderer);
}

void Canvas::RemoveOwnedRenderer(CanvasRenderer& renderer)
{
    const size_t index = renderer.m_OwnedIndex;
    // A stale or foreign index is caught here, so removing a renderer that is not listed does
    // nothing.
    if (index >= m_OwnedRenderers.size() || m_OwnedRenderers[index] != &renderer)
        return;
    // The last renderer fills the gap and learns its new index, so the list does not keep its
    // order. If the removed one is itself the last, it is written onto itself and then dropped.
    CanvasRenderer* last = m_OwnedRenderers.back();
    m_OwnedRenderers[index] = last;
    last->m_OwnedIndex = static_cast<uint32_t>(index);
    m_OwnedRenderers.pop_back();
}

// ---------------------------------------------------------------------------
// Alpha and matrices

float Canvas::GetCanvasAlpha()
{
    const Transform* transform = TransformOf(*this);
    // Covers the groups between this canvas and its parent canvas, and passes the parent's own
    // alpha on, up to the root, which starts from 1.
    if (m_ParentCanvas != nullptr)
        return ComputeGroupAlpha(transform, TransformOf(*m_ParentCanvas), m_ParentCanvas->GetCanvasAlpha());
    return ComputeGroupAlpha(transform, nullptr, 1.0f);
}

Matrix4x4f Canvas::GetRootWorldToLocal()
{
    Transform* transform = TransformOf(*GetRootCanvas());
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetRootLocalToWorld()
{
    Transform* transform = TransformOf(*GetRootCanvas());
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetOverlayProjection()
{
    float width = 0.0f;
    float height = 0.0f;
    GetTargetDisplaySize(width, height);
    Matrix4x4f projection;
    // Maps the display's pixels, with the origin in a corner, and takes in the root's matrix, so
    // DrawOverlay can leave view and model at identity. On a fitted 1920 x 1080 overlay the root's
    // local origin lands on pixel (960, 540), the middle.
    projection.SetOrtho(0.0f, width, 0.0f, height, -1000.0f, 1000.0f);
    projection *= GetRootLocalToWorld();
    return projection;
}

// ---------------------------------------------------------------------------
// Batches and drawing

bool IsEmptyCanvasBounds(const MinMaxAABB& box)
{
    // Infinite corners of this kind are what a box holds before any point is added. They also
    // vanish in the min and max of GetHierarchyBounds, so an empty nested canvas does not widen
    // its parent.
    const float infinity = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == infinity && box.m_Min.y == infinity && box.m_Min.z == infinity) ||
           (box.m_Max.x == -infinity && box.m_Max.y == -infinity && box.m_Max.z == -infinity);
}

float Canvas::GetEffectiveBucketSize()
{
    // The root's value counts for the whole tree, and a stored 0 stands for the default of 0.1.
    float bucket = GetRootCanvas()->m_SortingBucketNormalizedSize;
    if (bucket == 0.0f)
        bucket = kDefaultBucketSize;
    // Within 0.01 and 1 (NaN as the smallest): one entry then covers at most
    // about 100 x 100 cells of the depth grid.
    if (!(bucket >= kMinimumBucketSize))
        bucket = kMinimumBucketSize;
    return bucket > 1.0f ? 1.0f : bucket;
}

int32_t Canvas::GetMinDepthCellSize()
{
    RectTransform* rt = RectTransformOf(*this);
    if (rt == nullptr)
        return kCellSizeWithoutRect;
    const Rectf& rect = rt->GetRect();
    // The longer side times the bucket size: 800 x 600 with 0.1 gives 80. Results below 1 and NaN
    // become 1, and large ones are capped before the cast, which would be undefined beyond the int
    // range.
    const double side = std::trunc(static_cast<double>(std::max(rect.width, rect.height)) * GetEffectiveBucketSize());
    if (!(side >= 1.0))
        return 1;
    return side >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(side);
}

void Canvas::UpdateBatches(bool refit)
{
    // Must come first: the running job reads the records that recollecting and syncing are about
    // to change.
    m_RenderList.WaitForBatchJob();
    if (refit)
        FitToScreen(*this, true);
    const float alpha = GetCanvasAlpha();
    // Recollecting precedes the sync and the flag test, because it replaces the records and may
    // request the rebuild that follows.
    RecollectRenderers();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SyncDirtyRenderers(*this);
    if (m_RenderList.HasFlags(kCanvasListRebuildBatches))
    {
        CanvasBatchParameters parameters;
        parameters.notWorldSpace = GetEffectiveRenderMode() != kRenderModeWorldPlane;
        parameters.bucketSize = GetEffectiveBucketSize();
        parameters.smallestCell = GetMinDepthCellSize();
        // A canvas that is fully transparent is built from zero records and so ends up without
        // batches of its own.
        const uint32_t records = alpha > 0.0f ? static_cast<uint32_t>(m_RenderList.GetRecordCount()) : 0u;
        ScheduleCanvasBatchJobs(m_BatchState, records, m_RenderList.GetRecords(), m_RenderList.GetVertexTotal(),
                                m_RenderList.GetIndexTotal(), parameters, alpha);
        // From here on the job reads the record array, which must stay as it is until the next
        // WaitForBatchJob.
        m_RenderList.ClearFlags(kCanvasListRebuildBatches);
        MarkBoundsDirtyUpward();
    }
    // By index: the nested list does not change during the update.
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateBatches(refit);
}

void Canvas::WaitForBatches()
{
    m_RenderList.WaitForBatchJob();
    WaitForCanvasBatches(m_BatchState);
}

MinMaxAABB Canvas::GetHierarchyBounds()
{
    if (m_HierarchyBoundsDirty)
    {
        // The bounds are a result of the batch job, so they can only be read once it is done. The
        // union is cached until MarkBoundsDirtyUpward clears the way for a new one.
        WaitForBatches();
        MinMaxAABB bounds = m_BatchState.bounds;
        for (Canvas* nested : m_NestedCanvases)
        {
            const MinMaxAABB inner = nested->GetHierarchyBounds();
            bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, inner.m_Min.x), std::min(bounds.m_Min.y, inner.m_Min.y),
                                    std::min(bounds.m_Min.z, inner.m_Min.z));
            bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, inner.m_Max.x), std::max(bounds.m_Max.y, inner.m_Max.y),
                                    std::max(bounds.m_Max.z, inner.m_Max.z));
        }
        m_HierarchyBounds = bounds;
        m_HierarchyBoundsDirty = false;
    }
    return m_HierarchyBounds;
}

void Canvas::ReleaseBatches()
{
    DestroyCanvasBatchState(m_BatchState);
    // Without both flags the next UpdateBatches would see nothing to do and the canvas would stay
    // without batches.
    SetListFlags(kListFlagsBoth);
}

void Canvas::DrawBatchGroupDirect(const CanvasBatchGroup& group)
{
    Material* material = PPtr<Material>::FromInstanceID(group.materialId).Dereference();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (material == nullptr || context == nullptr || !HasGfxDevice() || m_BatchState.vertexBuffer == nullptr ||
        m_BatchState.indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    GfxVertexStream stream{};
    stream.buffer = static_cast<VertexBuffer*>(m_BatchState.vertexBuffer->GetBuffer());
    stream.stride = m_BatchState.vertexStride;
    IndexBuffer* indices = static_cast<IndexBuffer*>(m_BatchState.indexBuffer->GetBuffer());
    const int passes = material->GetActivePassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no bindings is skipped and the remaining passes are still drawn.
        const ShaderChannelBindings* bindings = material->ActivatePass(pass, *context);
        if (bindings == nullptr)
            continue;
        // Bounded twice: by the group's own range and by the number of batches in use.
        for (uint32_t b = group.firstBatch; b < group.firstBatch + group.batchCount && b < m_BatchState.usedBatchCount;
             ++b)
        {
            const CanvasBatch& batch = m_BatchState.batches[b];
            // The constants belong to one batch and have to reach the device after the pass is
            // activated and before the draw.
            if (batch.sheet != nullptr)
                device.UploadProgramConstants(*batch.sheet);
            device.DrawFromBuffers(indices, &stream, 1, &batch.range, 1, m_BatchState.vertexDeclaration, *bindings);
        }
    }
}

// The groups in order, a nested canvas's group standing for the next nested
// canvas; without groups, every nested canvas.
template<class NestedStep, class GroupStep>
void Canvas::WalkBatchGroups(NestedStep&& nestedStep, GroupStep&& groupStep)
{
    if (m_BatchState.groups.empty())
    {
        for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
            nestedStep(*m_NestedCanvases[i]);
        return;
    }
    // Counts the nested canvases already visited. Groups that stand for one carry no pointer to
    // it, so the match rests on m_NestedCanvases being in the same order as the placeholders;
    // surplus groups are passed over.
    size_t nested = 0;
    for (size_t g = 0; g < m_BatchState.groups.size(); ++g)
    {
        const CanvasBatchGroup group = m_BatchState.groups[g];
        if (group.isNestedCanvas == 0)
            groupStep(group);
        else if (nested < m_NestedCanvases.size())
            nestedStep(*m_NestedCanvases[nested++]);
    }
}

void Canvas::DrawOverlay()
{
    WaitForBatches();
    WalkBatchGroups([](Canvas& nested) { nested.DrawOverlay(); },
                    [this](const CanvasBatchGroup& group) {
                        if (!HasGfxDevice())
                            return;
                        GfxDevice& device = GetGfxDevice();
                        // Set again for each group, so that nothing drawn by a nested canvas
                        // between two groups can leave other matrices behind.
                        device.SetCameraProjection(GetOverlayProjection());
                        device.SetCameraViewMatrix(Matrix4x4f::identity);
                        device.SetModelMatrix(Matrix4x4f::identity);
                        DrawBatchGroupDirect(group);
                    });
}

void Canvas::SubmitToCamera(Camera* camera, uint16_t& sequence, bool onDemand)
{
    WaitForBatches();
    // A disabled or inactive camera gets nothing unless the draw was asked for on demand. Without
    // a camera the groups are submitted with no camera id.
    if (camera != nullptr && !onDemand && !(camera->GetEnabled() && camera->IsActive()))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    const Matrix4x4f matrix = GetRootLocalToWorld();
    WalkBatchGroups([&](Canvas& nested) { nested.SubmitToCamera(camera, sequence, onDemand); },
                    [&](const CanvasBatchGroup& group) {
                        // The counter is shared by reference with the nested canvases, so numbers
                        // follow drawing order across them: a group here takes 1, the nested
                        // canvas's group 2 and the next one here 3.
                        ++sequence;
                        SubmitBatchGroup(group, matrix, layer, camera, sequence);
                    });
}

void Canvas::SubmitBatchGroup(const CanvasBatchGroup& group, const Matrix4x4f& matrix, uint32_t layer, Camera* camera,
                              uint16_t sequence)
{
    Canvas* owner = GetSortingOwner();
    // The bounds of the sorting owner's whole tree, not of this group: all groups below one owner
    // share a box, so distance does not set them apart and the sequence can decide.
    const MinMaxAABB bounds = owner->GetHierarchyBounds();
    if (IsEmptyCanvasBounds(bounds))
        return;
    // Centre and half size: corners (0, 0, 0) and (10, 4, 0) give (5, 2, 0) for both.
    const AABB box((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        m_Listeners, m_BatchState.vertexBuffer, m_BatchState.vertexDeclaration,
        static_cast<int32_t>(m_BatchState.vertexStride), m_BatchState.indexBuffer, matrix, sequence, box,
        group.materialId, layer, 0, false, camera != nullptr ? camera->GetInstanceID() : kInstanceIDNone);
    if (renderer == nullptr)
        return;
    TagManager* tags = Tags();
    const int32_t layerValue =
        tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(owner->m_SortingLayerID)) : 0;
    // Layer in the upper half, order in the lower, each shifted so that signed values compare
    // correctly as unsigned. Layer 0 with order 0 gives 0x80008000; layer -1 with order 5 gives
    // 0x7FFF8005, which is smaller, so the layer outweighs the order.
    const uint32_t key = ((static_cast<uint32_t>(static_cast<int16_t>(layerValue)) << 16) ^ 0x80000000u) |
                         (static_cast<uint32_t>(static_cast<int32_t>(owner->m_SortingOrder) + 32768) & 0xFFFFu);
    renderer->GetRendererData().layeringKey = key;
    for (uint32_t b = group.firstBatch; b < group.firstBatch + group.batchCount && b < m_BatchState.usedBatchCount; ++b)
        renderer->AddSubBatch(m_BatchState.batches[b].range, m_BatchState.batches[b].sheet);
}

// ---------------------------------------------------------------------------
// Class

Material* Canvas::GetDefaultCanvasMaterial()
{
    // Falls back to the error shader, and is null if that is missing as well.
    return SharedCanvasMaterial(s_DefaultMaterial, "UI/Default", "Default UI Material");
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return SharedCanvasMaterial(s_ETC1Material, "UI/DefaultETC1", "ETC1 Supported UI Material");
}

void Canvas::RegisterClass()
{
    RegisterObjectClass<Canvas>(true);
}

void Canvas::InitializeClass()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    // Handlers can only be added while the message handler is collecting registrations. Without
    // these two, a canvas would not hear of moved transforms or changed parents.
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_Canvas, kOnTransformChanged, &HandleCanvasTransformChanged, kMessageParameterInt);
    handler->AddMessageHandler(CLASS_Canvas, kOnCanvasHierarchyChanged, &HandleCanvasHierarchyChanged,
                               kMessageParameterNone);
}
}  // namespace UI
