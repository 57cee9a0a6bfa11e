// TweenOnStart: when it starts, its object moves by 2 units along x and
// back and forth for good: a relative move tween (TweenEngine's move-by)
// with the easing kEaseNameOnStart and the loop kind kLoopNameOnStart, both
// given by name, after a delay of 0.1 s. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

// Names of the tween engine's easing and loop kinds.
extern const char* const kEaseNameOnStart;  // "EaseInOutSine"
extern const char* const kLoopNameOnStart;  // "PingPong"

struct TweenOnStart : QuarnEngine::MonoBehaviour
{
    void Start();
};

QUARN_DECLARE_MANAGED_TYPE(TweenOnStart);

void AddTweenOnStartClasses(mr::AssemblyBuilder& assembly);
