// The sample's mouse messages: a script on the first picture's GUI texture
// and on a box collider made at run time under it, printing what the
// engine's mouse-event sender delivers.
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGUILayer.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
// Both objects run the same script class, so the object's name leads each line to tell the inset's
// messages from the stone's. The flush puts the line out at once even when stdout goes to a pipe
// or a file and is buffered.
void SayMouse(SampleMouseScript* script, const char* message)
{
    std::printf("SampleMouse: %s %s\n", mr::StringToUtf8(script->get_name()).c_str(), message);
    std::fflush(stdout);
}
}  // namespace

void SampleMouseScript::OnMousePress()
{
    // A press arms the drag report again. Without this reset only the first drag of the script's
    // life would print.
    dragging = Bool::From(false);
    SayMouse(this, "OnMousePress");
}

void SampleMouseScript::OnMouseClick() { SayMouse(this, "OnMouseClick"); }
void SampleMouseScript::OnMouseRelease() { SayMouse(this, "OnMouseRelease"); }

void SampleMouseScript::OnMouseDrag()
{
    // However often the drag message comes, one press yields one line: the first call sets the
    // flag and later calls stop here until OnMousePress clears it.
    if (dragging.IsTrue())
        return;
    dragging = Bool::From(true);
    SayMouse(this, "OnMouseDrag");
}

void SampleMouseScript::OnMouseEnter()
{
    // Entering plays the part for hovering that a press plays for dragging, so each visit of the
    // pointer reports its hover once.
    hovering = Bool::From(false);
    SayMouse(this, "OnMouseEnter");
}

void SampleMouseScript::OnMouseHover()
{
    if (hovering.IsTrue())
        return;
    hovering = Bool::From(true);
    SayMouse(this, "OnMouseHover");
}

void SampleMouseScript::OnMouseLeave() { SayMouse(this, "OnMouseLeave"); }

void SampleScript::ShowMouseEvents()
{
    // Both engine calls must be registered before any object is looked up or made; where either is
    // absent the method leaves the scene untouched.
    if (mr::LookupInternalCall("QuarnEngine.GUITexture::INTERNAL_get_color") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    QuarnEngine::GameObject* inset = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Inset"));
    QuarnEngine::GUITexture* texture = inset != nullptr ? inset->GetComponent<QuarnEngine::GUITexture>() : nullptr;
    if (texture == nullptr)
        return;
    inset->AddComponent<SampleMouseScript>();
    // Under the inset in the on-screen camera's view (32 pixels a unit from
    // (-3, 1) at the top left: pixels 16 to 48 from the lower left), clear
    // of the valley and of the hero above it.
    QuarnEngine::GameObject* stone = mr::New<QuarnEngine::GameObject>();
    stone->Construct(mr::StringFromUtf8("Stone"));
    // With a box one unit wide centred here, x runs from -2.5 to -1.5, which is 0.5 to 1.5 units
    // right of the view's edge at -3, or pixels 16 to 48.
    stone->get_transform()->set_position(QuarnEngine::Vector3(-2.0f, -2.0f, 0.0f));
    if (QuarnEngine::BoxCollider2D* box = stone->AddComponent<QuarnEngine::BoxCollider2D>())
        box->set_size(QuarnEngine::Vector2(1.0f, 1.0f));
    stone->AddComponent<SampleMouseScript>();
    std::printf("SampleScript: mouse messages go to Inset (colour %s) and Stone\n",
                mr::StringToUtf8(texture->get_color().ToString()).c_str());
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleMouseScript)
{
    typedef SampleMouseScript S;
    builder.Name("", "SampleMouseScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("dragging", &S::dragging).Field("hovering", &S::hovering);
    // The strings are the names the managed class carries, so a renamed handler must be changed
    // here too.
    builder.Method("OnMousePress", &S::OnMousePress).Method("OnMouseClick", &S::OnMouseClick);
    builder.Method("OnMouseRelease", &S::OnMouseRelease).Method("OnMouseDrag", &S::OnMouseDrag);
    builder.Method("OnMouseEnter", &S::OnMouseEnter).Method("OnMouseHover", &S::OnMouseHover);
    builder.Method("OnMouseLeave", &S::OnMouseLeave);
}

void AddSampleMouseClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleMouseScript>();
}
