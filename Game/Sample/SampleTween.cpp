// The sample script's use of the game's tween engine: a value tween from 0
// to 1 over half a second on the script's own object, which hands every
// value to the script and ends with the exact end value.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Tween/TweenEngine.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
int s_TweenUpdates = 0;
float s_TweenValue = -1.0f;

ManagedObject* SampleText(const char* text)
{
    return mr::StringFromUtf8(text);
}

template<class T>
ManagedObject* SampleBoxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}
}  // namespace

void SampleScript::ShowTween()
{
    // Tweens step on the engine's frames: a test of the script alone skips it.
    if (mr::LookupInternalCall("QuarnEngine.Time::get_deltaTime") == nullptr)
        return;
    ManagedObject* entries[] = {SampleText("from"), SampleBoxed(0.0f), SampleText("to"), SampleBoxed(1.0f),
                                SampleText("duration"), SampleBoxed(0.5),
                                SampleText("updateCallback"), SampleText("OnSampleTweenValue"),
                                SampleText("completeCallback"), SampleText("OnSampleTweenDone")};
    const int32_t count = static_cast<int32_t>(sizeof(entries) / sizeof(entries[0]));
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
    for (int32_t i = 0; i < count; ++i)
        pairs->Set(i, entries[i]);
    TweenEngine::StartValueTween(get_gameObject(), TweenEngine::MakeArgTable(pairs));
    std::printf("SampleScript: a value tween from 0 to 1 started, %d running\n", static_cast<int>(TweenEngine::CountTweens()));
    std::fflush(stdout);
}

void SampleScript::OnSampleTweenValue(ManagedObject* value)
{
    ++s_TweenUpdates;
    if (value != nullptr && value->klass == mr::ClassOf<float>())
        s_TweenValue = *static_cast<float*>(mr::ObjectUnbox(value));
}

void SampleScript::OnSampleTweenDone()
{
    std::printf("SampleScript: the value tween ended at %g after %s updates, %d running\n", static_cast<double>(s_TweenValue),
                s_TweenUpdates > 2 ? "several" : "too few", static_cast<int>(TweenEngine::CountTweens()));
    std::fflush(stdout);
}
