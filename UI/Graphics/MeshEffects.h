// The mesh effects: components that edit their object's graphic's geometry
// after it was populated (IMeshModifier, CanvasGraphic.h).
//
//   BaseMeshEffect   the effects' base: its graphic (the object's
//                    CanvasGraphic, looked up again once gone) marks its
//                    geometry when the effect is enabled, disabled or
//                    animated; the legacy ModifyMesh (mesh) runs the builder
//                    form over a temporary builder made from the mesh and
//                    writes it back, the builder's streams returned on every
//                    path
//   Shadow           a shifted, recoloured copy drawn under the geometry:
//                    the geometry as a triangle list, each vertex copied in
//                    its place (moved by the offset, the shadow's colour, its
//                    alpha times the source's / 255 when multiplyGraphicAlpha)
//                    with the source moved to the end; a quad gives 12
//                    vertices. The offset is clamped to [-600, 600] per axis
//                    and an equal one marks nothing; the colour and the flag
//                    mark always
//   Outline          four such copies, (+x, +y), (+x, -y), (-x, +y),
//                    (-x, -y), then the source: a quad gives 30 vertices
//   PositionAsUV1    each vertex's x and y into its second UV set, even when
//                    the effect is disabled
//
// Shadow and Outline do nothing while not active and enabled. Their working
// lists come from the list recyclers and grow once, up front. Main thread
// only.
#pragma once

#include "UI/EventSystem/UIComponent.h"
#include "UI/Graphics/CanvasGraphic.h"

namespace QuarnEngine::UI
{
struct BaseMeshEffect;

struct BaseMeshEffectVTable : UIComponentVTable
{
    void (*ModifyMeshLegacy)(BaseMeshEffect* self, Mesh* mesh);
    void (*ModifyMesh)(BaseMeshEffect* self, VertexHelper* builder);
};
extern const BaseMeshEffectVTable kBaseMeshEffectTable;

struct BaseMeshEffect : UIComponent
{
    CanvasGraphic* targetGraphic;

    const BaseMeshEffectVTable* EffectTable() const { return static_cast<const BaseMeshEffectVTable*>(klass->vtable); }

    CanvasGraphic* GetTargetGraphic();
    void ModifyMesh(Mesh* mesh) { EffectTable()->ModifyMeshLegacy(this, mesh); }
    void ModifyMesh(VertexHelper* builder) { EffectTable()->ModifyMesh(this, builder); }

    static void ModifyMeshLegacyBase(BaseMeshEffect* self, Mesh* mesh);
    // Marks the graphic's geometry, when there is a graphic.
    static void MarkTargetGeometry(UIComponent* self);
};

struct Shadow : BaseMeshEffect
{
    Color shadowColour;
    Vector2 shadowOffset;
    ::Bool multiplyGraphicAlpha;

    static constexpr float kMaxOffset = 600.0f;

    static void Construct(ManagedObject* self);

    Color GetShadowColour() const { return shadowColour; }
    void SetShadowColour(Color value);
    Vector2 GetShadowOffset() const { return shadowOffset; }
    void SetShadowOffset(Vector2 value);
    ::Bool GetMultiplyGraphicAlpha() const { return multiplyGraphicAlpha; }
    void SetMultiplyGraphicAlpha(::Bool value);

    // Copies of elements start..end-1 in their places, the sources moved to
    // the end of the list.
    void AppendShadowCopies(System::Collections::Generic::List<UIVertex>* vertices, Color32 colour, int32_t start,
                            int32_t end, float x, float y);

    static void ModifyMeshShadow(BaseMeshEffect* self, VertexHelper* builder);
};

struct Outline : Shadow
{
    static void ModifyMeshOutline(BaseMeshEffect* self, VertexHelper* builder);
};

struct PositionAsUV1 : BaseMeshEffect
{
    static void ModifyMeshPositionAsUV1(BaseMeshEffect* self, VertexHelper* builder);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::BaseMeshEffect);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Shadow);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Outline);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::PositionAsUV1);

namespace QuarnEngine::UI
{
void AddMeshEffectClasses(mr::AssemblyBuilder& assembly);
}
