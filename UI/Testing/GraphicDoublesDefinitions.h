// The definitions of the graphics' test doubles (GraphicDoubles.h): included
// by exactly one file of each test or benchmark program.
#pragma once

#include "UI/Testing/GraphicDoubles.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/Graphics/VertexHelper.h"

namespace uitest
{
namespace
{
using QuarnEngine::UI::CanvasGraphic;
using QuarnEngine::UI::CanvasGraphicVTable;
using QuarnEngine::UI::VertexHelper;

// The name is read at each call, so renaming an object changes later journal lines and leaves the
// earlier ones as they were.
std::string ObjectName(QuarnEngine::Component* component)
{
    return mr::StringToUtf8(component->get_gameObject()->get_name());
}

// Runs the base constructor alone and leaves the mesh path as the base set it, unlike
// TestMaskableConstruct, which switches it.
void TestGraphicConstruct(ManagedObject* self)
{
    CanvasGraphic::Construct(self);
}

// Sits only in kTestGraphicTable, which only TestGraphic installs; the downcast relies on that.
// The count goes up before any drawing, so it counts calls, whatever the base then does.
void CountedPopulate(CanvasGraphic* self, VertexHelper* builder)
{
    TestGraphic* graphic = static_cast<TestGraphic*>(self);
    ++graphic->populateCount;
    // Calls the base's function by name. The table's own slot leads back to CountedPopulate, so
    // going through it here would recurse.
    CanvasGraphic::OnPopulateMeshBase(self, builder);
    const QuarnEngine::Color32 white(255, 255, 255, 255);
    // Lays the extra vertices out on a grid 100 wide: i = 250 gives (50, 2). Only vertices are
    // appended, no triangles, so the vertex count grows without more being drawn. A zero or
    // negative extraVertices adds none.
    for (int32_t i = 0; i < graphic->extraVertices; ++i)
        builder->AppendVertex(QuarnEngine::Vector3(static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f),
                              white, QuarnEngine::Vector2(0.0f, 0.0f));
}

// Counts first, then does the base's work, so a counted graphic still gets its material.
void CountedApply(CanvasGraphic* self)
{
    ++static_cast<TestGraphic*>(self)->applyCount;
    CanvasGraphic::ApplyMaterialBase(self);
}

// Starts from a copy of the base's table, so the slots not replaced here keep the base behaviour
// and the base's own table stays unchanged for other graphics.
const CanvasGraphicVTable kTestGraphicTable = [] {
    CanvasGraphicVTable table = QuarnEngine::UI::kCanvasGraphicTable;
    table.OnPopulateMesh = &CountedPopulate;
    table.ApplyMaterial = &CountedApply;
    return table;
}();

// The switch to the builder path comes after the base constructor, so nothing set there can undo
// it.
void TestMaskableConstruct(ManagedObject* self)
{
    QuarnEngine::UI::MaskableCanvasGraphic::Construct(self);
    static_cast<CanvasGraphic*>(self)->SetUsesLegacyMeshPath(::Bool::From(false));
}

// Unlike CountedPopulate it adds no vertices of its own, so the mesh is exactly what the base
// builds.
void CountedMaskablePopulate(CanvasGraphic* self, VertexHelper* builder)
{
    ++static_cast<TestMaskable*>(self)->populateCount;
    CanvasGraphic::OnPopulateMeshBase(self, builder);
}

// Replaces the populate slot alone; material applications of a TestMaskable go straight to the
// inherited function and are not counted.
const QuarnEngine::UI::MaskableCanvasGraphicVTable kTestMaskableTable = [] {
    QuarnEngine::UI::MaskableCanvasGraphicVTable table = QuarnEngine::UI::MaskableCanvasGraphic::MakeTable();
    table.OnPopulateMesh = &CountedMaskablePopulate;
    return table;
}();

::Bool AskFilter(ManagedObject* self, QuarnEngine::Vector2, QuarnEngine::Camera*)
{
    LocationFilter* filter = static_cast<LocationFilter*>(self);
    // Journalled before the answer, so a refusal leaves a line too. The point and the camera are
    // ignored: the answer is the same for every position.
    GraphicJournal().push_back(ObjectName(filter));
    return filter->accepts;
}
const QuarnEngine::IRaycastLocationFilterVTable kLocationFilterTable = {&AskFilter};

// A filter that is added and left alone accepts; a test clears the field to make it refuse, and
// the next question already sees the change.
void ConstructFilter(ManagedObject* self)
{
    static_cast<LocationFilter*>(self)->accepts = ::Bool::From(true);
}

// With a replacement set, the incoming material is dropped; without one it is returned as it came,
// null included. The journal line is the same in both cases, so it shows that the modifier was
// asked, not what it answered.
QuarnEngine::Material* Modify(ManagedObject* self, QuarnEngine::Material* material)
{
    MaterialModifier* modifier = static_cast<MaterialModifier*>(self);
    GraphicJournal().push_back("modify " + ObjectName(modifier));
    return modifier->replacement != nullptr ? modifier->replacement : material;
}
const QuarnEngine::UI::IRenderMaterialModifierVTable kMaterialModifierTable = {&Modify};

// The separate prefix lets a test tell which mesh path ran. The mesh itself is neither read nor
// changed, and no count is recorded.
void RecordLegacyMesh(ManagedObject* self, QuarnEngine::Mesh*)
{
    GraphicJournal().push_back("legacy mesh " + ObjectName(static_cast<MeshRecorder*>(self)));
}
// Records the count at the moment of the call and leaves the builder as it is: 7 vertices on an
// object named "a" give "mesh a 7".
void RecordMesh(ManagedObject* self, VertexHelper* builder)
{
    GraphicJournal().push_back("mesh " + ObjectName(static_cast<MeshRecorder*>(self)) + " " +
                               std::to_string(builder->VertexCount()));
}
// The slots are filled by position: the legacy mesh function first, the builder function second.
const QuarnEngine::UI::IMeshModifierVTable kMeshRecorderTable = {&RecordLegacyMesh, &RecordMesh};
}  // namespace

// One list for the whole program, made on first use. Filters, modifiers and recorders share it, so
// its lines show the order of their calls across objects. Lines stay until a caller clears them
// through the returned reference.
std::vector<std::string>& GraphicJournal()
{
    static std::vector<std::string> lines;
    return lines;
}

QuarnEngine::Canvas* MakeGraphicCanvas(UIWorld& world, const char* name, QuarnEngine::GameObject* parent)
{
    QuarnEngine::GameObject* object = world.MakeObject(name, parent);
    object->AddComponent<QuarnEngine::RectTransform>();
    QuarnEngine::Canvas* canvas = object->AddComponent<QuarnEngine::Canvas>();
    canvas->set_renderMode(QuarnEngine::RenderMode::ScreenSpaceOverlay);
    return canvas;
}

// The graphic is added last, so it finds the final size and a canvas renderer already on its
// object. With a null parent the object has no canvas above it.
TestGraphic* MakeGraphic(UIWorld& world, const char* name, QuarnEngine::GameObject* parent, QuarnEngine::Vector2 size)
{
    QuarnEngine::GameObject* object = world.MakeObject(name, parent);
    QuarnEngine::RectTransform* rect = object->AddComponent<QuarnEngine::RectTransform>();
    rect->set_sizeDelta(size);
    object->AddComponent<QuarnEngine::CanvasRenderer>();
    return object->AddComponent<TestGraphic>();
}

// Keeps the order of MakeGraphic: size, renderer, then graphic. The constructor has already chosen
// the builder path when the component is returned.
TestMaskable* MakeMaskable(UIWorld& world, const char* name, QuarnEngine::GameObject* parent, QuarnEngine::Vector2 size)
{
    QuarnEngine::GameObject* object = world.MakeObject(name, parent);
    QuarnEngine::RectTransform* rect = object->AddComponent<QuarnEngine::RectTransform>();
    rect->set_sizeDelta(size);
    object->AddComponent<QuarnEngine::CanvasRenderer>();
    return object->AddComponent<TestMaskable>();
}

void AddGraphicDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TestGraphic>();
    assembly.Add<TestMaskable>();
    assembly.Add<LocationFilter>();
    assembly.Add<MaterialModifier>();
    assembly.Add<MeshRecorder>();
}
}  // namespace uitest

QUARN_DEFINE_MANAGED_TYPE(uitest::TestGraphic)
{
    typedef uitest::TestGraphic G;
    builder.Name("ManagedUITests", "TestGraphic").Base<QuarnEngine::UI::CanvasGraphic>().Attributes(kTypeAttrPublic);
    // Puts the counting functions in place; without this table the inherited ones would run and
    // both counters would stand still.
    builder.VTable(&uitest::kTestGraphicTable);
    builder.Constructor(&uitest::TestGraphicConstruct);
    builder.Field("populateCount", &G::populateCount).Field("applyCount", &G::applyCount);
    builder.Field("extraVertices", &G::extraVertices);
}

QUARN_DEFINE_MANAGED_TYPE(uitest::TestMaskable)
{
    builder.Name("ManagedUITests", "TestMaskable").Base<QuarnEngine::UI::MaskableCanvasGraphic>().Attributes(kTypeAttrPublic);
    builder.VTable(&uitest::kTestMaskableTable);
    builder.Constructor(&uitest::TestMaskableConstruct);
    builder.Field("populateCount", &uitest::TestMaskable::populateCount);
}

QUARN_DEFINE_MANAGED_TYPE(uitest::LocationFilter)
{
    builder.Name("ManagedUITests", "LocationFilter").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Constructor(&uitest::ConstructFilter);
    builder.Field("accepts", &uitest::LocationFilter::accepts);
    builder.Implements<QuarnEngine::IRaycastLocationFilter>(&uitest::kLocationFilterTable);
}

QUARN_DEFINE_MANAGED_TYPE(uitest::MaterialModifier)
{
    builder.Name("ManagedUITests", "MaterialModifier").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("replacement", &uitest::MaterialModifier::replacement);
    // Calls through the interface reach Modify with the component itself as self, which is what
    // its downcast relies on.
    builder.Implements<QuarnEngine::UI::IRenderMaterialModifier>(&uitest::kMaterialModifierTable);
}

QUARN_DEFINE_MANAGED_TYPE(uitest::MeshRecorder)
{
    builder.Name("ManagedUITests", "MeshRecorder").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Implements<QuarnEngine::UI::IMeshModifier>(&uitest::kMeshRecorderTable);
}
