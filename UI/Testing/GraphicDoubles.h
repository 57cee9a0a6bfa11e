// Test doubles of the graphics' tests and benchmarks:
//
//   TestGraphic        a CanvasGraphic subclass drawing the default quad that
//                      counts its populations and material applications;
//                      with extraVertices set it appends that many more
//                      vertices (for the vertex limit). It keeps the legacy
//                      mesh path of the base unless a test switches it.
//   TestMaskable       a MaskableCanvasGraphic subclass drawing the default
//                      quad on the builder path; counts its populations.
//   LocationFilter     a script component implementing
//                      IRaycastLocationFilter: each question adds its
//                      object's name to GraphicJournal() and answers
//                      `accepts`.
//   MaterialModifier   a script component implementing
//                      IRenderMaterialModifier: adds "modify <name>" to the
//                      journal and hands on `replacement` when set, else the
//                      material it got.
//   MeshRecorder       a script component implementing IMeshModifier: adds
//                      "mesh <name> <vertex count>" to the journal.
//
// MakeGraphicCanvas and MakeGraphic build the objects in a UI world: a root
// overlay canvas with a rect transform, and a graphic's object (rect
// transform, canvas renderer, graphic). Register with
// AddGraphicDoubleClasses (through AddUITestClasses, before the harness
// starts); GraphicDoublesDefinitions.h goes into exactly one file per
// program. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "ScriptingAPI/ManagedCanvas.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/MaskableCanvasGraphic.h"
#include "UI/Testing/UIHarness.h"

namespace uitest
{
struct TestGraphic : QuarnEngine::UI::CanvasGraphic
{
    int32_t populateCount;
    int32_t applyCount;
    int32_t extraVertices;
};

struct TestMaskable : QuarnEngine::UI::MaskableCanvasGraphic
{
    int32_t populateCount;
};

struct LocationFilter : QuarnEngine::MonoBehaviour
{
    ::Bool accepts;
};

struct MaterialModifier : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Material* replacement;
};

struct MeshRecorder : QuarnEngine::MonoBehaviour {};

std::vector<std::string>& GraphicJournal();

// A root overlay canvas (render mode 0) on an object with a rect transform.
QuarnEngine::Canvas* MakeGraphicCanvas(UIWorld& world, const char* name, QuarnEngine::GameObject* parent = nullptr);
// An object under the parent with a rect transform of the size, a canvas
// renderer and a TestGraphic.
TestGraphic* MakeGraphic(UIWorld& world, const char* name, QuarnEngine::GameObject* parent,
                         QuarnEngine::Vector2 size = QuarnEngine::Vector2(100.0f, 100.0f));

// The same with a TestMaskable.
TestMaskable* MakeMaskable(UIWorld& world, const char* name, QuarnEngine::GameObject* parent,
                           QuarnEngine::Vector2 size = QuarnEngine::Vector2(100.0f, 100.0f));

void AddGraphicDoubleClasses(mr::AssemblyBuilder& assembly);
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::TestGraphic);
QUARN_DECLARE_MANAGED_TYPE(uitest::TestMaskable);
QUARN_DECLARE_MANAGED_TYPE(uitest::LocationFilter);
QUARN_DECLARE_MANAGED_TYPE(uitest::MaterialModifier);
QUARN_DECLARE_MANAGED_TYPE(uitest::MeshRecorder);
