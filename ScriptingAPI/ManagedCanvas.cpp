/*
 * Gives scripts the canvas classes: Canvas, CanvasGroup and CanvasRenderer, with the render mode
 * enum, the raycast filter interface and the will-render delegate. Most members look up an engine
 * native by its full managed signature and call it with the object as first argument. A smaller
 * part is real code here: the static will-render event, the group's raycast answer, and renderer
 * members that copy values or combine several internal calls. The blocks at the end describe each
 * type to the runtime, and AddCanvasClasses puts them into the assembly. A member's C++ signature,
 * its lookup string, its call typedef and its registration have to change together.
 */
#include "ScriptingAPI/ManagedCanvas.h"

#include <algorithm>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/StaticEvent.h"

using namespace QuarnEngine;

namespace
{
// The shapes of the natives, one typedef per signature, shared by members of the same shape.
// Natives are plain functions, so the object that a member has as this becomes an explicit first
// parameter.
typedef RenderMode CanvasGetModeCall(Canvas* self);
typedef void CanvasSetModeCall(Canvas* self, RenderMode value);
typedef Bool CanvasGetBoolCall(Canvas* self);
typedef void CanvasSetBoolCall(Canvas* self, Bool value);
typedef Camera* CanvasGetCameraCall(Canvas* self);
typedef void CanvasSetCameraCall(Canvas* self, Camera* value);
typedef float CanvasGetFloatCall(Canvas* self);
typedef void CanvasSetFloatCall(Canvas* self, float value);
typedef int32_t CanvasGetIntCall(Canvas* self);
typedef void CanvasSetIntCall(Canvas* self, int32_t value);
typedef void CanvasSetStringCall(Canvas* self, ManagedString* value);
typedef Canvas* CanvasGetCanvasCall(Canvas* self);
// No self: both users of this shape are static material getters.
typedef Material* CanvasMaterialCall();

typedef float GroupGetFloatCall(CanvasGroup* self);
typedef void GroupSetFloatCall(CanvasGroup* self, float value);
typedef Bool GroupGetBoolCall(CanvasGroup* self);
typedef void GroupSetBoolCall(CanvasGroup* self, Bool value);

// Serves both SetColor and GetColor: the pointer is read by the one native and filled by the
// other, so the type alone does not tell the direction.
typedef void RendererColorCall(CanvasRenderer* self, Color* color);
typedef void RendererRectCall(CanvasRenderer* self, Rect* rect);
typedef void RendererPlainCall(CanvasRenderer* self);
typedef void RendererSetBoolCall(CanvasRenderer* self, Bool value);
typedef Bool RendererGetBoolCall(CanvasRenderer* self);
typedef int32_t RendererGetIntCall(CanvasRenderer* self);
typedef void RendererSetIntCall(CanvasRenderer* self, int32_t value);
// Shared by SetMaterial and SetPopMaterial; only the lookup string decides which of the two is
// called.
typedef void RendererMaterialCall(CanvasRenderer* self, Material* material, int32_t index);
typedef void RendererTextureCall(CanvasRenderer* self, Texture* texture);
typedef void RendererMeshCall(CanvasRenderer* self, Mesh* mesh);
// The vertex stream calls are static, so the first parameter is the vertex list and not a
// renderer. The lists travel as plain objects, whatever their element type.
typedef void RendererSplitCall(ManagedObject* verts, ManagedObject* positions, ManagedObject* colors, ManagedObject* uv0S,
                               ManagedObject* uv1S, ManagedObject* normals, ManagedObject* tangents);
typedef void RendererIndicesCall(ManagedObject* verts, ManagedObject* indices);
typedef void RendererCreateCall(ManagedObject* verts, ManagedObject* positions, ManagedObject* colors, ManagedObject* uv0S,
                                ManagedObject* uv1S, ManagedObject* normals, ManagedObject* tangents,
                                ManagedObject* indices);

// The one place the event's storage is reached. The Statics struct is the same one that the Canvas
// registration below declares to the runtime, so script-side and C++ access meet in one field.
Canvas::Statics& CanvasStatics()
{
    return mr::StaticsOf<Canvas, Canvas::Statics>();
}
}  // namespace

// --- Canvas: the will-render event ---

void Canvas::add_willRenderCanvases(WillRenderCanvases* handler)
{
    // The static field itself is handed over, because adding a handler has to change the stored
    // delegate and not a local copy. The remove accessor works on the same field.
    quarnapi::AddToEvent(CanvasStatics().willRenderCanvases, handler);
}

void Canvas::remove_willRenderCanvases(WillRenderCanvases* handler)
{
    quarnapi::RemoveFromEvent(CanvasStatics().willRenderCanvases, handler);
}

// Raises the event. With no handlers the field is null and the call does nothing, so it can be
// sent without asking first whether anyone listens.
void Canvas::SendWillRenderCanvases()
{
    // Read once: a handler added or removed by a handler counts from the
    // next time.
    if (WillRenderCanvases* handlers = CanvasStatics().willRenderCanvases)
        handlers->Invoke();
}

void Canvas::ForceUpdateCanvases()
{
    // Forcing an update is only raising the event: the handlers run inside this call and have
    // finished when it returns. No native is called from here, so whatever gets updated is the
    // handlers' work.
    SendWillRenderCanvases();
}

// --- Canvas: internal calls ---

RenderMode Canvas::get_renderMode()
{
    // The pattern of all internal calls below. The template takes the native's full managed
    // signature and its C++ shape, the first pair of brackets yields the function, and the second
    // calls it. The compiler cannot check the string against the typedef, so a mismatch between
    // them would go unnoticed until run time.
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_renderMode()", CanvasGetModeCall>()(this);
}

void Canvas::set_renderMode(RenderMode value)
{
    // The parameter types in the string are managed names: an engine type carries its namespace,
    // while int32_t, float and Bool are written System.Int32, System.Single and System.Boolean.
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_renderMode(QuarnEngine.RenderMode)", CanvasSetModeCall>()(this, value);
}

Bool Canvas::get_isRootCanvas()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_isRootCanvas()", CanvasGetBoolCall>()(this);
}

Camera* Canvas::get_worldCamera()
{
    // The returned camera is passed on as it came, null included, so callers have to check it.
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_worldCamera()", CanvasGetCameraCall>()(this);
}

void Canvas::set_worldCamera(Camera* value)
{
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_worldCamera(QuarnEngine.Camera)", CanvasSetCameraCall>()(this, value);
}

float Canvas::get_scaleFactor()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_scaleFactor()", CanvasGetFloatCall>()(this);
}

void Canvas::set_scaleFactor(float value)
{
    // The value goes to the native unchanged; no range is checked on this side, for zero or
    // negative factors either.
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_scaleFactor(System.Single)", CanvasSetFloatCall>()(this, value);
}

float Canvas::get_referencePixelsPerUnit()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_referencePixelsPerUnit()", CanvasGetFloatCall>()(this);
}

void Canvas::set_referencePixelsPerUnit(float value)
{
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_referencePixelsPerUnit(System.Single)", CanvasSetFloatCall>()(this,
                                                                                                                value);
}

Bool Canvas::get_pixelPerfect()
{
    // Read-only for scripts: there is no matching setter, as with the root flag, render order,
    // target display and root canvas.
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_pixelPerfect()", CanvasGetBoolCall>()(this);
}

int32_t Canvas::get_renderOrder()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_renderOrder()", CanvasGetIntCall>()(this);
}

Bool Canvas::get_overrideSorting()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_overrideSorting()", CanvasGetBoolCall>()(this);
}

void Canvas::set_overrideSorting(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_overrideSorting(System.Boolean)", CanvasSetBoolCall>()(this, value);
}

int32_t Canvas::get_sortingOrder()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_sortingOrder()", CanvasGetIntCall>()(this);
}

void Canvas::set_sortingOrder(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_sortingOrder(System.Int32)", CanvasSetIntCall>()(this, value);
}

int32_t Canvas::get_targetDisplay()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_targetDisplay()", CanvasGetIntCall>()(this);
}

int32_t Canvas::get_sortingLayerID()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_sortingLayerID()", CanvasGetIntCall>()(this);
}

void Canvas::set_sortingLayerID(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_sortingLayerID(System.Int32)", CanvasSetIntCall>()(this, value);
}

// The layer can be set by name or by ID but is read back only by ID, since no getter for the name
// is registered.
void Canvas::set_sortingLayerName(ManagedString* value)
{
    quarnapi::InternalCall<"QuarnEngine.Canvas::set_sortingLayerName(System.String)", CanvasSetStringCall>()(this, value);
}

Canvas* Canvas::get_rootCanvas()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::get_rootCanvas()", CanvasGetCanvasCall>()(this);
}

Material* Canvas::GetDefaultCanvasMaterial()
{
    // A static member, so the second pair of brackets is empty: there is no object to pass.
    return quarnapi::InternalCall<"QuarnEngine.Canvas::GetDefaultCanvasMaterial()", CanvasMaterialCall>()();
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return quarnapi::InternalCall<"QuarnEngine.Canvas::GetETC1SupportedCanvasMaterial()", CanvasMaterialCall>()();
}

// --- The raycast location filter ---

namespace
{
// Fits the method to the interface table's slot: the table passes any object and the point by
// value, while the method wants a CanvasGroup and a reference. The unchecked cast holds because
// this function sits only in kGroupFilterTable, which is registered for CanvasGroup alone.
Bool GroupLocationValid(ManagedObject* self, Vector2 screenPoint, Camera* eventCamera)
{
    return static_cast<CanvasGroup*>(self)->IsRaycastLocationValid(screenPoint, eventCamera);
}
// Registered by address in the CanvasGroup block below, so it has to outlive the class; as a
// namespace-scope constant it does.
const IRaycastLocationFilterVTable kGroupFilterTable = {&GroupLocationValid};
}  // namespace

// Lets C++ code ask any managed object for its location filter without knowing its class. The
// table found belongs to the class and not to the object, so the caller passes the object again as
// self when it calls through it.
const IRaycastLocationFilterVTable* QuarnEngine::RaycastLocationFilterOf(ManagedObject* object)
{
    // The class is read from the object on the next step, so null has to be answered first.
    if (object == nullptr)
        return nullptr;
    // The runtime's lookup is not typed by interface, so the cast relies on each implementing
    // class having registered a table of exactly this struct, as CanvasGroup does.
    return static_cast<const IRaycastLocationFilterVTable*>(
        mr::ClassGetInterfaceTable(object->klass, mr::ClassOf<IRaycastLocationFilter>()));
}

// --- CanvasGroup ---

Bool CanvasGroup::IsRaycastLocationValid(const Vector2&, Camera*)
{
    // Point and camera are ignored: a group accepts every location or none, according to its
    // blocksRaycasts setting. The setting is asked for on each call, so a change made by a script
    // counts from the next query.
    return get_blocksRaycasts();
}

float CanvasGroup::get_alpha()
{
    return quarnapi::InternalCall<"QuarnEngine.CanvasGroup::get_alpha()", GroupGetFloatCall>()(this);
}

// The alpha is passed as given; nothing is clamped here, so 1.5 reaches the native as 1.5.
void CanvasGroup::set_alpha(float value)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasGroup::set_alpha(System.Single)", GroupSetFloatCall>()(this, value);
}

Bool CanvasGroup::get_interactable()
{
    return quarnapi::InternalCall<"QuarnEngine.CanvasGroup::get_interactable()", GroupGetBoolCall>()(this);
}

void CanvasGroup::set_interactable(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasGroup::set_interactable(System.Boolean)", GroupSetBoolCall>()(this, value);
}

Bool CanvasGroup::get_blocksRaycasts()
{
    return quarnapi::InternalCall<"QuarnEngine.CanvasGroup::get_blocksRaycasts()", GroupGetBoolCall>()(this);
}

void CanvasGroup::set_blocksRaycasts(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasGroup::set_blocksRaycasts(System.Boolean)", GroupSetBoolCall>()(this, value);
}

Bool CanvasGroup::get_ignoreParentGroups()
{
    // Read-only here, unlike the other three group properties, which have setters.
    return quarnapi::InternalCall<"QuarnEngine.CanvasGroup::get_ignoreParentGroups()", GroupGetBoolCall>()(this);
}

// --- CanvasRenderer: managed members ---

void CanvasRenderer::SetColor(const Color& color)
{
    // The internal call takes a non-const reference, so it is given a copy: whatever the native
    // writes there cannot reach the caller's constant color.
    quarnapi::CallWithCopies(&CanvasRenderer::INTERNAL_CALL_SetColor, this, color);
}

Color CanvasRenderer::GetColor()
{
    // The reverse direction: the internal call fills a color through its reference, and that color
    // is returned by value.
    return quarnapi::CallForResult(&CanvasRenderer::INTERNAL_CALL_GetColor, this);
}

void CanvasRenderer::EnableRectClipping(const Rect& rect)
{
    // Copied for the same reason as the color in SetColor. DisableRectClipping is the counterpart
    // and needs no rectangle.
    quarnapi::CallWithCopies(&CanvasRenderer::INTERNAL_CALL_EnableRectClipping, this, rect);
}

// The short form for a renderer with one main material. It touches slot 0 and the texture only;
// materials in higher slots are not sent again.
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // Makes sure there is a slot 0 before the next line fills it, without dropping slots already
    // in use: a count of 0 becomes 1, while a count of 3 is written back as 3. Setting a plain 1
    // would cut the other materials off.
    set_materialCount(std::max<int32_t>(1, get_materialCount()));
    // The integer argument selects the internal-call overload, so this does not call itself.
    SetMaterial(material, 0);
    SetTexture(texture);
}

// Splitting takes two internal calls, one for the vertex attributes and one for the indices, and
// both get the same vertex list. Creating a stream, the other direction, is done by a single call
// that takes the indices along.
void CanvasRenderer::SplitUIVertexStreams(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                          List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector3>* normals,
                                          List<Vector4>* tangents, List<int32_t>* indices)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
    SplitIndiciesStreamsInternal(verts, indices);
}

void CanvasRenderer::CreateUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                          List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector3>* normals,
                                          List<Vector4>* tangents, List<int32_t>* indices)
{
    CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, normals, tangents, indices);
}

void CanvasRenderer::AddUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                       List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector3>* normals,
                                       List<Vector4>* tangents)
{
    // The same internal call as the first half of SplitUIVertexStreams; the difference is only
    // that no index list is involved.
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
}

// --- CanvasRenderer: internal calls ---

void CanvasRenderer::INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color)
{
    // The INTERNAL_CALL_ forms receive the renderer as a parameter, so the lookup string names it
    // as first parameter type, which the ordinary members leave out. The & marks a by-reference
    // value, and the C++ reference is turned into the pointer that the native's shape expects.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::INTERNAL_CALL_SetColor(QuarnEngine.CanvasRenderer,QuarnEngine.Color&)",
                           RendererColorCall>()(self, &color);
}

void CanvasRenderer::INTERNAL_CALL_GetColor(CanvasRenderer* self, Color& value)
{
    // Here the native writes through the pointer, so value is an output; GetColor supplies the
    // storage for it.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::INTERNAL_CALL_GetColor(QuarnEngine.CanvasRenderer,QuarnEngine.Color&)",
                           RendererColorCall>()(self, &value);
}

void CanvasRenderer::INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect)
{
    // The two adjacent literals join into one name. Nothing may be added at the break, not even a
    // space, or the lookup would ask for a different signature.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(QuarnEngine.CanvasRenderer,"
                           "QuarnEngine.Rect&)",
                           RendererRectCall>()(self, &rect);
}

void CanvasRenderer::DisableRectClipping()
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::DisableRectClipping()", RendererPlainCall>()(this);
}

void CanvasRenderer::set_hasPopInstruction(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)", RendererSetBoolCall>()(this,
                                                                                                                     value);
}

int32_t CanvasRenderer::get_materialCount()
{
    // Also read by the texture form of SetMaterial, which uses it to keep the existing slots.
    return quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::get_materialCount()", RendererGetIntCall>()(this);
}

void CanvasRenderer::set_materialCount(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::set_materialCount(System.Int32)", RendererSetIntCall>()(this, value);
}

// The overload that reaches the native. The index is not checked against the material count here,
// so callers raise the count first, as the texture form does.
void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::SetMaterial(QuarnEngine.Material,System.Int32)",
                           RendererMaterialCall>()(this, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::SetTexture(QuarnEngine.Texture)", RendererTextureCall>()(this,
                                                                                                              texture);
}

void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    // Pop materials have a count of their own, apart from set_materialCount.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::set_popMaterialCount(System.Int32)", RendererSetIntCall>()(this,
                                                                                                                value);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    // Same shape as SetMaterial, but nothing on this side raises the pop count for the caller, so
    // set_popMaterialCount is a separate step.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::SetPopMaterial(QuarnEngine.Material,System.Int32)",
                           RendererMaterialCall>()(this, material, index);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    // A second texture channel beside SetTexture: the shape is the same and the calls are
    // independent, so setting one does not send the other.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::SetAlphaTexture(QuarnEngine.Texture)", RendererTextureCall>()(
        this, texture);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::SetMesh(QuarnEngine.Mesh)", RendererMeshCall>()(this, mesh);
}

void CanvasRenderer::Clear()
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::Clear()", RendererPlainCall>()(this);
}

void CanvasRenderer::SplitUIVertexStreamsInternal(ManagedObject* verts, ManagedObject* positions, ManagedObject* colors,
                                                  ManagedObject* uv0S, ManagedObject* uv1S, ManagedObject* normals,
                                                  ManagedObject* tangents)
{
    // All seven parameters have the same type, in the string as in C++, so only their order tells
    // them apart. Two lists swapped by mistake would still compile; the order is vertices,
    // positions, colors, uv0, uv1, normals, tangents.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,"
                           "System.Object,System.Object,System.Object,System.Object,System.Object)",
                           RendererSplitCall>()(verts, positions, colors, uv0S, uv1S, normals, tangents);
}

void CanvasRenderer::SplitIndiciesStreamsInternal(ManagedObject* verts, ManagedObject* indices)
{
    // The spelling Indicies is part of the looked-up name and stands in the registration too, so
    // it cannot be changed in one place alone.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)",
                           RendererIndicesCall>()(verts, indices);
}

void CanvasRenderer::CreateUIVertexStreamInternal(ManagedObject* verts, ManagedObject* positions, ManagedObject* colors,
                                                  ManagedObject* uv0S, ManagedObject* uv1S, ManagedObject* normals,
                                                  ManagedObject* tangents, ManagedObject* indices)
{
    // The split call's seven lists in the same order, with the indices added as the eighth, which
    // is why the string has eight System.Object entries.
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,"
                           "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)",
                           RendererCreateCall>()(verts, positions, colors, uv0S, uv1S, normals, tangents, indices);
}

Bool CanvasRenderer::get_cull()
{
    return quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::get_cull()", RendererGetBoolCall>()(this);
}

void CanvasRenderer::set_cull(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::set_cull(System.Boolean)", RendererSetBoolCall>()(this, value);
}

int32_t CanvasRenderer::get_absoluteDepth()
{
    // Depth and the moved flag can only be read by scripts; no setters are registered for them.
    return quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::get_absoluteDepth()", RendererGetIntCall>()(this);
}

Bool CanvasRenderer::get_hasMoved()
{
    return quarnapi::InternalCall<"QuarnEngine.CanvasRenderer::get_hasMoved()", RendererGetBoolCall>()(this);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RenderMode)
{
    // Only the name and the attributes are described here; the enum's values are not listed.
    builder.Name("QuarnEngine", "RenderMode").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Canvas::WillRenderCanvases)
{
    // The namespace is empty because a nested type has none of its own in .NET metadata: it is
    // found through its enclosing class, which the next line names.
    mr::DescribeDelegate(builder, "", "WillRenderCanvases");
    builder.NestedIn<QuarnEngine::Canvas>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Canvas)
{
    typedef QuarnEngine::Canvas C;
    const uint32_t kPublic = kMethodAttrPublic;
    // SpecialName is how .NET metadata marks property and event accessors. Ordinary methods such
    // as ForceUpdateCanvases use kPublic, and members not meant for scripts use kInternal.
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    const uint32_t kInternal = kMethodAttrPrivate;
    builder.Name("QuarnEngine", "Canvas").Base<Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // Declares the struct that holds the class's static fields; the next line then names the
    // event's field within it. CanvasStatics reads the same struct.
    builder.Statics<C::Statics>();
    builder.StaticField("willRenderCanvases", &C::Statics::willRenderCanvases);
    builder.Method("add_willRenderCanvases", &C::add_willRenderCanvases, kAccessor);
    builder.Method("remove_willRenderCanvases", &C::remove_willRenderCanvases, kAccessor);
    // Private to scripts, who raise the event through ForceUpdateCanvases instead.
    builder.Method("SendWillRenderCanvases", &C::SendWillRenderCanvases, kInternal);
    builder.Method("ForceUpdateCanvases", &C::ForceUpdateCanvases, kPublic);
    // From here on the members are internal calls, registered through the macro; the four above
    // have bodies of their own and use the builder's plain Method.
    QUARN_INTERNAL_CALL_METHOD("get_renderMode", &C::get_renderMode, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_renderMode", &C::set_renderMode, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isRootCanvas", &C::get_isRootCanvas, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_worldCamera", &C::get_worldCamera, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_worldCamera", &C::set_worldCamera, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_scaleFactor", &C::get_scaleFactor, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_scaleFactor", &C::set_scaleFactor, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_referencePixelsPerUnit", &C::get_referencePixelsPerUnit, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_referencePixelsPerUnit", &C::set_referencePixelsPerUnit, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_pixelPerfect", &C::get_pixelPerfect, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_renderOrder", &C::get_renderOrder, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_overrideSorting", &C::get_overrideSorting, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_overrideSorting", &C::set_overrideSorting, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_sortingOrder", &C::get_sortingOrder, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sortingOrder", &C::set_sortingOrder, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_targetDisplay", &C::get_targetDisplay, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_sortingLayerID", &C::get_sortingLayerID, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sortingLayerID", &C::set_sortingLayerID, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_sortingLayerName", &C::set_sortingLayerName, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_rootCanvas", &C::get_rootCanvas, kAccessor);
    // Methods and not properties despite taking no arguments, hence kPublic and not kAccessor.
    QUARN_INTERNAL_CALL_METHOD("GetDefaultCanvasMaterial", &C::GetDefaultCanvasMaterial, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetETC1SupportedCanvasMaterial", &C::GetETC1SupportedCanvasMaterial, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::IRaycastLocationFilter)
{
    builder.Name("QuarnEngine", "IRaycastLocationFilter").Interface().Attributes(kTypeAttrPublic);
    // The interface's single slot, given as a member of the table struct. A class that implements
    // the interface supplies a filled table of that struct.
    builder.Virtual("IsLocationValid", &QuarnEngine::IRaycastLocationFilterVTable::IsLocationValid);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CanvasGroup)
{
    typedef QuarnEngine::CanvasGroup G;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "CanvasGroup").Base<Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // Ties the table to the class, so that RaycastLocationFilterOf finds GroupLocationValid for a
    // CanvasGroup.
    builder.Implements<QuarnEngine::IRaycastLocationFilter>(&kGroupFilterTable);
    // Virtual because .NET requires it of methods that implement an interface.
    builder.Method("IsRaycastLocationValid", &G::IsRaycastLocationValid, kMethodAttrPublic | kMethodAttrVirtual);
    QUARN_INTERNAL_CALL_METHOD("get_alpha", &G::get_alpha, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_alpha", &G::set_alpha, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_interactable", &G::get_interactable, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_interactable", &G::set_interactable, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_blocksRaycasts", &G::get_blocksRaycasts, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_blocksRaycasts", &G::set_blocksRaycasts, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_ignoreParentGroups", &G::get_ignoreParentGroups, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CanvasRenderer)
{
    typedef QuarnEngine::CanvasRenderer R;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    const uint32_t kInternal = kMethodAttrPrivate;
    builder.Name("QuarnEngine", "CanvasRenderer").Base<Component>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("SetColor", &R::SetColor, kPublic).Method("GetColor", &R::GetColor, kPublic);
    builder.Method("EnableRectClipping", &R::EnableRectClipping, kPublic);
    // SetMaterial is overloaded, so its address is ambiguous until the cast picks one. This is the
    // managed form with a body here; the index form is registered below as an internal call.
    builder.Method("SetMaterial", static_cast<void (R::*)(Material*, Texture*)>(&R::SetMaterial), kPublic);
    builder.Method("SplitUIVertexStreams", &R::SplitUIVertexStreams, kPublic);
    builder.Method("CreateUIVertexStream", &R::CreateUIVertexStream, kPublic);
    builder.Method("AddUIVertexStream", &R::AddUIVertexStream, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_SetColor", &R::INTERNAL_CALL_SetColor, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetColor", &R::INTERNAL_CALL_GetColor, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_EnableRectClipping", &R::INTERNAL_CALL_EnableRectClipping, kInternal);
    QUARN_INTERNAL_CALL_METHOD("DisableRectClipping", &R::DisableRectClipping, kPublic);
    QUARN_INTERNAL_CALL_METHOD("set_hasPopInstruction", &R::set_hasPopInstruction, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_materialCount", &R::get_materialCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_materialCount", &R::set_materialCount, kAccessor);
    // The other overload. Both share the managed name and are told apart by their parameter types.
    QUARN_INTERNAL_CALL_METHOD("SetMaterial", static_cast<void (R::*)(Material*, int32_t)>(&R::SetMaterial), kPublic);
    QUARN_INTERNAL_CALL_METHOD("SetTexture", &R::SetTexture, kPublic);
    QUARN_INTERNAL_CALL_METHOD("set_popMaterialCount", &R::set_popMaterialCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("SetPopMaterial", &R::SetPopMaterial, kPublic);
    QUARN_INTERNAL_CALL_METHOD("SetAlphaTexture", &R::SetAlphaTexture, kPublic);
    QUARN_INTERNAL_CALL_METHOD("SetMesh", &R::SetMesh, kPublic);
    QUARN_INTERNAL_CALL_METHOD("Clear", &R::Clear, kPublic);
    // The three stream calls stay private; scripts reach them through the typed public methods
    // above, which keeps the list element types checked.
    QUARN_INTERNAL_CALL_METHOD("SplitUIVertexStreamsInternal", &R::SplitUIVertexStreamsInternal, kInternal);
    QUARN_INTERNAL_CALL_METHOD("SplitIndiciesStreamsInternal", &R::SplitIndiciesStreamsInternal, kInternal);
    QUARN_INTERNAL_CALL_METHOD("CreateUIVertexStreamInternal", &R::CreateUIVertexStreamInternal, kInternal);
    QUARN_INTERNAL_CALL_METHOD("get_cull", &R::get_cull, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_cull", &R::set_cull, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_absoluteDepth", &R::get_absoluteDepth, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_hasMoved", &R::get_hasMoved, kAccessor);
}

namespace quarnapi
{
// Each type described above has its line here, the nested delegate included: it is added on its
// own and not along with Canvas. A new type needs both its description and a line in this list.
void AddCanvasClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::RenderMode>();
    assembly.Add<QuarnEngine::Canvas>();
    assembly.Add<QuarnEngine::Canvas::WillRenderCanvases>();
    assembly.Add<QuarnEngine::IRaycastLocationFilter>();
    assembly.Add<QuarnEngine::CanvasGroup>();
    assembly.Add<QuarnEngine::CanvasRenderer>();
}
}
