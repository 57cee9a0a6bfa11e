// The sample's immediate-mode GUI, shown when the player is started with
// "-sample-gui": the object "SampleGUI" gets the game's LinkButton (its
// title, caption and button laid out from the top left) and a
// SampleGUIScript, whose OnGUI draws with the current skin (the built-in
// one) a box of 96 x 40 points 8 points in from the lower-left corner of the
// screen and the label "GUI" inside it. On its first repaint it prints
// "SampleGUI: a box and the label GUI at (x, y, w, h)", the box's rectangle
// in points.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Gates/SmallProps.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Screen.h"

namespace qe = QuarnEngine;

const char* const kSampleGUIOption = "sample-gui";

qe::Rect SampleGUIScript::BoxRect()
{
    const float pointsHigh = static_cast<float>(qe::Screen::get_height()) / qe::GUIUtility::get_pixelsPerPoint();
    return qe::Rect(8.0f, pointsHigh - 48.0f, 96.0f, 40.0f);
}

void SampleGUIScript::OnGUI()
{
    qe::GUISkin* skin = qe::GUI::get_skin();
    if (skin == nullptr)
        return;
    const qe::Rect box = BoxRect();
    qe::GUI::Box(box, qe::GUIContent::get_none(), skin->get_box());
    qe::GUI::Label(qe::Rect(box.m_XMin + 8.0f, box.m_YMin + 8.0f, box.m_Width - 16.0f, box.m_Height - 16.0f),
                   mr::StringFromUtf8("GUI"), skin->get_label());
    if (!reported.IsTrue() && qe::Event::get_current()->get_type() == qe::EventType::Repaint)
    {
        reported = Bool::From(true);
        std::printf("SampleGUI: a box and the label GUI at (%.0f, %.0f, %.0f, %.0f)\n", static_cast<double>(box.m_XMin),
                    static_cast<double>(box.m_YMin), static_cast<double>(box.m_Width), static_cast<double>(box.m_Height));
        std::fflush(stdout);
    }
}

void SampleScript::ShowGUI()
{
    if (!HasCommandLineArgument(kSampleGUIOption) || mr::LookupInternalCall("QuarnEngine.GUIUtility::Internal_GetGUIDepth()") == nullptr)
        return;
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8("SampleGUI"));
    object->AddComponent<LinkButton>();
    object->AddComponent<SampleGUIScript>();
}

QUARN_DEFINE_MANAGED_TYPE(SampleGUIScript)
{
    typedef SampleGUIScript S;
    builder.Name("", "SampleGUIScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("reported", &S::reported);
    builder.Method("OnGUI", &S::OnGUI);
}

void AddSampleGUIClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleGUIScript>();
}
