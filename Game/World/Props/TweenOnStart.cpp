/*
 * Starts one repeating move tween when the component starts, handing the tween engine a table of
 * alternating keys and boxed values.
 */
#include "Game/World/Props/TweenOnStart.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"

const char* const kEaseNameOnStart = "EaseInOutSine";
const char* const kLoopNameOnStart = "PingPong";

namespace
{
ManagedString* StartText(const char* text) { return mr::StringFromUtf8(text); }

// The argument's C++ type picks the managed class of the box: int32_t{2} goes out as an integer
// and 0.1 as a double, where 0.1f would box a float.
template<class T>
ManagedObject* StartBox(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}
}  // namespace

void TweenOnStart::Start()
{
    // The amount is an integer and the delay a double: the tween engine
    // turns both into floats.
    TweenEngine::StartMoveByTween(get_gameObject(),
                                  WorldTweenArgs({StartText(kTweenKeyX), StartBox(int32_t{2}), StartText(kTweenKeyEasing),
                                                  StartText(kEaseNameOnStart), StartText(kTweenKeyLoop), StartText(kLoopNameOnStart),
                                                  StartText(kTweenKeyDelay), StartBox(0.1)}));
}

QUARN_DEFINE_MANAGED_TYPE(TweenOnStart)
{
    using namespace gamecore;
    builder.Name("", "TweenOnStart").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // The text name, not the C++ one, is what the runtime knows the method by.
    builder.Method("Start", &TweenOnStart::Start, kGamePrivate);
}

void AddTweenOnStartClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TweenOnStart>();
}
