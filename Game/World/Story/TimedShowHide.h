// TimedShowHide shows a marker object (its target, with a fading canvas
// group) at one of two anchor objects and hides it again. Scene wiring
// sends its operations by name; nothing in the world calls them:
//
//   SetAnchorA(a)        anchor A is a, its world position kept; the target
//                        is activated and shown there (ShowAtA)
//   SetAnchorB(b)        anchor B is b, its world position kept
//   ShowAtA, ShowAtB     the target moved to the kept position, the group
//                        faded in over 0.5 s
//   Hide                 pending delayed hides cancelled, the target
//                        deactivated, the group faded out over 0.5 s
//   OnAnchorReached(g)   g is anchor A: ShowAtB; g is anchor B: Hide
//   OnAnchorLeft(g)      g is anchor A: Hide 0.2 s later (a delayed call)
//
// The fades are FadeUtil's canvas-group coroutines, started on this
// component. A missing target or anchor leaves its part undone. Main thread
// only.
//
// EmptyBehaviourB and EmptyBehaviourC are script components without
// behaviour: scenes use them as markers.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct CanvasGroup;
}

inline constexpr float kShowHideFadeSeconds = 0.5f;
inline constexpr float kShowHideLeaveDelay = 0.2f;

struct TimedShowHide : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector3 positionB;
    QuarnEngine::Vector3 positionA;
    QuarnEngine::GameObject* target;
    QuarnEngine::CanvasGroup* group;
    QuarnEngine::GameObject* anchorA;
    QuarnEngine::GameObject* anchorB;

    void SetAnchorA(QuarnEngine::GameObject* anchor);
    void SetAnchorB(QuarnEngine::GameObject* anchor);
    void ShowAtA();
    void ShowAtB();
    // Its name is the world's HideMethod.
    void Hide();
    void OnAnchorReached(QuarnEngine::GameObject* anchor);
    void OnAnchorLeft(QuarnEngine::GameObject* anchor);
};

struct EmptyBehaviourB : QuarnEngine::MonoBehaviour
{
};

struct EmptyBehaviourC : QuarnEngine::MonoBehaviour
{
};

QUARN_DECLARE_MANAGED_TYPE(TimedShowHide);
QUARN_DECLARE_MANAGED_TYPE(EmptyBehaviourB);
QUARN_DECLARE_MANAGED_TYPE(EmptyBehaviourC);

void AddTimedShowHideClasses(mr::AssemblyBuilder& assembly);
