// QuarnEngine.Canvas, CanvasGroup and CanvasRenderer as scripts see them: the
// UI canvas system's wrappers of their internal calls, the canvas's static
// will-render event (raised by SendWillRenderCanvases, which the engine calls
// by name once a frame before it updates the canvases, and by
// ForceUpdateCanvases on demand), and the renderer's conversions between a UI
// vertex list and separate vertex streams. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Material;
struct Mesh;
struct UIVertex;

// How a canvas draws: over the screen, through a camera, in the world.
enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

struct Canvas : Behaviour
{
    // The will-render event's callable type (no arguments).
    struct WillRenderCanvases : mr::DelegateOf<void> {};
    struct Statics
    {
        WillRenderCanvases* willRenderCanvases;
    };

    static void add_willRenderCanvases(WillRenderCanvases* handler);
    static void remove_willRenderCanvases(WillRenderCanvases* handler);
    // Invokes willRenderCanvases when it is not null (the engine calls it by
    // name); ForceUpdateCanvases calls it.
    static void SendWillRenderCanvases();
    static void ForceUpdateCanvases();

    // Internal calls.
    RenderMode get_renderMode();
    void set_renderMode(RenderMode value);
    Bool get_isRootCanvas();
    Camera* get_worldCamera();
    void set_worldCamera(Camera* value);
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    Bool get_pixelPerfect();
    int32_t get_renderOrder();
    Bool get_overrideSorting();
    void set_overrideSorting(Bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    void set_sortingLayerName(ManagedString* value);
    Canvas* get_rootCanvas();
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();
};

// What may veto a raycast hit of the UI at a screen point: the UI's graphic
// raycaster asks every filter on a hit graphic's object and its ancestors.
struct IRaycastLocationFilter : ManagedObject {};
struct IRaycastLocationFilterVTable
{
    Bool (*IsLocationValid)(ManagedObject* self, Vector2 screenPoint, Camera* eventCamera);
};
// The object's filter table, null when its class implements none.
const IRaycastLocationFilterVTable* RaycastLocationFilterOf(ManagedObject* object);

// A filter: its blocks-raycasts flag.
struct CanvasGroup : Behaviour
{
    // The group's blocksRaycasts; the point and camera are not looked at.
    Bool IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera);

    // Internal calls.
    float get_alpha();
    void set_alpha(float value);
    Bool get_interactable();
    void set_interactable(Bool value);
    Bool get_blocksRaycasts();
    void set_blocksRaycasts(Bool value);
    Bool get_ignoreParentGroups();
};

struct CanvasRenderer : Component
{
    template<class T>
    using List = System::Collections::Generic::List<T>;

    void SetColor(const Color& color);
    Color GetColor();
    void EnableRectClipping(const Rect& rect);
    // Material slot 0 and the texture, with at least one material slot.
    void SetMaterial(Material* material, Texture* texture);
    // The vertex list split into the six streams, then its indices.
    static void SplitUIVertexStreams(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                     List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector3>* normals,
                                     List<Vector4>* tangents, List<int32_t>* indices);
    // The vertex list built from the streams and indices.
    static void CreateUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                     List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector3>* normals,
                                     List<Vector4>* tangents, List<int32_t>* indices);
    // The vertex list split into the six streams, without indices.
    static void AddUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                  List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector3>* normals,
                                  List<Vector4>* tangents);

    // Internal calls.
    static void INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color);
    static void INTERNAL_CALL_GetColor(CanvasRenderer* self, Color& value);
    static void INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect);
    void DisableRectClipping();
    void set_hasPopInstruction(Bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void SetMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Material* material, int32_t index);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();
    static void SplitUIVertexStreamsInternal(ManagedObject* verts, ManagedObject* positions, ManagedObject* colors,
                                             ManagedObject* uv0S, ManagedObject* uv1S, ManagedObject* normals,
                                             ManagedObject* tangents);
    static void SplitIndiciesStreamsInternal(ManagedObject* verts, ManagedObject* indices);
    static void CreateUIVertexStreamInternal(ManagedObject* verts, ManagedObject* positions, ManagedObject* colors,
                                             ManagedObject* uv0S, ManagedObject* uv1S, ManagedObject* normals,
                                             ManagedObject* tangents, ManagedObject* indices);
    Bool get_cull();
    void set_cull(Bool value);
    int32_t get_absoluteDepth();
    Bool get_hasMoved();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RenderMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Canvas);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Canvas::WillRenderCanvases);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::IRaycastLocationFilter);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CanvasGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CanvasRenderer);

namespace quarnapi
{
void AddCanvasClasses(mr::AssemblyBuilder& assembly);
}
