/*
 * Answers which UI graphics and which 2D colliders lie under a pointer position. A raycast enters
 * through the class's function table: the raycaster settles its canvas or camera, turns away
 * pointers it cannot serve, and appends one RaycastResult per accepted hit to the caller's list,
 * which is not cleared here. Graphics come from the list CanvasGraphicDirectory keeps for the
 * canvas, filtered and sorted by CollectGraphicHits through one static scratch list; colliders
 * come from the 2D physics query. The last part describes the classes, their tables and their
 * serialized fields to the managed runtime.
 */
#include "UI/EventSystem/Raycasters.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/CanvasGraphic.h"

namespace QuarnEngine::UI
{
namespace
{
// False for null and also for an object whose engine side is destroyed. A managed pointer can
// outlive the engine object, so a plain null test would let a destroyed canvas or camera through.
bool RaycasterLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

GraphicRaycaster::Statics& GraphicRaycasterStatics()
{
    return mr::StaticsOf<GraphicRaycaster, GraphicRaycaster::Statics>();
}

// Runs as the static constructor of GraphicRaycaster. CollectGraphicHits uses the scratch list
// without a null test, so it has to exist before the first raycast.
void InitGraphicRaycasterStatics()
{
    auto& statics = *static_cast<GraphicRaycaster::Statics*>(mr::ClassOf<GraphicRaycaster>()->staticData);
    statics.sortedGraphicsScratch = mr::New<GraphicHitList>();
}

// The transform's z axis in world space: an unrotated transform gives (0, 0, 1), one turned 180
// degrees about y gives (0, 0, -1).
Vector3 ForwardOf(Transform* transform)
{
    return Quaternion::RotateVector(transform->get_rotation(), Vector3(0.0f, 0.0f, 1.0f));
}

// Starting from a copy of the base table keeps the enable and disable hooks that maintain the
// registry; only the four entries that depend on the canvas are replaced.
const RaycasterBaseVTable kGraphicRaycasterTable = [] {
    RaycasterBaseVTable table = kRaycasterBaseTable;
    table.Raycast = &GraphicRaycaster::RaycastEntry;
    table.get_raycastCamera = &GraphicRaycaster::CameraEntry;
    table.get_sortOrderPriority = &GraphicRaycaster::SortOrderEntry;
    table.get_renderOrderPriority = &GraphicRaycaster::RenderOrderEntry;
    return table;
}();

const RaycasterBaseVTable kPhysicsRaycasterTable = [] {
    RaycasterBaseVTable table = kRaycasterBaseTable;
    table.get_raycastCamera = &PhysicsRaycaster::CameraEntry;
    return table;
}();

// Copies the physics table rather than the base's, so the camera lookup comes along. Tables in one
// file are initialised in the order they are written, so this one must stay below
// kPhysicsRaycasterTable.
const RaycasterBaseVTable kPhysics2DRaycasterTable = [] {
    RaycasterBaseVTable table = kPhysicsRaycasterTable;
    table.Raycast = &Physics2DRaycaster::RaycastEntry;
    return table;
}();
}  // namespace

// --- GraphicRaycaster ---

void GraphicRaycaster::Construct(ManagedObject* self)
{
    GraphicRaycaster* raycaster = static_cast<GraphicRaycaster*>(self);
    raycaster->ignoreReversedGraphics = ::Bool::From(true);
    raycaster->blockingObjects = BlockingObjectsMode::None;
    // -1 has all 32 bits set, so the blocking query starts out with every layer.
    raycaster->blockingLayerMask = -1;
    // Owned by this raycaster and refilled by each raycast, unlike the static scratch list.
    raycaster->hitGraphics = mr::New<GraphicHitList>();
}

Canvas* GraphicRaycaster::GetCanvas()
{
    // A destroyed canvas is looked up again. As long as the object has no canvas, each call
    // repeats the component search.
    if (!RaycasterLive(cachedCanvas))
        cachedCanvas = GetComponent<Canvas>();
    return cachedCanvas;
}

Camera* GraphicRaycaster::CameraEntry(RaycasterBase* self)
{
    Canvas* canvas = static_cast<GraphicRaycaster*>(self)->GetCanvas();
    if (!RaycasterLive(canvas))
        return nullptr;
    const RenderMode mode = canvas->get_renderMode();
    Camera* camera = canvas->get_worldCamera();
    // An overlay canvas gets no camera even if one is assigned to it. What passes this test has a
    // live camera or is in a mode that may fall back to the main camera below.
    if (mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && !RaycasterLive(camera)))
        return nullptr;
    return RaycasterLive(camera) ? camera : Camera::get_main();
}

// Reads the canvas afresh on each call, so a change of render mode or sorting order counts at
// once. An overlay canvas of order 0 answers 0, a world canvas of order 5 answers INT32_MIN.
int32_t GraphicRaycaster::SortOrderEntry(RaycasterBase* self)
{
    Canvas* canvas = static_cast<GraphicRaycaster*>(self)->GetCanvas();
    if (RaycasterLive(canvas) && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_sortingOrder();
    return INT32_MIN;
}

int32_t GraphicRaycaster::RenderOrderEntry(RaycasterBase* self)
{
    Canvas* canvas = static_cast<GraphicRaycaster*>(self)->GetCanvas();
    if (RaycasterLive(canvas) && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_renderOrder();
    return INT32_MIN;
}

// The tests run from cheap to costly: depth and flag, then the rectangle, then TestRaycast, whose
// base version walks up the hierarchy. The point is in screen pixels, and eventCamera is null for
// a canvas that works without a camera.
void GraphicRaycaster::CollectGraphicHits(Canvas* canvas, Camera* eventCamera, Vector2 point, GraphicHitList* output)
{
    GraphicHitList* sorted = GraphicRaycasterStatics().sortedGraphicsScratch;
    CanvasGraphicList* graphics = CanvasGraphicDirectory::GetGraphics(canvas);
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        CanvasGraphic* graphic = graphics->At(i);
        if (graphic->GetDepth() == -1 || !graphic->GetAcceptsRaycasts().IsTrue())
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->GetRectTransform(), point, eventCamera).IsTrue())
            continue;
        if (!graphic->TestRaycast(point, eventCamera).IsTrue())
            continue;
        sorted->Add(graphic);
    }
    // Taken after the last Add, since adding can move the elements to a larger array. For an empty
    // list the pointer stays null and the sort gets an empty range.
    CanvasGraphic** data = sorted->size > 0 ? sorted->items->Data() : nullptr;
    // Greater depth first. The sort is stable, so equal depths keep the directory's order: depths
    // 3, 7, 3 come out as 7, the first 3, the second 3.
    std::stable_sort(data, data + sorted->size,
                     [](CanvasGraphic* a, CanvasGraphic* b) { return a->GetDepth() > b->GetDepth(); });
    for (int32_t i = 0; i < sorted->size; ++i)
        output->Add(data[i]);
    // The list is shared and the loop above only appends, so it must be left empty or the next
    // call would return these graphics again.
    sorted->Clear();
}

// Works in stages: live canvas, matching display, position inside the viewport, blocking distance,
// then the graphics one by one. An early return leaves the results as they were.
void GraphicRaycaster::RaycastEntry(RaycasterBase* self, PointerEventRecord* record, RaycastResultList* results)
{
    GraphicRaycaster* raycaster = static_cast<GraphicRaycaster*>(self);
    Canvas* canvas = raycaster->GetCanvas();
    if (!RaycasterLive(canvas))
        return;

    // The display under the pointer must be the canvas's.
    Vector3 eventPosition = Display::RelativeMouseAt(Vector3(record->position.x, record->position.y, 0.0f));
    // RelativeMouseAt delivers the display's index in z, next to the position on that display in x
    // and y.
    const int32_t display = static_cast<int32_t>(eventPosition.z);
    const int32_t targetDisplay = canvas->get_targetDisplay();
    if (display != targetDisplay)
        return;
    if (display == 0)
        eventPosition = Vector3(record->position.x, record->position.y, 0.0f);

    Camera* camera = raycaster->GetRaycastCamera();
    Vector2 viewport;
    if (RaycasterLive(camera))
    {
        const Vector3 v = camera->ScreenToViewportPoint(eventPosition);
        viewport = Vector2(v.x, v.y);
    }
    else
    {
        // Without a camera the position is divided by the screen's size, or by the system size of
        // the canvas's display if that is a further one with an entry in the array. On a 1920 by
        // 1080 screen (960, 270) becomes (0.5, 0.25), while (2000, 270) gives x of about 1.04 and
        // is rejected below.
        float width = static_cast<float>(Screen::get_width());
        float height = static_cast<float>(Screen::get_height());
        ManagedArrayOf<Display*>* displays = Display::get_displays();
        if (targetDisplay > 0 && displays != nullptr && targetDisplay < displays->length)
        {
            Display* target = displays->Get(targetDisplay);
            width = static_cast<float>(target->get_systemWidth());
            height = static_cast<float>(target->get_systemHeight());
        }
        viewport = Vector2(eventPosition.x / width, eventPosition.y / height);
    }
    if (viewport.x < 0.0f || viewport.x > 1.0f || viewport.y < 0.0f || viewport.y > 1.0f)
        return;

    // Without a live camera the ray is all zeros. The distance formula further down runs only with
    // a live camera, so it does not divide by this zero direction.
    const Ray ray = RaycasterLive(camera) ? camera->ScreenPointToRay(eventPosition) : Ray(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    const RenderMode mode = canvas->get_renderMode();
    // Stands for no blocker: an ordinary graphic distance is smaller and passes the comparison
    // below.
    float blockingDistance = FLT_MAX;
    const BlockingObjectsMode blocking = raycaster->blockingObjects;
    if (mode != RenderMode::ScreenSpaceOverlay && blocking != BlockingObjectsMode::None)
    {
        float range = 100.0f;
        if (RaycasterLive(camera))
            range = camera->get_farClipPlane() - camera->get_nearClipPlane();
        // The 3D part (Physics3D, All) waits for the 3D physics: it finds
        // nothing.
        if (blocking == BlockingObjectsMode::Physics2D || blocking == BlockingObjectsMode::All)
        {
            // Only x and y of the ray enter the 2D query. With near plane 0.3 and far plane 100.3
            // the range is 100, so a hit at fraction 0.25 blocks from distance 25 on.
            const RaycastHit2D hit = Physics2D::Raycast(Vector2(ray.m_Origin.x, ray.m_Origin.y),
                                                        Vector2(ray.m_Direction.x, ray.m_Direction.y), range,
                                                        raycaster->blockingLayerMask);
            if (hit.m_Collider != nullptr)
                blockingDistance = std::min(blockingDistance, hit.m_Fraction * range);
        }
    }

    GraphicHitList* hits = raycaster->hitGraphics;
    hits->Clear();
    CollectGraphicHits(canvas, camera, Vector2(eventPosition.x, eventPosition.y), hits);
    for (int32_t i = 0; i < hits->size; ++i)
    {
        CanvasGraphic* graphic = hits->items->Data()[i];
        GameObject* object = graphic->get_gameObject();
        Transform* transform = object->get_transform();
        const Vector3 forward = ForwardOf(transform);
        if (raycaster->ignoreReversedGraphics.IsTrue())
        {
            const Vector3 towards = RaycasterLive(camera) ? ForwardOf(camera->get_transform()) : Vector3(0.0f, 0.0f, 1.0f);
            // The negated comparison also drops a graphic seen exactly edge-on, whose product is
            // 0. With the camera looking along (0, 0, 1), a graphic turned 180 degrees about y
            // gives -1 and is skipped.
            if (!(Vector3::Dot(towards, forward) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (RaycasterLive(camera) && mode != RenderMode::ScreenSpaceOverlay)
        {
            // Distance along the ray to the graphic's plane. Origin (0, 0, -10), direction (0, 0,
            // 1) and an unrotated graphic at z 5 give 15 / 1 = 15; at z -12 the result is -2,
            // behind the ray's start. Overlay canvases and canvases without a camera keep distance
            // 0.
            distance = Vector3::Dot(forward, transform->get_position() - ray.m_Origin) / Vector3::Dot(forward, ray.m_Direction);
            if (distance < 0.0f)
                continue;
        }
        // A plane parallel to the ray makes the division yield infinity or NaN, and neither passes
        // this negated test. A graphic at exactly the blocking distance is dropped as well.
        if (!(distance < blockingDistance))
            continue;
        RaycastResult result{};
        result.m_GameObject = object;
        result.raycaster = raycaster;
        result.distance = distance;
        result.screenPosition = Vector2(eventPosition.x, eventPosition.y);
        // The size before the Add, so hits already in the list from other raycasters are counted.
        // Since the graphics arrive highest depth first, the topmost one gets the lowest index of
        // this canvas.
        result.insertionIndex = static_cast<float>(results->size);
        result.depth = graphic->GetDepth();
        result.sortingLayerId = canvas->get_sortingLayerID();
        result.sortingOrder = canvas->get_sortingOrder();
        results->Add(result);
    }
}

// --- PhysicsRaycaster ---

void PhysicsRaycaster::Construct(ManagedObject* self)
{
    // With all bits set the filter takes nothing away, so the effective mask starts out equal to
    // the camera's culling mask.
    static_cast<PhysicsRaycaster*>(self)->layerFilter = -1;
}

// The result can still be null when there is no main camera, which is why the callers test it
// again.
Camera* PhysicsRaycaster::CameraEntry(RaycasterBase* self)
{
    PhysicsRaycaster* raycaster = static_cast<PhysicsRaycaster*>(self);
    if (raycaster->cachedCamera == nullptr)
        raycaster->cachedCamera = raycaster->GetComponent<Camera>();
    return RaycasterLive(raycaster->cachedCamera) ? raycaster->cachedCamera : Camera::get_main();
}

int32_t PhysicsRaycaster::GetCameraDepth()
{
    Camera* camera = GetRaycastCamera();
    // The camera's depth is a float and the cast cuts off its fraction: 1.5 gives 1, and -0.5
    // gives 0.
    return RaycasterLive(camera) ? static_cast<int32_t>(camera->get_depth()) : kNoCameraDepth;
}

int32_t PhysicsRaycaster::GetEffectiveLayerMask()
{
    Camera* camera = GetRaycastCamera();
    // A layer must be in both masks: culling mask 0x35 with filter 0x0F leaves 0x05. Without a
    // camera the answer is -1, and layerFilter plays no part.
    return RaycasterLive(camera) ? (camera->get_cullingMask() & layerFilter) : -1;
}

// --- Physics2DRaycaster ---

void Physics2DRaycaster::Construct(ManagedObject* self)
{
    // A derived Construct has to call its base's itself; this keeps later additions to the base's
    // defaults effective here.
    PhysicsRaycaster::Construct(self);
    static_cast<Physics2DRaycaster*>(self)->layerFilter = -1;
}

void Physics2DRaycaster::RaycastEntry(RaycasterBase* self, PointerEventRecord* record, RaycastResultList* results)
{
    Physics2DRaycaster* raycaster = static_cast<Physics2DRaycaster*>(self);
    Camera* camera = raycaster->GetRaycastCamera();
    if (!RaycasterLive(camera))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3(record->position.x, record->position.y, 0.0f));
    // The camera's ray starts at the near plane, so this length ends the query about where the
    // view ends.
    const float range = camera->get_farClipPlane() - camera->get_nearClipPlane();
    ManagedArrayOf<RaycastHit2D>* hits = Physics2D::GetRayIntersectionAll(ray, range, raycaster->GetEffectiveLayerMask());
    if (hits == nullptr)
        return;
    const Vector3 cameraPosition = camera->get_transform()->get_position();
    for (int32_t i = 0; i < hits->length; ++i)
    {
        const RaycastHit2D hit = hits->Get(i);
        Collider2D* collider = hit.get_collider();
        if (collider == nullptr)
            continue;
        GameObject* object = collider->get_gameObject();
        Renderer* renderer = object->GetComponent<Renderer>();
        Transform* hitTransform = hit.get_transform();
        // What is not assigned below keeps its initial value: the depth for every hit, and the
        // sorting pair for an object without a live renderer.
        RaycastResult result{};
        result.m_GameObject = object;
        result.raycaster = raycaster;
        // Measured to the transform's position, not to the point that was hit. With the camera at
        // (0, 0, -10), an object at the origin and a hit at (0.5, 0), the distance is 10 while
        // worldPosition is (0.5, 0, 0).
        result.distance = hitTransform != nullptr ? Vector3::Distance(cameraPosition, hitTransform->get_position()) : 0.0f;
        result.worldPosition = Vector3(hit.m_Point.x, hit.m_Point.y, 0.0f);
        result.worldNormal = Vector3(hit.m_Normal.x, hit.m_Normal.y, 0.0f);
        result.screenPosition = record->position;
        result.insertionIndex = static_cast<float>(results->size);
        if (RaycasterLive(renderer))
        {
            result.sortingLayerId = renderer->get_sortingLayerID();
            result.sortingOrder = renderer->get_sortingOrder();
        }
        results->Add(result);
    }
}

void AddConcreteRaycasterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<BlockingObjectsMode>();
    // The graphics' list is registered with the graphic directory's.
    assembly.Add<GraphicRaycaster>();
    assembly.Add<PhysicsRaycaster>();
    assembly.Add<Physics2DRaycaster>();
}

const RaycasterBaseVTable* GraphicRaycasterTable()
{
    return &kGraphicRaycasterTable;
}
const RaycasterBaseVTable* PhysicsRaycasterTable()
{
    return &kPhysicsRaycasterTable;
}
const RaycasterBaseVTable* Physics2DRaycasterTable()
{
    return &kPhysics2DRaycasterTable;
}
// Takes no arguments and returns a pointer to a function of type void(), which the type definition
// passes on as the static constructor.
void (*GraphicRaycasterStaticsInit())()
{
    return &InitGraphicRaycasterStatics;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::BlockingObjectsMode)
{
    builder.Name("QuarnEngine.UI", "BlockingObjectsMode").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::GraphicRaycaster)
{
    typedef QuarnEngine::UI::GraphicRaycaster G;
    builder.Name("QuarnEngine.UI", "GraphicRaycaster").Base<QuarnEngine::UI::RaycasterBase>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Event/Graphic Raycaster", 0);
    builder.VTable(QuarnEngine::UI::GraphicRaycasterTable());
    builder.Constructor(&G::Construct);
    builder.Statics<G::Statics>();
    builder.StaticConstructor(QuarnEngine::UI::GraphicRaycasterStaticsInit());
    builder.StaticField("sortedGraphicsScratch", &G::Statics::sortedGraphicsScratch);
    // The quoted names are the keys of the stored data and differ from the C++ members. Renaming
    // one needs a FormerlySerializedAs entry like these, or values saved under the old name no
    // longer find their field.
    builder.Field("m_IgnoreReversedGraphics", &G::ignoreReversedGraphics)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("ignoreReversedGraphics");
    builder.Field("m_BlockingObjects", &G::blockingObjects)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("blockingObjects");
    builder.Field("m_BlockingMask", &G::blockingLayerMask).Attribute<QuarnEngine::SerializeField>();
    // Not serialized, since both are working state: GetCanvas finds the canvas again and Construct
    // makes the list.
    builder.Field("cachedCanvas", &G::cachedCanvas).Field("hitGraphics", &G::hitGraphics);
    builder.Method("GetIgnoreReversedGraphics", &G::GetIgnoreReversedGraphics);
    builder.Method("SetIgnoreReversedGraphics", &G::SetIgnoreReversedGraphics);
    builder.Method("GetBlockingObjects", &G::GetBlockingObjects).Method("SetBlockingObjects", &G::SetBlockingObjects);
    builder.Method("CollectGraphicHits", &G::CollectGraphicHits);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::PhysicsRaycaster)
{
    typedef QuarnEngine::UI::PhysicsRaycaster P;
    builder.Name("QuarnEngine.UI", "PhysicsRaycaster").Base<QuarnEngine::UI::RaycasterBase>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Event/Physics Raycaster", 0);
    builder.VTable(QuarnEngine::UI::PhysicsRaycasterTable());
    builder.Constructor(&P::Construct);
    builder.Field("cachedCamera", &P::cachedCamera);
    // The stored key is m_EventMask although the member is layerFilter; saved scenes depend on the
    // quoted name.
    builder.Field("m_EventMask", &P::layerFilter).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetCameraDepth", &P::GetCameraDepth).Method("GetEffectiveLayerMask", &P::GetEffectiveLayerMask);
    builder.Method("GetLayerFilter", &P::GetLayerFilter).Method("SetLayerFilter", &P::SetLayerFilter);
}

// Adds no fields: cachedCamera and layerFilter come from PhysicsRaycaster, and only the table and
// the constructor differ.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Physics2DRaycaster)
{
    builder.Name("QuarnEngine.UI", "Physics2DRaycaster").Base<QuarnEngine::UI::PhysicsRaycaster>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Event/Physics 2D Raycaster", 0);
    builder.VTable(QuarnEngine::UI::Physics2DRaycasterTable());
    builder.Constructor(&QuarnEngine::UI::Physics2DRaycaster::Construct);
}
