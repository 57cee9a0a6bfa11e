// The sample script's hero rig: the skeleton kit's component on an object of
// its own, played by name with its callbacks printed.
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
// The rig is found by its object's name: managed references are not kept in
// plain statics.
SkeletonKit::SkeletonAnimation* FindHeroRig()
{
    // Null comes back both when no object has the name and when the object lacks the component, so
    // callers need just one check.
    QuarnEngine::GameObject* object = QuarnEngine::GameObject::Find(mr::StringFromUtf8("HeroRig"));
    return object != nullptr ? object->GetComponent<SkeletonKit::SkeletonAnimation>() : nullptr;
}
// Set before the rig is built, and ReportHeroRigMesh does nothing until it is true.
bool s_MadeRig = false;
bool s_SawRigMesh = false;
// Keeps the output to one event line, however often the animation raises events.
bool s_SawRigEvent = false;

void RigSay(const std::string& text)
{
    std::printf("SampleScript: the hero's rig %s\n", text.c_str());
    std::fflush(stdout);
}

// An empty track gives "nothing"; the state itself must not be null, as it is used unchecked.
std::string CurrentName(SkeletonKit::AnimationState* state, int32_t track)
{
    SkeletonKit::TrackEntry* entry = state->GetCurrent(track);
    return entry != nullptr ? mr::StringToUtf8(entry->get_AnimationName()) : std::string("nothing");
}

void OnRigStart(SkeletonKit::AnimationState* state, int32_t track)
{
    RigSay("starts " + CurrentName(state, track) + " on track " + std::to_string(track));
}

// Runs for each completion on the state. The next entry is read from the current one, so with walk
// queued behind turn the line ends in "with walk next".
void OnRigComplete(SkeletonKit::AnimationState* state, int32_t track, int32_t loops)
{
    SkeletonKit::TrackEntry* current = state->GetCurrent(track);
    SkeletonKit::TrackEntry* next = current != nullptr ? current->get_Next() : nullptr;
    // Walk and idle loop on; only the turn's completion is told.
    if (current == nullptr || mr::StringToUtf8(current->get_AnimationName()) != "turn")
        return;
    RigSay("completed turn (" + std::to_string(loops) + ") with " +
           (next != nullptr ? mr::StringToUtf8(next->get_AnimationName()) : std::string("nothing")) + " next");
}

// Reports the first event whatever its name or track; later ones are dropped.
void OnRigEvent(SkeletonKit::AnimationState*, int32_t, SkeletonKit::Event* event)
{
    if (s_SawRigEvent)
        return;
    s_SawRigEvent = true;
    RigSay("event " + mr::StringToUtf8(event->get_Name()) + " (" + std::to_string(event->get_Int()) + ")");
}
}  // namespace

void SampleScript::ShowHeroRig()
{
    // A host without these calls leaves s_MadeRig false, so a later call can still build the rig.
    if (mr::LookupInternalCall("QuarnEngine.Resources::Load") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr || s_MadeRig)
        return;
    // Marked before the steps that can fail: a rig without a component or skeleton is not built a
    // second time under the same name.
    s_MadeRig = true;
    QuarnEngine::GameObject* object = mr::New<QuarnEngine::GameObject>();
    object->Construct(mr::StringFromUtf8("HeroRig"));
    SkeletonKit::SkeletonAnimation* rig = object->AddComponent<SkeletonKit::SkeletonAnimation>();
    if (rig == nullptr)
        return;
    // The skeleton, atlas, texture and shader are all assigned before the animation state is asked
    // for below.
    rig->skeletonJson = QuarnEngine::Resources::Load<QuarnEngine::TextAsset>(mr::StringFromUtf8("Skeletons/Hero"));
    rig->atlasText = QuarnEngine::Resources::Load<QuarnEngine::TextAsset>(mr::StringFromUtf8("Skeletons/HeroAtlas"));
    rig->atlasTexture = QuarnEngine::Resources::Load<QuarnEngine::Texture2D>(mr::StringFromUtf8("Skeletons/HeroPage"));
    rig->shader = QuarnEngine::Shader::Find(mr::StringFromUtf8("Sample/Sprite"));
    rig->SetTint(1.0f, 0.9f, 0.9f, 1.0f);
    // Small, in the free band right of the view's middle, between the
    // sprites above and the broken quad below.
    object->get_transform()->set_position(QuarnEngine::Vector3(0.72f, -1.35f, 0.0f));
    object->get_transform()->set_localScale(QuarnEngine::Vector3(0.4f, 0.4f, 1.0f));
    SkeletonKit::AnimationState* state = rig->get_AnimationState();
    if (state == nullptr)
    {
        RigSay("has no skeleton");
        return;
    }
    // The handlers go on before the first SetAnimation, so a start raised inside that call is
    // heard too.
    state->add_Start(mr::DelegateFromStatic<SkeletonKit::StartEndDelegate>(&OnRigStart));
    state->add_Complete(mr::DelegateFromStatic<SkeletonKit::CompleteDelegate>(&OnRigComplete));
    state->add_Event(mr::DelegateFromStatic<SkeletonKit::EventDelegate>(&OnRigEvent));
    // Turn plays once and walk, queued behind it on track 0, loops.
    state->SetAnimation(0, mr::StringFromUtf8("turn"), Bool::From(false));
    state->AddAnimation(0, mr::StringFromUtf8("walk"), Bool::From(true), 0.0f);
    rig->UpdateSkeleton(0.5f);
    try
    {
        // The name is expected to be refused with a managed exception; if it is accepted, no line
        // is printed.
        state->SetAnimation(0, mr::StringFromUtf8("fly"), Bool::From(true));
    }
    catch (const mr::RaisedException& raised)
    {
        const std::string message = mr::StringToUtf8(mr::ExceptionGetMessage(raised.Exception()));
        // Keeps the message's first line: "a\nb" gives "a". Without a newline, find returns npos
        // and substr keeps the whole text.
        RigSay("has no fly: " + message.substr(0, message.find('\n')));
    }
}

void SampleScript::ReportHeroRigMesh()
{
    if (s_SawRigMesh || !s_MadeRig)
        return;
    SkeletonKit::SkeletonAnimation* rig = FindHeroRig();
    // Returning before the flag is set lets a later call try again once the rig has vertices and
    // triangles.
    if (rig == nullptr || rig->get_vertexCount() == 0 || rig->triangles == nullptr)
        return;
    s_SawRigMesh = true;
    // Four channels such as 1.000 make 32 characters, well inside the buffer, and snprintf cuts
    // off anything longer.
    char tint[96];
    const QuarnEngine::Color color = rig->GetTint();
    std::snprintf(tint, sizeof(tint), "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(color.r), static_cast<double>(color.g),
                  static_cast<double>(color.b), static_cast<double>(color.a));
    // Three indices make a triangle, so 12 indices print as 4.
    RigSay("draws " + std::to_string(rig->get_vertexCount()) + " vertices in " + std::to_string(rig->triangles->length / 3) +
           " triangles, tint " + tint);
}
