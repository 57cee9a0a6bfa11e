// The first picture's hopper through the managed Animator: its state, layer
// and controller read back, and parameters its controller does not have
// set (nothing changes and nothing is said, so the picture stays as the
// controller plays it). Playing the state it already plays requests nothing.
// The clip it plays is read through its clip infos, with its length.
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
    // The clip it plays, through its clip infos.
    ManagedArrayOf<QuarnEngine::AnimatorClipInfo>* clips = animator->GetCurrentAnimatorClipInfo(0);
    QuarnEngine::AnimatorClipInfo first = clips != nullptr && clips->length > 0 ? clips->Data()[0] : QuarnEngine::AnimatorClipInfo{0, 0.0f};
    QuarnEngine::AnimationClip* clip = static_cast<QuarnEngine::AnimationClip*>(first.get_clip());
    if (clip != nullptr)
        std::printf("SampleScript: the hopper's clip %s lasts %g s and plays at weight %g\n", mr::StringToUtf8(clip->get_name()).c_str(),
                    static_cast<double>(clip->get_length()), static_cast<double>(first.get_weight()));
    std::fflush(stdout);
}
