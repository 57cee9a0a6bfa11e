// How an animator learns whether anything it animates is seen: the renderers
// it tracks (the first renderer of each game object from its own down), the
// events they raise (became visible, became invisible or left the renderer
// scene, being destroyed), the forced update of an animator that turns
// visible, so that a character coming into view is not shown in a stale
// pose, and the pausing of a completely culled controller.
//
// Every tracked renderer carries exactly one listener {OnTrackedRendererEvent,
// the animator}; the list and the listeners go together, and a renderer's
// destruction event takes it out of the list before it goes. Main thread.
#include "Runtime/Animation/Animator/Animator.h"

#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
Renderer* TrackedRenderer(InstanceID id)
{
    return dynamic_cast<Renderer*>(Object::IDToPointer(id));
}

// The first renderer of each game object of the subtree, a parent before
// its children, children in their order.
void CollectRenderers(Transform& transform, dynamic_array<Renderer*>& out)
{
    if (Renderer* renderer = transform.GetGameObject().QueryComponent<Renderer>())
        out.push_back(renderer);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(transform.GetChild(i), out);
}
}  // namespace

bool Animator::AnyTrackedRendererVisible() const
{
    for (InstanceID id : m_TrackedRenderers)
    {
        const Renderer* renderer = TrackedRenderer(id);
        if (renderer != nullptr && renderer->IsInScene() && renderer->IsVisible())
            return true;
    }
    return false;
}

void Animator::StopTrackingRenderers()
{
    for (InstanceID id : m_TrackedRenderers)
    {
        if (Renderer* renderer = TrackedRenderer(id))
            renderer->RemoveEventCallback(&Animator::OnTrackedRendererEvent, this);
    }
    m_TrackedRenderers.clear_dealloc();
}

void Animator::RefreshVisibilityTracking()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    StopTrackingRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    if (Transform* root = gameObject->QueryComponent<Transform>())
    {
        dynamic_array<Renderer*> renderers(kMemTempAlloc);
        CollectRenderers(*root, renderers);
        m_TrackedRenderers.reserve(renderers.size());
        for (Renderer* renderer : renderers)
        {
            m_TrackedRenderers.push_back(renderer->GetInstanceID());
            renderer->AddEventCallback(&Animator::OnTrackedRendererEvent, this);
        }
    }
    m_Visible = AnyTrackedRendererVisible();
}

void Animator::OnTrackedRendererEvent(void* userData, Object* sender, int32_t eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
        case kObjectEventBecameVisible:
            animator.SetVisible(true);
            break;
        case kObjectEventBecameInvisible:
            animator.SetVisible(animator.AnyTrackedRendererVisible());
            break;
        case kObjectEventWillDestroy:
        {
            // The renderer goes: out of the list (the last entry takes its
            // place), and the others decide.
            dynamic_array<InstanceID>& tracked = animator.m_TrackedRenderers;
            const InstanceID id = sender != nullptr ? sender->GetInstanceID() : kInstanceIDNone;
            for (size_t i = 0; i < tracked.size(); ++i)
            {
                if (tracked[i] != id)
                    continue;
                tracked[i] = tracked.back();
                tracked.pop_back();
                break;
            }
            animator.SetVisible(animator.AnyTrackedRendererVisible());
            break;
        }
        default:
            break;
    }
}

void Animator::SetVisible(bool visible)
{
    const bool turnedVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    if (turnedVisible)
    {
        // A paused world (no time moving) has no frame to catch up with: the
        // forced update waits for the next frame, but the controller plays
        // again all the same.
        const TimeManager* time = GetTimeManagerPtr();
        const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
        if (delta != 0.0f && m_Playback != nullptr && EnsureRuntimeData())
        {
            const bool update = m_CullingMode == kCullCompletely || m_AvatarData.stateMemory->m_FirstEval;
            m_AvatarData.stateMemory->m_FirstEval = true;
            m_AvatarData.stateMemory->m_SkeletonPoseOutputReady = false;
            if (m_OwnControllerPlayable != nullptr)
            {
                m_Playback->AdvanceTime(delta);
                dynamic_array<PhaseEntry> records(kMemTempAlloc);
                records.push_back(PhaseEntry{m_Playback, this, 0, m_OwnControllerPlayable, 0, 0});
                ProcessBatch(records, update, true, true);
            }
        }
    }
    ControllerPrepareEnabled();
}

void Animator::ControllerPrepareEnabled()
{
    if (m_BoundPlayable == nullptr)
        return;
    const int32_t state = m_Visible || m_CullingMode != kCullCompletely ? kPlayStatePlaying : kPlayStatePaused;
    // (A bound script tree hears of every change: it is told only of one.)
    Playable& bound = *m_BoundPlayable;
    if (bound.GetPlayState() != state)
        bound.SetPlayState(state);
}
