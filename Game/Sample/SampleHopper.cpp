// The first picture's hopper through the managed Animator: its state, layer
// and controller read back, and parameters its controller does not have
// set (nothing changes and nothing is said, so the picture stays as the
// controller plays it). Playing the state it already plays requests nothing.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"

void SampleScript::ShowHopper()
{
    if (mr::LookupInternalCall("QuarnEngine.Animator::SetBoolString") == nullptr)
        return;
    QuarnEngine::GameObject* hopper = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Hopper"));
    QuarnEngine::Animator* animator = hopper != nullptr ? hopper->GetComponent<QuarnEngine::Animator>() : nullptr;
    if (animator == nullptr)
        return;
    animator->SetBool(mr::StringFromUtf8("Jump"), Bool::From(true));
    animator->SetTrigger(mr::StringFromUtf8("Land"));
    animator->Play(mr::StringFromUtf8("Hop"));
    const QuarnEngine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    QuarnEngine::RuntimeAnimatorController* controller = animator->get_runtimeAnimatorController();
    std::printf("SampleScript: the hopper's animator plays Hop %s of %s on %d layer at weight %g; its controller has "
                "no Jump or Land to set\n",
                state.IsName(mr::StringFromUtf8("Hop")).IsTrue() ? "True" : "False",
                controller != nullptr ? mr::StringToUtf8(controller->get_name()).c_str() : "no controller",
                static_cast<int>(animator->get_layerCount()), static_cast<double>(animator->GetLayerWeight(0)));
    std::fflush(stdout);
}
