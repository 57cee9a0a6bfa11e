#include "UI/Graphics/MeshEffects.h"

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Graphics/VertexHelper.h"

namespace QuarnEngine::UI
{
namespace
{
typedef System::Collections::Generic::List<UIVertex> VertexList;

// A vertex list from the recycler, given back on every path.
class RecycledVertices
{
public:
    RecycledVertices() : list(ListRecycler<UIVertex>::Take()) {}
    ~RecycledVertices() { ListRecycler<UIVertex>::Give(list); }
    RecycledVertices(const RecycledVertices&) = delete;
    RecycledVertices& operator=(const RecycledVertices&) = delete;

    VertexList* list;
};

// The builder of the legacy bridge, its streams returned on every path.
class TemporaryBuilder
{
public:
    explicit TemporaryBuilder(Mesh* mesh) : builder(VertexHelper::NewFromMesh(mesh)) {}
    ~TemporaryBuilder() { builder->ReturnStreams(); }
    TemporaryBuilder(const TemporaryBuilder&) = delete;
    TemporaryBuilder& operator=(const TemporaryBuilder&) = delete;

    VertexHelper* builder;
};

float ClampOffset(float value)
{
    if (value > Shadow::kMaxOffset)
        return Shadow::kMaxOffset;
    if (value < -Shadow::kMaxOffset)
        return -Shadow::kMaxOffset;
    return value;
}

// The interface's entries, through the effect's table.
void ModifyMeshLegacyEntry(ManagedObject* self, Mesh* mesh)
{
    static_cast<BaseMeshEffect*>(self)->ModifyMesh(mesh);
}
void ModifyMeshEntry(ManagedObject* self, VertexHelper* builder)
{
    static_cast<BaseMeshEffect*>(self)->ModifyMesh(builder);
}
const IMeshModifierVTable kEffectModifierTable = {&ModifyMeshLegacyEntry, &ModifyMeshEntry};
}  // namespace

const BaseMeshEffectVTable kBaseMeshEffectTable = [] {
    BaseMeshEffectVTable table = {};
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.OnEnable = &BaseMeshEffect::MarkTargetGeometry;
    table.OnDisable = &BaseMeshEffect::MarkTargetGeometry;
    table.OnDidApplyAnimationProperties = &BaseMeshEffect::MarkTargetGeometry;
    table.ModifyMeshLegacy = &BaseMeshEffect::ModifyMeshLegacyBase;
    return table;
}();

const BaseMeshEffectVTable kShadowTable = [] {
    BaseMeshEffectVTable table = kBaseMeshEffectTable;
    table.ModifyMesh = &Shadow::ModifyMeshShadow;
    return table;
}();

const BaseMeshEffectVTable kOutlineTable = [] {
    BaseMeshEffectVTable table = kBaseMeshEffectTable;
    table.ModifyMesh = &Outline::ModifyMeshOutline;
    return table;
}();

const BaseMeshEffectVTable kPositionAsUV1Table = [] {
    BaseMeshEffectVTable table = kBaseMeshEffectTable;
    table.ModifyMesh = &PositionAsUV1::ModifyMeshPositionAsUV1;
    return table;
}();

// --- BaseMeshEffect ---

CanvasGraphic* BaseMeshEffect::GetTargetGraphic()
{
    if (!Object::op_Implicit(targetGraphic).IsTrue())
        targetGraphic = GetComponent<CanvasGraphic>();
    return targetGraphic;
}

void BaseMeshEffect::MarkTargetGeometry(UIComponent* self)
{
    CanvasGraphic* graphic = static_cast<BaseMeshEffect*>(self)->GetTargetGraphic();
    if (Object::op_Implicit(graphic).IsTrue())
        graphic->MarkGeometryDirty();
}

void BaseMeshEffect::ModifyMeshLegacyBase(BaseMeshEffect* self, Mesh* mesh)
{
    TemporaryBuilder temporary(mesh);
    self->ModifyMesh(temporary.builder);
    temporary.builder->WriteToMesh(mesh);
}

// --- Shadow ---

void Shadow::Construct(ManagedObject* self)
{
    Shadow* shadow = static_cast<Shadow*>(self);
    shadow->shadowColour = Color(0.0f, 0.0f, 0.0f, 0.5f);
    shadow->shadowOffset = Vector2(1.0f, -1.0f);
    shadow->multiplyGraphicAlpha = ::Bool::From(true);
}

void Shadow::SetShadowColour(Color value)
{
    shadowColour = value;
    MarkTargetGeometry(this);
}

void Shadow::SetShadowOffset(Vector2 value)
{
    const Vector2 clamped(ClampOffset(value.x), ClampOffset(value.y));
    if (clamped == shadowOffset)
        return;
    shadowOffset = clamped;
    MarkTargetGeometry(this);
}

void Shadow::SetMultiplyGraphicAlpha(::Bool value)
{
    multiplyGraphicAlpha = value;
    MarkTargetGeometry(this);
}

void Shadow::AppendShadowCopies(VertexList* vertices, Color32 colour, int32_t start, int32_t end, float x, float y)
{
    const int32_t needed = vertices->size + end - start;
    ReserveListCapacity(vertices, needed);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = vertices->get_Item(i);
        vertices->Add(v);
        v.position.x += x;
        v.position.y += y;
        const uint8_t sourceAlpha = v.color.a;
        v.color = colour;
        if (multiplyGraphicAlpha.IsTrue())
            v.color.a = static_cast<uint8_t>((static_cast<int32_t>(colour.a) * static_cast<int32_t>(sourceAlpha)) / 255);
        vertices->set_Item(i, v);
    }
}

void Shadow::ModifyMeshShadow(BaseMeshEffect* self, VertexHelper* builder)
{
    Shadow* shadow = static_cast<Shadow*>(self);
    if (!shadow->IsActiveAndEnabled().IsTrue())
        return;
    RecycledVertices vertices;
    builder->ExportTriangleList(vertices.list);
    shadow->AppendShadowCopies(vertices.list, Color32::FromColor(shadow->shadowColour), 0, vertices.list->size,
                               shadow->shadowOffset.x, shadow->shadowOffset.y);
    builder->Reset();
    builder->LoadTriangleList(vertices.list);
}

// --- Outline ---

void Outline::ModifyMeshOutline(BaseMeshEffect* self, VertexHelper* builder)
{
    Outline* outline = static_cast<Outline*>(self);
    if (!outline->IsActiveAndEnabled().IsTrue())
        return;
    RecycledVertices vertices;
    builder->ExportTriangleList(vertices.list);
    const int32_t n = vertices.list->size;
    ReserveListCapacity(vertices.list, 5 * n);
    const float x = outline->shadowOffset.x;
    const float y = outline->shadowOffset.y;
    const float offsets[4][2] = {{x, y}, {x, -y}, {-x, y}, {-x, -y}};
    for (int32_t pass = 0; pass < 4; ++pass)
        outline->AppendShadowCopies(vertices.list, Color32::FromColor(outline->shadowColour), pass * n, (pass + 1) * n,
                                    offsets[pass][0], offsets[pass][1]);
    builder->Reset();
    builder->LoadTriangleList(vertices.list);
}

// --- PositionAsUV1 ---

void PositionAsUV1::ModifyMeshPositionAsUV1(BaseMeshEffect*, VertexHelper* builder)
{
    for (int32_t i = 0; i < builder->VertexCount(); ++i)
    {
        UIVertex vertex{};
        builder->ReadVertex(vertex, i);
        vertex.uv1 = Vector2(vertex.position.x, vertex.position.y);
        builder->WriteVertex(vertex, i);
    }
}

void AddMeshEffectClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<BaseMeshEffect>();
    assembly.Add<Shadow>();
    assembly.Add<Outline>();
    assembly.Add<PositionAsUV1>();
}

const IMeshModifierVTable* EffectModifierTable()
{
    return &kEffectModifierTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::BaseMeshEffect)
{
    typedef QuarnEngine::UI::BaseMeshEffect E;
    typedef QuarnEngine::UI::BaseMeshEffectVTable V;
    builder.Name("QuarnEngine.UI", "BaseMeshEffect").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(&QuarnEngine::UI::kBaseMeshEffectTable);
    builder.Implements<QuarnEngine::UI::IMeshModifier>(QuarnEngine::UI::EffectModifierTable());
    builder.Field("targetGraphic", &E::targetGraphic);
    builder.Method("GetTargetGraphic", &E::GetTargetGraphic, kMethodAttrFamily);
    builder.Virtual("ModifyMesh", &V::ModifyMeshLegacy)
        .Attribute<System::ObsoleteAttribute>("use IMeshModifier.ModifyMesh (VertexHelper verts) instead");
    builder.Virtual("ModifyMesh", &V::ModifyMesh, kMethodAttrPublic | kMethodAttrAbstract);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Shadow)
{
    typedef QuarnEngine::UI::Shadow S;
    builder.Name("QuarnEngine.UI", "Shadow").Base<QuarnEngine::UI::BaseMeshEffect>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Effects/Shadow", 14);
    builder.VTable(&QuarnEngine::UI::kShadowTable);
    builder.Constructor(&QuarnEngine::UI::Shadow::Construct);
    builder.Field("m_ShadowColour", &S::shadowColour).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ShadowOffset", &S::shadowOffset).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MultiplyGraphicAlpha", &S::multiplyGraphicAlpha).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetShadowColour", &S::GetShadowColour).Method("SetShadowColour", &S::SetShadowColour);
    builder.Method("GetShadowOffset", &S::GetShadowOffset).Method("SetShadowOffset", &S::SetShadowOffset);
    builder.Method("GetMultiplyGraphicAlpha", &S::GetMultiplyGraphicAlpha);
    builder.Method("SetMultiplyGraphicAlpha", &S::SetMultiplyGraphicAlpha);
    builder.Method("AppendShadowCopies", &S::AppendShadowCopies, kMethodAttrFamily);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Outline)
{
    builder.Name("QuarnEngine.UI", "Outline").Base<QuarnEngine::UI::Shadow>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Effects/Outline", 15);
    builder.VTable(&QuarnEngine::UI::kOutlineTable);
    builder.Constructor(&QuarnEngine::UI::Shadow::Construct);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::PositionAsUV1)
{
    builder.Name("QuarnEngine.UI", "PositionAsUV1").Base<QuarnEngine::UI::BaseMeshEffect>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Effects/Position As UV1", 16);
    builder.VTable(&QuarnEngine::UI::kPositionAsUV1Table);
}
