// The level scene's overlay quad: a script on "SampleOverlayPanel" under the
// overlay canvas "SampleOverlay" that gives the panel's canvas renderer a
// quad over its rectangle, the default UI material with the white texture
// and its colour, all through the canvas renderer's script calls. The colour
// is set in the UI layer's graphic rebuild, which the script asks for as its
// colour changes.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/PropertyAssign.h"

const char* const kSampleOverlayQuadClassName = "SampleOverlayQuad";

namespace
{
namespace qe = QuarnEngine;

// Light blue: apart from level 102's red, the grey clear colour and the
// hero's orange.
const qe::Color kSampleOverlayColour(0.2f, 0.6f, 1.0f, 1.0f);

qe::UI::IRebuildableElement* AsElement(SampleOverlayQuad* quad)
{
    return static_cast<qe::UI::IRebuildableElement*>(static_cast<ManagedObject*>(quad));
}

template<class T>
ManagedArrayOf<T>* NewArray(int32_t length)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), length));
}

// Four white corners over the rectangle, triangles (0, 1, 2) and (2, 3, 0).
qe::Mesh* MakeQuad(qe::Rect rect)
{
    qe::Mesh* mesh = quarnapi::NewMesh();
    ManagedArrayOf<qe::Vector3>* corners = NewArray<qe::Vector3>(4);
    corners->Set(0, qe::Vector3(rect.GetXMin(), rect.GetYMin(), 0.0f));
    corners->Set(1, qe::Vector3(rect.GetXMin(), rect.GetYMax(), 0.0f));
    corners->Set(2, qe::Vector3(rect.GetXMax(), rect.GetYMax(), 0.0f));
    corners->Set(3, qe::Vector3(rect.GetXMax(), rect.GetYMin(), 0.0f));
    ManagedArrayOf<qe::Color32>* colours = NewArray<qe::Color32>(4);
    for (int32_t i = 0; i < 4; ++i)
        colours->Set(i, qe::Color32(255, 255, 255, 255));
    ManagedArrayOf<int32_t>* triangles = NewArray<int32_t>(6);
    const int32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (int32_t i = 0; i < 6; ++i)
        triangles->Set(i, order[i]);
    mesh->set_vertices(corners);
    mesh->set_colors32(colours);
    mesh->set_triangles(triangles);
    return mesh;
}

qe::CanvasRenderer* RendererOf(SampleOverlayQuad* self)
{
    return self->GetComponent<qe::CanvasRenderer>();
}

void RunStage(ManagedObject* self, qe::UI::RebuildStage stage)
{
    if (stage != qe::UI::RebuildStage::RenderPrepare)
        return;
    SampleOverlayQuad* quad = static_cast<SampleOverlayQuad*>(self);
    if (qe::CanvasRenderer* renderer = RendererOf(quad))
        renderer->SetColor(quad->colour);
    if (!quad->rebuiltOnce.IsTrue())
    {
        quad->rebuiltOnce = Bool::From(true);
        std::printf("SampleOverlay: rebuilt in stage %d\n", static_cast<int>(stage));
        std::fflush(stdout);
    }
}

qe::Transform* QuadTransform(ManagedObject* self)
{
    return static_cast<SampleOverlayQuad*>(self)->get_transform();
}

void RebuildDone(ManagedObject*) {}

::Bool QuadDestroyed(ManagedObject* self)
{
    return ::Bool::From(!qe::Object::op_Implicit(static_cast<SampleOverlayQuad*>(self)).IsTrue());
}

const qe::UI::IRebuildableElementVTable kSampleOverlayQuadTable = {&RunStage, &QuadTransform, &RebuildDone,
                                                                   &RebuildDone, &QuadDestroyed};
}  // namespace

void SampleOverlayQuad::Start()
{
    std::printf("SampleOverlay: event system current %s\n",
                qe::Object::op_Implicit(qe::UI::EventSystem::get_current()).IsTrue() ? "True" : "False");
    qe::CanvasRenderer* renderer = RendererOf(this);
    qe::RectTransform* rect = static_cast<qe::RectTransform*>(get_transform());
    if (renderer == nullptr || rect->klass != mr::ClassOf<qe::RectTransform>())
    {
        std::printf("SampleOverlay: %s has no canvas renderer and rect transform\n",
                    mr::StringToUtf8(get_gameObject()->get_name()).c_str());
        std::fflush(stdout);
        return;
    }
    const qe::Rect area = rect->get_rect();
    renderer->SetMesh(MakeQuad(area));
    renderer->SetMaterial(qe::Canvas::GetDefaultCanvasMaterial(), qe::Texture2D::get_whiteTexture());
    std::printf("SampleOverlay: %s draws a %g x %g quad with the material %s\n",
                mr::StringToUtf8(get_gameObject()->get_name()).c_str(), static_cast<double>(area.GetWidth()),
                static_cast<double>(area.GetHeight()),
                mr::StringToUtf8(qe::Canvas::GetDefaultCanvasMaterial()->get_name()).c_str());
    std::fflush(stdout);
    colour = qe::Color::White();
    SetColour(kSampleOverlayColour);
}

void SampleOverlayQuad::Update()
{
    SetColour(kSampleOverlayColour);
}

void SampleOverlayQuad::OnDisable()
{
    qe::UI::CanvasRebuildQueue::DequeueElement(AsElement(this));
}

void SampleOverlayQuad::SetColour(qe::Color value)
{
    if (qe::UI::PropertyAssign::AssignColour(colour, value).IsTrue())
        qe::UI::CanvasRebuildQueue::QueueGraphicRebuild(AsElement(this));
}

QUARN_DEFINE_MANAGED_TYPE(SampleOverlayQuad)
{
    builder.Name("", kSampleOverlayQuadClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("colour", &SampleOverlayQuad::colour);
    builder.Method("Start", &SampleOverlayQuad::Start).Method("Update", &SampleOverlayQuad::Update);
    builder.Method("OnDisable", &SampleOverlayQuad::OnDisable).Method("SetColour", &SampleOverlayQuad::SetColour);
    builder.Implements<qe::UI::IRebuildableElement>(&kSampleOverlayQuadTable);
}

void AddSampleOverlayClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleOverlayQuad>();
}
