/*
 * Places a marker object at a remembered position and fades its canvas group in or out. Both show
 * operations end in one helper that moves the target and starts the fade, while hiding runs either
 * directly or as a delayed call. The anchors' positions are read once, when an anchor is set, so
 * an anchor that moves later does not take the marker with it.
 */
#include "Game/World/Story/TimedShowHide.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
// The delayed call is started, looked up and cancelled by this name, and the method is registered
// under the same WorldMessage entry. All of them must keep using one source, or the call would not
// find its method.
ManagedString* ShowHideHideMethod()
{
    return mr::StringFromUtf8(WorldMessage("HideMethod"));
}

void ShowHideFadeGroup(TimedShowHide* self, bool show)
{
    self->StartCoroutine(FadeUtil::FadeCanvasGroup(self->group, Bool::From(show), Bool::From(false), kShowHideFadeSeconds, 1.0f));
}

void ShowHideAt(TimedShowHide* self, const QuarnEngine::Vector3& position)
{
    if (LevelObjectAlive(self->target))
        self->target->get_transform()->set_position(position);
    ShowHideFadeGroup(self, true);
}
}  // namespace

void TimedShowHide::SetAnchorA(QuarnEngine::GameObject* anchor)
{
    anchorA = anchor;
    // For a missing anchor the earlier position stays, and ShowAtA below uses that one.
    if (LevelObjectAlive(anchor))
        positionA = anchor->get_transform()->get_position();
    // The one place that activates the target; ShowAtA and ShowAtB just move it.
    if (LevelObjectAlive(target))
        target->SetActive(Bool::From(true));
    ShowAtA();
}

void TimedShowHide::SetAnchorB(QuarnEngine::GameObject* anchor)
{
    anchorB = anchor;
    if (LevelObjectAlive(anchor))
        positionB = anchor->get_transform()->get_position();
}

void TimedShowHide::ShowAtA() { ShowHideAt(this, positionA); }
void TimedShowHide::ShowAtB() { ShowHideAt(this, positionB); }

void TimedShowHide::Hide()
{
    ManagedString* method = ShowHideHideMethod();
    // Without the cancel, a hide made 0.1 s after leaving anchor A would be followed by the
    // pending one 0.1 s later, starting a second fade-out.
    if (IsInvoking(method).IsTrue())
        CancelInvoke(method);
    if (LevelObjectAlive(target))
        target->SetActive(Bool::From(false));
    ShowHideFadeGroup(this, false);
}

void TimedShowHide::OnAnchorReached(QuarnEngine::GameObject* anchor)
{
    // An anchor that was never set can be null, and a null argument would compare equal to it.
    if (anchor == nullptr)
        return;
    // If one object serves as both anchors, this test comes first and the marker moves to B
    // instead of hiding.
    if (anchor == anchorA)
        ShowAtB();
    else if (anchor == anchorB)
        Hide();
}

void TimedShowHide::OnAnchorLeft(QuarnEngine::GameObject* anchor)
{
    if (anchor != nullptr && anchor == anchorA)
        Invoke(ShowHideHideMethod(), kShowHideLeaveDelay);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TimedShowHide)
{
    using namespace gamecore;
    typedef TimedShowHide S;
    builder.Name("", "TimedShowHide").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("positionB", &S::positionB).Field("positionA", &S::positionA);
    builder.Field("target", &S::target, kFieldAttrPublic).Field("group", &S::group, kFieldAttrPublic);
    builder.Field("anchorA", &S::anchorA).Field("anchorB", &S::anchorB);
    builder.Method("SetAnchorA", &S::SetAnchorA, kGamePublic).Method("SetAnchorB", &S::SetAnchorB, kGamePublic);
    builder.Method("ShowAtA", &S::ShowAtA, kGamePublic).Method("ShowAtB", &S::ShowAtB, kGamePublic);
    builder.Method(WorldMessage("HideMethod"), &S::Hide, kGamePublic);
    builder.Method("OnAnchorReached", &S::OnAnchorReached, kGamePublic);
    builder.Method("OnAnchorLeft", &S::OnAnchorLeft, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyBehaviourB)
{
    builder.Name("", "EmptyBehaviourB").Base<QuarnEngine::MonoBehaviour>().Attributes(gamecore::kGameClass);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyBehaviourC)
{
    builder.Name("", "EmptyBehaviourC").Base<QuarnEngine::MonoBehaviour>().Attributes(gamecore::kGameClass);
}

void AddTimedShowHideClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TimedShowHide>();
    assembly.Add<EmptyBehaviourB>();
    assembly.Add<EmptyBehaviourC>();
}
