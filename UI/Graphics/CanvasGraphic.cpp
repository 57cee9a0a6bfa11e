/*
 * Keeps a UI graphic's mesh and material on its CanvasRenderer up to date and records which
 * graphics belong to which canvas. A change sets a dirty flag and queues the graphic; the rebuild
 * queue later runs RunRebuildStage, which does the work at the RenderPrepare stage. Work mesh,
 * vertex helper, default material and white texture are static and shared, so one graphic's mesh
 * must be built and handed over before the next begins. Enabling, disabling and moving a graphic
 * update CanvasGraphicDirectory, whose lists per canvas serve the raycasts.
 */
#include "UI/Graphics/CanvasGraphic.h"

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "UI/Graphics/LayoutRebuildRequest.h"
#include "UI/Graphics/PropertyAssign.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Graphics/VertexHelper.h"

namespace QuarnEngine::UI
{
const char* const CanvasGraphic::kWorkMeshName = "Shared UI Graphic Mesh";

namespace
{
typedef System::Collections::Generic::List<Component*> ComponentList;
constexpr int32_t kSharedHideFlags = 61;

CanvasGraphic::Statics& GraphicStatics()
{
    return mr::StaticsOf<CanvasGraphic, CanvasGraphic::Statics>();
}

CanvasGraphicDirectory::Statics& DirectoryStatics()
{
    return mr::StaticsOf<CanvasGraphicDirectory, CanvasGraphicDirectory::Statics>();
}

// Tells a usable engine object from null and from one already destroyed. Cached pointers are
// tested with it because they do not turn null when the engine object goes away.
bool Live(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// A component list borrowed for one scope, so the walks over modifiers and raycast filters need no
// new list each time.
typedef ScopedList<Component*> RecycledComponents;

// The renderer's colour, set by the colour fade.
void SetRendererColour(CanvasGraphic* self, Color colour)
{
    if (CanvasRenderer* renderer = self->GetCanvasRenderer())
        renderer->SetColor(colour);
}

// Compares channel by channel and counts two NaN values as equal, which plain == would not.
// Without that, a fade towards a NaN channel would never be recognised as already reached.
bool SameColour(Color a, Color b)
{
    auto same = [](float x, float y) { return x == y || (x != x && y != y); };
    return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}

// --- The base's entries ---

::Bool GetAcceptsRaycastsBase(CanvasGraphic* self) { return self->acceptsRaycasts; }
void SetAcceptsRaycastsBase(CanvasGraphic* self, ::Bool value) { self->acceptsRaycasts = value; }
Material* GetDefaultMaterialBase(CanvasGraphic*) { return CanvasGraphic::GetSharedDefaultMaterial(); }

void AssignMaterialBase(CanvasGraphic* self, Material* value)
{
    // Engine equality treats a destroyed material as null, so assigning null over a destroyed one
    // changes nothing and queues no rebuild; GetMaterialBase falls back to the default material in
    // that case anyway.
    if (Object::op_Equality(self->assignedMaterial, value).IsTrue())
        return;
    self->assignedMaterial = value;
    self->MarkMaterialDirty();
}

void NoRebuildDone(CanvasGraphic*) {}
void NoSnap(CanvasGraphic*) {}

// Bridges the two ways of filling a mesh: the legacy path asks for a Mesh, so the vertices are
// collected in the shared helper by OnPopulateMesh and then written out. A class that only
// replaces OnPopulateMesh therefore works on both paths.
void OnPopulateMeshLegacyBase(CanvasGraphic* self, Mesh* mesh)
{
    VertexHelper* builder = CanvasGraphic::GetSharedVertexHelper();
    self->OnPopulateMesh(builder);
    builder->WriteToMesh(mesh);
}

// The short form fades the RGB channels too; useAlpha decides only whether alpha joins in.
void FadeColourToBase(CanvasGraphic* self, Color target, float duration, ::Bool ignoreTimeScale, ::Bool useAlpha)
{
    self->FadeColourTo(target, duration, ignoreTimeScale, useAlpha, ::Bool::From(true));
}

void FadeColourToChannelsBase(CanvasGraphic* self, Color target, float duration, ::Bool ignoreTimeScale,
                              ::Bool useAlpha, ::Bool useRGB)
{
    CanvasRenderer* renderer = self->GetCanvasRenderer();
    // With neither RGB nor alpha selected there is nothing to fade, and a fade already running
    // goes on.
    if (!Live(renderer) || (!useRGB.IsTrue() && !useAlpha.IsTrue()))
        return;
    // All four channels are compared, whichever are selected. A running fade is stopped here, or
    // it would carry the colour away from the target it already has.
    if (SameColour(renderer->GetColor(), target))
    {
        self->colourFader->Stop();
        return;
    }
    // Both flags set keep Everything, RGB alone gives ColourOnly, alpha alone gives AlphaOnly; the
    // case with neither has returned above.
    ColorTweenChannels channels = ColorTweenChannels::Everything;
    if (!useAlpha.IsTrue())
        channels = ColorTweenChannels::ColourOnly;
    else if (!useRGB.IsTrue())
        channels = ColorTweenChannels::AlphaOnly;
    ColorTween tween{};
    tween.startColour = renderer->GetColor();
    tween.targetColour = target;
    tween.duration = duration;
    tween.unscaledTime = ignoreTimeScale;
    tween.channels = channels;
    // The delegate carries the graphic as its first argument, so each step of the tween arrives in
    // SetRendererColour. The fade changes the renderer's colour and leaves baseColour alone, so no
    // geometry is rebuilt.
    tween.AddTargetListener(mr::DelegateFromFunction<Events::EventActionOf<Color>>(self, &SetRendererColour));
    self->colourFader->Run(tween);
}

// The black RGB part is a filler: useRGB is false, so the tween takes the AlphaOnly channels and
// the renderer's hue is kept.
void FadeAlphaToBase(CanvasGraphic* self, float alpha, float duration, ::Bool ignoreTimeScale)
{
    self->FadeColourTo(Color(0.0f, 0.0f, 0.0f, alpha), duration, ignoreTimeScale, ::Bool::From(true),
                       ::Bool::From(false));
}

// --- The rebuild queue's interface, through the graphic's table ---

void ElementRunStage(ManagedObject* self, RebuildStage stage)
{
    static_cast<CanvasGraphic*>(self)->RunRebuildStage(stage);
}
Transform* ElementTransform(ManagedObject* self)
{
    return static_cast<CanvasGraphic*>(self)->get_transform();
}
void ElementLayoutDone(ManagedObject* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    graphic->GraphicTable()->OnLayoutRebuildDone(graphic);
}
void ElementGraphicDone(ManagedObject* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    graphic->GraphicTable()->OnGraphicRebuildDone(graphic);
}
::Bool ElementDestroyed(ManagedObject* self)
{
    return static_cast<CanvasGraphic*>(self)->HasLostNativeObject();
}
// Positional, in the order of IRebuildableElementVTable. These functions take a ManagedObject
// because the queue knows its elements only through the interface.
const IRebuildableElementVTable kGraphicElementTable = {&ElementRunStage, &ElementTransform, &ElementLayoutDone,
                                                        &ElementGraphicDone, &ElementDestroyed};

// Goes through ManagedObject because the graphic and the interface type are not related directly
// in C++. The pointer still refers to the same object, so queueing and dequeueing use the same
// identity.
IRebuildableElement* AsElement(CanvasGraphic* graphic)
{
    return static_cast<IRebuildableElement*>(static_cast<ManagedObject*>(graphic));
}
}  // namespace

const CanvasGraphicVTable kCanvasGraphicTable = [] {
    CanvasGraphicVTable table = {};
    // Copies the hooks and the active test of the base component. It must come before the
    // assignments below, which it would otherwise overwrite; hooks not replaced, such as Awake and
    // Start, stay empty.
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.OnEnable = &CanvasGraphic::OnEnableBase;
    table.OnDisable = &CanvasGraphic::OnDisableBase;
    table.OnRectTransformDimensionsChange = &CanvasGraphic::OnRectTransformDimensionsChangeBase;
    table.OnBeforeTransformParentChanged = &CanvasGraphic::OnBeforeTransformParentChangedBase;
    table.OnTransformParentChanged = &CanvasGraphic::OnTransformParentChangedBase;
    table.OnDidApplyAnimationProperties = &CanvasGraphic::OnDidApplyAnimationPropertiesBase;
    table.OnCanvasHierarchyChanged = &CanvasGraphic::OnCanvasHierarchyChangedBase;
    table.GetColour = &CanvasGraphic::GetColourBase;
    table.SetColour = &CanvasGraphic::SetColourBase;
    table.GetAcceptsRaycasts = &GetAcceptsRaycastsBase;
    table.SetAcceptsRaycasts = &SetAcceptsRaycastsBase;
    table.MarkAllDirty = &CanvasGraphic::MarkAllDirtyBase;
    table.MarkLayoutDirty = &CanvasGraphic::MarkLayoutDirtyBase;
    table.MarkGeometryDirty = &CanvasGraphic::MarkGeometryDirtyBase;
    table.MarkMaterialDirty = &CanvasGraphic::MarkMaterialDirtyBase;
    table.GetDefaultMaterial = &GetDefaultMaterialBase;
    table.GetMaterial = &CanvasGraphic::GetMaterialBase;
    table.AssignMaterial = &AssignMaterialBase;
    table.GetRenderMaterial = &CanvasGraphic::GetRenderMaterialBase;
    table.GetPrimaryTexture = &CanvasGraphic::GetPrimaryTextureBase;
    table.RunRebuildStage = &CanvasGraphic::RunRebuildStageBase;
    table.OnLayoutRebuildDone = &NoRebuildDone;
    table.OnGraphicRebuildDone = &NoRebuildDone;
    table.ApplyMaterial = &CanvasGraphic::ApplyMaterialBase;
    table.RegenerateGeometry = &CanvasGraphic::RegenerateGeometryBase;
    table.OnPopulateMeshLegacy = &OnPopulateMeshLegacyBase;
    table.OnPopulateMesh = &CanvasGraphic::OnPopulateMeshBase;
    table.SnapToNativeSize = &NoSnap;
    table.TestRaycast = &CanvasGraphic::TestRaycastBase;
    table.FadeColourTo = &FadeColourToBase;
    table.FadeColourToChannels = &FadeColourToChannelsBase;
    table.FadeAlphaTo = &FadeAlphaToBase;
    return table;
}();

// Null for a null object; otherwise the interface table of the object's class, which callers test
// before use, so a component without the interface is passed over.
const IRenderMaterialModifierVTable* RenderMaterialModifierOf(ManagedObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<const IRenderMaterialModifierVTable*>(
        mr::ClassGetInterfaceTable(object->klass, mr::ClassOf<IRenderMaterialModifier>()));
}

const IMeshModifierVTable* MeshModifierOf(ManagedObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<const IMeshModifierVTable*>(mr::ClassGetInterfaceTable(object->klass, mr::ClassOf<IMeshModifier>()));
}

// --- Construction and class-wide state ---

void CanvasGraphic::Construct(ManagedObject* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    graphic->baseColour = Color::White();
    graphic->acceptsRaycasts = ::Bool::From(true);
    if (graphic->colourFader == nullptr)
        graphic->colourFader = mr::New<ColourFader>();
    // The fader needs its owner before the first Run, so it is bound here, whether it was just
    // made or already present.
    graphic->colourFader->Bind(graphic);
    // New graphics start on the legacy path. A class that wants GenerateMesh, and with it
    // ModifyMesh on a VertexHelper, has to clear this after the base Construct.
    graphic->useLegacyMeshPath = ::Bool::From(true);
}

// Material, texture and mesh start out null and are fetched on first need. The vertex helper is
// made at once because GetSharedVertexHelper hands it out without a test.
void CanvasGraphic::InitStatics()
{
    Statics& statics = *static_cast<Statics*>(mr::ClassOf<CanvasGraphic>()->staticData);
    statics.sharedDefaultMaterial = nullptr;
    statics.sharedWhiteTexture = nullptr;
    statics.sharedWorkMesh = nullptr;
    statics.sharedVertexHelper = VertexHelper::New();
}

Material* CanvasGraphic::GetSharedDefaultMaterial()
{
    Statics& statics = GraphicStatics();
    // Tests for a live material rather than for null, so a destroyed default is fetched again
    // instead of being handed out.
    if (!Live(statics.sharedDefaultMaterial))
        statics.sharedDefaultMaterial = Canvas::GetDefaultCanvasMaterial();
    return statics.sharedDefaultMaterial;
}

// One mesh for all graphics. It holds the geometry of whichever graphic wrote last, so a caller
// must fill it and pass it to its renderer without another graphic's rebuild in between.
Mesh* CanvasGraphic::GetSharedWorkMesh()
{
    Statics& statics = GraphicStatics();
    if (!Live(statics.sharedWorkMesh))
    {
        Mesh* mesh = quarnapi::NewMesh();
        mesh->set_name(mr::StringFromUtf8(kWorkMeshName));
        mesh->set_hideFlags(static_cast<HideFlags>(kSharedHideFlags));
        statics.sharedWorkMesh = mesh;
    }
    return statics.sharedWorkMesh;
}

VertexHelper* CanvasGraphic::GetSharedVertexHelper()
{
    return GraphicStatics().sharedVertexHelper;
}

// --- Lookups ---

RectTransform* CanvasGraphic::GetRectTransform()
{
    if (cachedRectTransform == nullptr)
    {
        Transform* transform = get_transform();
        // Compares the exact class, so a plain Transform is not cached and the result stays null;
        // the mesh code treats that as an empty area.
        if (transform != nullptr && transform->klass == mr::ClassOf<RectTransform>())
            cachedRectTransform = static_cast<RectTransform*>(transform);
    }
    return cachedRectTransform;
}

CanvasRenderer* CanvasGraphic::GetCanvasRenderer()
{
    if (!Live(cachedCanvasRenderer))
        cachedCanvasRenderer = GetComponent<CanvasRenderer>();
    return cachedCanvasRenderer;
}

Canvas* CanvasGraphic::GetCanvas()
{
    // Searches again when the cached canvas is gone. While there is no usable canvas, each call
    // repeats the walk through the parents.
    if (!Live(cachedCanvas))
        FindCanvas();
    return cachedCanvas;
}

void CanvasGraphic::FindCanvas()
{
    ScopedList<Canvas*> canvases;
    // The false argument leaves inactive objects out of the search. A canvas can still be a
    // disabled component on an active object, which is why the loop below tests each one.
    get_gameObject()->FindComponentsInParent<Canvas>(::Bool::From(false), canvases.list);
    if (canvases.list->size == 0)
    {
        cachedCanvas = nullptr;
        return;
    }
    for (int32_t i = 0; i < canvases.list->size; ++i)
    {
        Canvas* canvas = canvases.list->items->Data()[i];
        if (canvas->get_isActiveAndEnabled().IsTrue())
        {
            cachedCanvas = canvas;
            return;
        }
    }
}

int32_t CanvasGraphic::GetDepth()
{
    // The depth belongs to the renderer, so the graphic needs a CanvasRenderer here; CheckNull
    // stands in the way of a null one.
    return mr::CheckNull(GetCanvasRenderer())->get_absoluteDepth();
}

Vector2 CanvasGraphic::SnapPointToPixels(Vector2 point)
{
    Canvas* canvas = GetCanvas();
    // Without a canvas, or on one that is not pixel perfect, the point comes back unchanged.
    if (!Live(canvas) || !canvas->get_pixelPerfect().IsTrue())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
}

Rect CanvasGraphic::GetPixelSnappedRect()
{
    Canvas* canvas = GetCanvas();
    RectTransform* rect = GetRectTransform();
    // Off pixel-perfect canvases the plain rectangle is returned. OnPopulateMeshBase builds on
    // this result, so snapping moves the drawn corners, whereas the size test before it uses the
    // unsnapped rectangle.
    if (!Live(canvas) || !canvas->get_pixelPerfect().IsTrue())
        return mr::CheckNull(rect)->get_rect();
    return RectTransformUtility::PixelAdjustRect(rect, canvas);
}

// --- Listeners ---

void CanvasGraphic::AddLayoutDirtyListener(DirtyCallback* callback)
{
    // Combine returns a new delegate instead of changing the old one, so the result has to be
    // stored. The same holds for the other add and remove methods.
    layoutDirtyListeners = mr::Combine(layoutDirtyListeners, callback);
}
void CanvasGraphic::RemoveLayoutDirtyListener(DirtyCallback* callback)
{
    // Removing the last callback leaves null, which is why the Mark methods test the field before
    // Invoke.
    layoutDirtyListeners = mr::Remove(layoutDirtyListeners, callback);
}
void CanvasGraphic::AddGeometryDirtyListener(DirtyCallback* callback)
{
    geometryDirtyListeners = mr::Combine(geometryDirtyListeners, callback);
}
void CanvasGraphic::RemoveGeometryDirtyListener(DirtyCallback* callback)
{
    geometryDirtyListeners = mr::Remove(geometryDirtyListeners, callback);
}
void CanvasGraphic::AddMaterialDirtyListener(DirtyCallback* callback)
{
    materialDirtyListeners = mr::Combine(materialDirtyListeners, callback);
}
void CanvasGraphic::RemoveMaterialDirtyListener(DirtyCallback* callback)
{
    materialDirtyListeners = mr::Remove(materialDirtyListeners, callback);
}

// --- Colour and marks ---

Color CanvasGraphic::GetColourBase(CanvasGraphic* self)
{
    return self->baseColour;
}

void CanvasGraphic::SetColourBase(CanvasGraphic* self, Color value)
{
    // AssignColour reports whether the value changed, so setting the same colour again queues
    // nothing. The colour is baked into the vertices, hence geometry and not material is marked.
    if (PropertyAssign::AssignColour(self->baseColour, value).IsTrue())
        self->MarkGeometryDirty();
}

void CanvasGraphic::MarkAllDirtyBase(CanvasGraphic* self)
{
    self->MarkLayoutDirty();
    self->MarkGeometryDirty();
    self->MarkMaterialDirty();
}

// Layout has no dirty flag on the graphic: the request goes straight to the layout rebuild of its
// RectTransform. Inactive graphics ignore the mark; OnEnableBase marks everything when they
// return.
void CanvasGraphic::MarkLayoutDirtyBase(CanvasGraphic* self)
{
    if (!self->IsActiveAndEnabled().IsTrue())
        return;
    RequestLayoutRebuild(self->GetRectTransform());
    if (self->layoutDirtyListeners != nullptr)
        self->layoutDirtyListeners->Invoke();
}

void CanvasGraphic::MarkGeometryDirtyBase(CanvasGraphic* self)
{
    if (!self->IsActiveAndEnabled().IsTrue())
        return;
    // The flag tells the queued rebuild what to do. Geometry and material share one queue entry
    // type, so both flags may be set before the rebuild runs and are then handled in one pass.
    self->geometryDirty = ::Bool::From(true);
    CanvasRebuildQueue::QueueGraphicRebuild(AsElement(self));
    if (self->geometryDirtyListeners != nullptr)
        self->geometryDirtyListeners->Invoke();
}

void CanvasGraphic::MarkMaterialDirtyBase(CanvasGraphic* self)
{
    if (!self->IsActiveAndEnabled().IsTrue())
        return;
    self->materialDirty = ::Bool::From(true);
    CanvasRebuildQueue::QueueGraphicRebuild(AsElement(self));
    if (self->materialDirtyListeners != nullptr)
        self->materialDirtyListeners->Invoke();
}

// --- Materials ---

Material* CanvasGraphic::GetMaterialBase(CanvasGraphic* self)
{
    // A destroyed assigned material counts as none, so the default takes over without the field
    // being reset.
    return Live(self->assignedMaterial) ? self->assignedMaterial : self->GetDefaultMaterial();
}

// Passes the material through the modifiers on the same object in the order GetComponents returns
// them, each receiving the previous result. With modifiers A then B the renderer gets
// B(A(material)); with none it gets GetMaterial unchanged.
Material* CanvasGraphic::GetRenderMaterialBase(CanvasGraphic* self)
{
    RecycledComponents modifiers;
    self->GetComponents(quarnapi::TypeOf<IRenderMaterialModifier>(), modifiers.list);
    Material* material = self->GetMaterial();
    for (int32_t i = 0; i < modifiers.list->size; ++i)
    {
        Component* modifier = modifiers.list->items->Data()[i];
        if (const IRenderMaterialModifierVTable* table = RenderMaterialModifierOf(modifier))
            material = table->ModifyRenderMaterial(modifier, material);
    }
    return material;
}

// The shared white texture leaves the vertex colour unchanged when multiplied with it. It is null
// until the first graphic has been enabled, since OnEnableBase fetches it.
Texture* CanvasGraphic::GetPrimaryTextureBase(CanvasGraphic*)
{
    return GraphicStatics().sharedWhiteTexture;
}

void CanvasGraphic::ApplyMaterialBase(CanvasGraphic* self)
{
    if (!self->IsActiveAndEnabled().IsTrue())
        return;
    CanvasRenderer* renderer = mr::CheckNull(self->GetCanvasRenderer());
    // The count comes first so that slot 0 exists when the material is set.
    renderer->set_materialCount(1);
    renderer->SetMaterial(self->GetRenderMaterial(), 0);
    renderer->SetTexture(self->GetPrimaryTexture());
}

// --- Rebuild ---

void CanvasGraphic::RunRebuildStageBase(CanvasGraphic* self, RebuildStage stage)
{
    // A culled graphic returns before its flags are touched, so pending work stays marked for a
    // later rebuild.
    if (mr::CheckNull(self->GetCanvasRenderer())->get_cull().IsTrue())
        return;
    if (stage != RebuildStage::RenderPrepare)
        return;
    // Each flag is cleared after its step, so a step that raises an exception leaves its flag set.
    // Geometry and material are independent: a new material alone does not regenerate the mesh.
    if (self->geometryDirty.IsTrue())
    {
        self->RegenerateGeometry();
        self->geometryDirty = ::Bool::From(false);
    }
    if (self->materialDirty.IsTrue())
    {
        self->ApplyMaterial();
        self->materialDirty = ::Bool::From(false);
    }
}

void CanvasGraphic::RegenerateGeometryBase(CanvasGraphic* self)
{
    if (self->useLegacyMeshPath.IsTrue())
        self->GenerateMeshLegacy();
    else
        self->GenerateMesh();
}

// Fills the shared helper, lets the mesh modifiers edit it, and only then writes the mesh, so all
// modifiers work on the same vertex data and the mesh is written once.
void CanvasGraphic::GenerateMesh()
{
    VertexHelper* builder = GetSharedVertexHelper();
    RectTransform* rect = GetRectTransform();
    const Rect area = rect != nullptr ? rect->get_rect() : Rect(0.0f, 0.0f, -1.0f, -1.0f);
    // A stretched RectTransform can have a negative size. At width -20 nothing is populated and
    // the helper is emptied, otherwise the previous graphic's vertices would be drawn. Width 0
    // still populates.
    if (rect != nullptr && area.GetWidth() >= 0.0f && area.GetHeight() >= 0.0f)
        OnPopulateMesh(builder);
    else
        builder->Reset();
    {
        RecycledComponents modifiers;
        GetComponents(quarnapi::TypeOf<IMeshModifier>(), modifiers.list);
        for (int32_t i = 0; i < modifiers.list->size; ++i)
        {
            Component* modifier = modifiers.list->items->Data()[i];
            if (const IMeshModifierVTable* table = MeshModifierOf(modifier))
                table->ModifyMesh(modifier, builder);
        }
    }
    Mesh* mesh = GetSharedWorkMesh();
    // The modifiers must be done by now, since later changes to the helper would not reach the
    // mesh.
    builder->WriteToMesh(mesh);
    mr::CheckNull(GetCanvasRenderer())->SetMesh(mesh);
}

// The counterpart of GenerateMesh that works on the mesh itself: the legacy populate entry has
// already written it when the modifiers run, and they receive a Mesh through ModifyMeshLegacy. The
// size rule is the same, and modifiers also run on a cleared mesh.
void CanvasGraphic::GenerateMeshLegacy()
{
    Mesh* mesh = GetSharedWorkMesh();
    RectTransform* rect = GetRectTransform();
    const Rect area = rect != nullptr ? rect->get_rect() : Rect(0.0f, 0.0f, -1.0f, -1.0f);
    if (rect != nullptr && area.GetWidth() >= 0.0f && area.GetHeight() >= 0.0f)
        GraphicTable()->OnPopulateMeshLegacy(this, mesh);
    else
        mesh->Clear();
    {
        RecycledComponents modifiers;
        GetComponents(quarnapi::TypeOf<IMeshModifier>(), modifiers.list);
        for (int32_t i = 0; i < modifiers.list->size; ++i)
        {
            Component* modifier = modifiers.list->items->Data()[i];
            if (const IMeshModifierVTable* table = MeshModifierOf(modifier))
                table->ModifyMeshLegacy(modifier, mesh);
        }
    }
    mr::CheckNull(GetCanvasRenderer())->SetMesh(mesh);
}

// Draws the rectangle as one quad of four vertices and two triangles. A rectangle at (-50, -25) of
// size 100 by 50 has its corners at (-50, -25), (-50, 25), (50, 25) and (50, -25).
void CanvasGraphic::OnPopulateMeshBase(CanvasGraphic* self, VertexHelper* builder)
{
    const Rect r = self->GetPixelSnappedRect();
    const float x0 = r.GetX();
    const float y0 = r.GetY();
    const float x1 = r.GetX() + r.GetWidth();
    const float y1 = r.GetY() + r.GetHeight();
    const Color32 c = Color32::FromColor(self->GetColour());
    // The helper is shared, so what the previous user left has to go before vertices are added;
    // the triangle indices below count from 0.
    builder->Reset();
    builder->AppendVertex(Vector3(x0, y0, 0.0f), c, Vector2(0.0f, 0.0f));
    builder->AppendVertex(Vector3(x0, y1, 0.0f), c, Vector2(0.0f, 1.0f));
    builder->AppendVertex(Vector3(x1, y1, 0.0f), c, Vector2(1.0f, 1.0f));
    builder->AppendVertex(Vector3(x1, y0, 0.0f), c, Vector2(1.0f, 0.0f));
    // Both triangles run the same way round and share the diagonal from vertex 0 to vertex 2.
    builder->AppendTriangle(0, 1, 2);
    builder->AppendTriangle(2, 3, 0);
}

// --- Raycasts ---

::Bool CanvasGraphic::TestRaycastBase(CanvasGraphic* self, Vector2 screenPoint, Camera* eventCamera)
{
    if (!self->get_isActiveAndEnabled().IsTrue())
        return ::Bool::From(false);
    RecycledComponents components;
    bool ignoreParentGroups = false;
    for (Transform* t = self->get_transform(); t != nullptr;)
    {
        t->GetComponents(quarnapi::TypeOf<Component>(), components.list);
        bool continueWalk = true;
        for (int32_t i = 0; i < components.list->size; ++i)
        {
            Component* component = components.list->items->Data()[i];
            if (component == nullptr)
                continue;
            // A canvas that overrides sorting ends the walk, but only after the remaining
            // components of its object are tested, since the flag is read after the inner loop.
            if (component->klass == mr::ClassOf<Canvas>() && static_cast<Canvas*>(component)->get_overrideSorting().IsTrue())
                continueWalk = false;
            const IRaycastLocationFilterVTable* filter = RaycastLocationFilterOf(component);
            if (filter == nullptr)
                continue;
            if (component->klass == mr::ClassOf<CanvasGroup>())
            {
                // Once a group that ignores its parents has been met, groups found later are
                // skipped, while other kinds of filter still count. The group that sets the flag
                // is itself tested below.
                if (ignoreParentGroups)
                    continue;
                if (static_cast<CanvasGroup*>(component)->get_ignoreParentGroups().IsTrue())
                    ignoreParentGroups = true;
            }
            if (!filter->IsLocationValid(component, screenPoint, eventCamera).IsTrue())
                return ::Bool::From(false);
        }
        t = continueWalk ? t->GetParent() : nullptr;
    }
    return ::Bool::From(true);
}

// --- Events ---

void CanvasGraphic::OnEnableBase(UIComponent* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    // Searches afresh rather than trusting the cached canvas, which may be out of date after a
    // time disabled. Enrolling needs the result, so the search comes first.
    graphic->FindCanvas();
    CanvasGraphicDirectory::Enroll(graphic->GetCanvas(), graphic);
    Statics& statics = GraphicStatics();
    if (statics.sharedWhiteTexture == nullptr)
        statics.sharedWhiteTexture = Texture2D::get_whiteTexture();
    // Marks made while the graphic was inactive were ignored, so everything is rebuilt once now.
    graphic->MarkAllDirty();
}

void CanvasGraphic::OnDisableBase(UIComponent* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    CanvasGraphicDirectory::Withdraw(graphic->GetCanvas(), graphic);
    // Takes the graphic out of the queue so that no pending rebuild runs for it while it is
    // disabled.
    CanvasRebuildQueue::DequeueElement(AsElement(graphic));
    if (CanvasRenderer* renderer = graphic->GetCanvasRenderer())
        renderer->Clear();
    // Called directly because MarkLayoutDirty does nothing for a component that is not active, yet
    // the parent layout still has to close the gap.
    RequestLayoutRebuild(graphic->GetRectTransform());
}

void CanvasGraphic::OnRectTransformDimensionsChangeBase(UIComponent* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    if (!graphic->get_gameObject()->get_activeInHierarchy().IsTrue())
        return;
    graphic->MarkGeometryDirty();
    // During a layout pass the size change comes from the layout itself; marking layout again
    // there would request another rebuild for each resize.
    if (!CanvasRebuildQueue::IsRunningLayoutPass().IsTrue())
        graphic->MarkLayoutDirty();
}

// Runs while the old parent is still in place, so GetCanvas can still name the canvas whose list
// holds the graphic. After the move that link is gone.
void CanvasGraphic::OnBeforeTransformParentChangedBase(UIComponent* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    CanvasGraphicDirectory::Withdraw(graphic->GetCanvas(), graphic);
    RequestLayoutRebuild(graphic->GetRectTransform());
}

void CanvasGraphic::OnTransformParentChangedBase(UIComponent* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    // Cleared even for an inactive graphic, so the old canvas is not used after the move; an
    // active one is enrolled with its new canvas right away.
    graphic->cachedCanvas = nullptr;
    if (!graphic->IsActiveAndEnabled().IsTrue())
        return;
    graphic->FindCanvas();
    CanvasGraphicDirectory::Enroll(graphic->GetCanvas(), graphic);
    graphic->MarkAllDirty();
}

void CanvasGraphic::OnDidApplyAnimationPropertiesBase(UIComponent* self)
{
    static_cast<CanvasGraphic*>(self)->MarkAllDirty();
}

void CanvasGraphic::OnCanvasHierarchyChangedBase(UIComponent* self)
{
    CanvasGraphic* graphic = static_cast<CanvasGraphic*>(self);
    // Kept aside because the field is cleared before the search, and the graphic must be withdrawn
    // from the canvas it was enrolled with.
    Canvas* previous = graphic->cachedCanvas;
    graphic->cachedCanvas = nullptr;
    if (!graphic->IsActiveAndEnabled().IsTrue())
        return;
    graphic->FindCanvas();
    // With an unchanged canvas the directory entry is still right and nothing is done. Otherwise
    // the graphic leaves the old list and joins the new one; a null or destroyed canvas on either
    // side is ignored by the directory.
    if (Object::op_Inequality(previous, graphic->cachedCanvas).IsTrue())
    {
        CanvasGraphicDirectory::Withdraw(previous, graphic);
        CanvasGraphicDirectory::Enroll(graphic->GetCanvas(), graphic);
    }
}

// --- The directory ---

void CanvasGraphicDirectory::InitStatics()
{
    Statics& statics = *static_cast<Statics*>(mr::ClassOf<CanvasGraphicDirectory>()->staticData);
    statics.emptyGraphics = CanvasGraphicList::New();
}

CanvasGraphicDirectory* CanvasGraphicDirectory::get_Instance()
{
    Statics& statics = DirectoryStatics();
    // The map is attached before the instance is stored, so other methods can use graphicsByCanvas
    // without a test.
    if (statics.instance == nullptr)
    {
        CanvasGraphicDirectory* directory = mr::New<CanvasGraphicDirectory>();
        directory->graphicsByCanvas = mr::New<System::Collections::Generic::Dictionary<Canvas*, CanvasGraphicList*>>();
        statics.instance = directory;
    }
    return statics.instance;
}

// Creates a canvas's list with its first graphic. Enrolling twice is harmless to the list, since
// AddUnique adds a graphic only if it is not yet there.
void CanvasGraphicDirectory::Enroll(Canvas* canvas, CanvasGraphic* graphic)
{
    if (!Live(canvas))
        return;
    auto* map = get_Instance()->graphicsByCanvas;
    CanvasGraphicList* graphics = nullptr;
    if (map->TryGetValue(canvas, graphics).IsTrue())
    {
        graphics->AddUnique(graphic);
        return;
    }
    graphics = CanvasGraphicList::New();
    graphics->Add(graphic);
    map->Add(canvas, graphics);
}

void CanvasGraphicDirectory::Withdraw(Canvas* canvas, CanvasGraphic* graphic)
{
    if (!Live(canvas))
        return;
    CanvasGraphicList* graphics = nullptr;
    // The list stays in the map even when its last graphic leaves, so a later Enroll finds and
    // refills it.
    if (get_Instance()->graphicsByCanvas->TryGetValue(canvas, graphics).IsTrue())
        graphics->Remove(graphic);
}

// Returns the directory's own list, not a copy, so callers should only read it. A null canvas or
// one without an entry gets the shared empty list, which must stay empty because each such caller
// receives the same one. The null test comes first because a dictionary does not accept a null
// key.
CanvasGraphicList* CanvasGraphicDirectory::GetGraphics(Canvas* canvas)
{
    CanvasGraphicList* graphics = nullptr;
    if (canvas != nullptr && get_Instance()->graphicsByCanvas->TryGetValue(canvas, graphics).IsTrue())
        return graphics;
    return DirectoryStatics().emptyGraphics;
}

void AddCanvasGraphicClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IRenderMaterialModifier>();
    assembly.Add<IMeshModifier>();
    assembly.Add<CanvasGraphic>();
    AddIndexedUniqueListClasses<CanvasGraphic*>(assembly);
    assembly.Add<System::Collections::Generic::Dictionary<Canvas*, CanvasGraphicList*>>();
    assembly.Add<CanvasGraphicDirectory>();
}

// Gives the type definition the table through which the rebuild queue reaches a graphic.
const IRebuildableElementVTable* CanvasGraphicElementTable()
{
    return &kGraphicElementTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::IRenderMaterialModifier)
{
    typedef QuarnEngine::UI::IRenderMaterialModifierVTable V;
    builder.Name("QuarnEngine.UI", "IRenderMaterialModifier").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("ModifyRenderMaterial", &V::ModifyRenderMaterial);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::IMeshModifier)
{
    typedef QuarnEngine::UI::IMeshModifierVTable V;
    builder.Name("QuarnEngine.UI", "IMeshModifier").Interface().Attributes(kTypeAttrPublic);
    // Both overloads carry the managed name ModifyMesh and differ in their parameter. The member
    // pointer picks the slot: this one takes a Mesh and is called by GenerateMeshLegacy, the next
    // takes a VertexHelper and is called by GenerateMesh.
    builder.Virtual("ModifyMesh", &V::ModifyMeshLegacy)
        .Attribute<System::ObsoleteAttribute>("use IMeshModifier.ModifyMesh (VertexHelper verts) instead");
    builder.Virtual("ModifyMesh", &V::ModifyMesh);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CanvasGraphic)
{
    typedef QuarnEngine::UI::CanvasGraphic G;
    typedef QuarnEngine::UI::CanvasGraphicVTable V;
    const uint32_t kPublic = kMethodAttrPublic;
    builder.Name("QuarnEngine.UI", "CanvasGraphic").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&QuarnEngine::UI::kCanvasGraphicTable);
    builder.Implements<QuarnEngine::UI::IRebuildableElement>(QuarnEngine::UI::CanvasGraphicElementTable());
    builder.Constructor(&G::Construct);
    builder.Statics<G::Statics>();
    builder.StaticConstructor(&G::InitStatics);
    builder.StaticField("sharedDefaultMaterial", &G::Statics::sharedDefaultMaterial);
    builder.StaticField("sharedWhiteTexture", &G::Statics::sharedWhiteTexture);
    builder.StaticField("sharedWorkMesh", &G::Statics::sharedWorkMesh);
    builder.StaticField("sharedVertexHelper", &G::Statics::sharedVertexHelper);
    // Three members are serialized: material, colour and the raycast flag. Their quoted names are
    // the keys of saved data; the caches, dirty flags and listeners below are runtime state and
    // carry no SerializeField.
    builder.Field("m_AssignedMaterial", &G::assignedMaterial)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_Mat");
    builder.Field("m_BaseColour", &G::baseColour).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_AcceptsRaycasts", &G::acceptsRaycasts).Attribute<QuarnEngine::SerializeField>();
    builder.Field("cachedRectTransform", &G::cachedRectTransform).Field("cachedCanvasRenderer", &G::cachedCanvasRenderer);
    builder.Field("cachedCanvas", &G::cachedCanvas).Field("geometryDirty", &G::geometryDirty);
    builder.Field("materialDirty", &G::materialDirty).Field("layoutDirtyListeners", &G::layoutDirtyListeners);
    builder.Field("geometryDirtyListeners", &G::geometryDirtyListeners);
    builder.Field("materialDirtyListeners", &G::materialDirtyListeners).Field("colourFader", &G::colourFader);
    builder.Field("useLegacyMeshPath", &G::useLegacyMeshPath);
    builder.Virtual("GetColour", &V::GetColour).Virtual("SetColour", &V::SetColour);
    builder.Virtual("GetAcceptsRaycasts", &V::GetAcceptsRaycasts).Virtual("SetAcceptsRaycasts", &V::SetAcceptsRaycasts);
    builder.Virtual("MarkAllDirty", &V::MarkAllDirty).Virtual("MarkLayoutDirty", &V::MarkLayoutDirty);
    builder.Virtual("MarkGeometryDirty", &V::MarkGeometryDirty).Virtual("MarkMaterialDirty", &V::MarkMaterialDirty);
    builder.Virtual("GetDefaultMaterial", &V::GetDefaultMaterial).Virtual("GetMaterial", &V::GetMaterial);
    builder.Virtual("AssignMaterial", &V::AssignMaterial).Virtual("GetRenderMaterial", &V::GetRenderMaterial);
    builder.Virtual("GetPrimaryTexture", &V::GetPrimaryTexture).Virtual("RunRebuildStage", &V::RunRebuildStage);
    builder.Virtual("OnLayoutRebuildDone", &V::OnLayoutRebuildDone).Virtual("OnGraphicRebuildDone", &V::OnGraphicRebuildDone);
    builder.Virtual("ApplyMaterial", &V::ApplyMaterial, kMethodAttrFamily);
    builder.Virtual("RegenerateGeometry", &V::RegenerateGeometry, kMethodAttrFamily);
    // Two overloads again under one managed name: a managed override taking a Mesh fills the
    // legacy slot, one taking a VertexHelper the other.
    builder.Virtual("OnPopulateMesh", &V::OnPopulateMeshLegacy, kMethodAttrFamily)
        .Attribute<System::ObsoleteAttribute>("Use OnPopulateMesh(VertexHelper vh) instead.");
    builder.Virtual("OnPopulateMesh", &V::OnPopulateMesh, kMethodAttrFamily);
    builder.Virtual("SnapToNativeSize", &V::SnapToNativeSize).Virtual("TestRaycast", &V::TestRaycast);
    // The second FadeColourTo is the overload with useRGB, kept in C++ as FadeColourToChannels.
    builder.Virtual("FadeColourTo", &V::FadeColourTo).Virtual("FadeColourTo", &V::FadeColourToChannels);
    builder.Virtual("FadeAlphaTo", &V::FadeAlphaTo);
    builder.Method("GetRectTransform", &G::GetRectTransform, kPublic).Method("GetCanvasRenderer", &G::GetCanvasRenderer, kPublic);
    builder.Method("GetCanvas", &G::GetCanvas, kPublic).Method("GetDepth", &G::GetDepth, kPublic);
    builder.Method("SnapPointToPixels", &G::SnapPointToPixels, kPublic);
    builder.Method("GetPixelSnappedRect", &G::GetPixelSnappedRect, kPublic);
    builder.Method("AddLayoutDirtyListener", &G::AddLayoutDirtyListener, kPublic);
    builder.Method("RemoveLayoutDirtyListener", &G::RemoveLayoutDirtyListener, kPublic);
    builder.Method("AddGeometryDirtyListener", &G::AddGeometryDirtyListener, kPublic);
    builder.Method("RemoveGeometryDirtyListener", &G::RemoveGeometryDirtyListener, kPublic);
    builder.Method("AddMaterialDirtyListener", &G::AddMaterialDirtyListener, kPublic);
    builder.Method("RemoveMaterialDirtyListener", &G::RemoveMaterialDirtyListener, kPublic);
    builder.Method("GetSharedDefaultMaterial", &G::GetSharedDefaultMaterial, kPublic);
    builder.Method("GetSharedWorkMesh", &G::GetSharedWorkMesh, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CanvasGraphicDirectory)
{
    typedef QuarnEngine::UI::CanvasGraphicDirectory D;
    builder.Name("QuarnEngine.UI", "CanvasGraphicDirectory").Attributes(kTypeAttrPublic);
    builder.Field("graphicsByCanvas", &D::graphicsByCanvas);
    builder.Statics<D::Statics>();
    builder.StaticConstructor(&D::InitStatics);
    // InitStatics sets only emptyGraphics; instance stays null until get_Instance is first called.
    builder.StaticField("instance", &D::Statics::instance).StaticField("emptyGraphics", &D::Statics::emptyGraphics);
    builder.Method("Enroll", &D::Enroll).Method("Withdraw", &D::Withdraw).Method("GetGraphics", &D::GetGraphics);
}
