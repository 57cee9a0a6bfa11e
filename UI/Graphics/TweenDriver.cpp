/*
 * Turns a tween's progress fraction into a colour or a float and sends it to the listeners of the
 * tween's event. The records hold their start, target and timing, and their event is created by
 * the first AddTargetListener; until then ApplyProgress does nothing. Through ITweenable the
 * records are reached in boxed form, by a table of functions per record type that unboxes and
 * forwards. The detail helpers provide the frame time, the warning for a missing host and the test
 * of whether a host is active.
 */
#include "UI/Graphics/TweenDriver.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace QuarnEngine::UI
{
namespace detail
{
// Unscaled time ignores the engine's time scale, so such a tween keeps advancing while the game is
// slowed or paused through it.
float TweenFrameTime(bool unscaled)
{
    return unscaled ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
}

void WarnUnboundDriver()
{
    ScriptDebug::ReportWarning(
        mr::StringFromUtf8("TweenDriver: no coroutine host to run the tween on; the driver was never bound or its host is gone"));
}

// Asks for activity in the hierarchy, so a host whose own object is switched on still counts as
// inactive under an inactive parent. The host must not be null.
bool HostIsActive(MonoBehaviour* host)
{
    return host->get_gameObject()->get_activeInHierarchy().IsTrue();
}
}  // namespace detail

namespace
{
template<class E>
E* NewTargetEvent()
{
    return static_cast<E*>(mr::ObjectNewConstructed(mr::ClassOf<E>()));
}

// Returns a reference into the box, not a copy, so changes made through it stay in the boxed
// record. The cast is unchecked: R must be the type that was boxed.
template<class R>
R& RecordOf(ManagedObject* boxed)
{
    return *static_cast<R*>(mr::ObjectUnbox(boxed));
}

// One table exists per record type, with static lifetime, so its address can be handed to the type
// registration. The entries are positional and must keep the order of the members of
// ITweenableVTable.
template<class R>
const ITweenableVTable kTweenableTable = {
    [](ManagedObject* self, float fraction) { RecordOf<R>(self).ApplyProgress(fraction); },
    [](ManagedObject* self) { return RecordOf<R>(self).UsesUnscaledTime(); },
    [](ManagedObject* self) { return RecordOf<R>(self).GetDuration(); },
    [](ManagedObject* self) { return RecordOf<R>(self).HasTarget(); },
};
}  // namespace

void ColorTween::ApplyProgress(float fraction)
{
    if (m_Target == nullptr)
        return;
    // All four channels are interpolated first, and those the tween must not touch are then put
    // back to the start colour. With AlphaOnly, alpha going from 1 to 0 and fraction 0.25,
    // listeners get the start's red, green and blue with alpha 0.75.
    Color c = Color::Lerp(startColour, targetColour, fraction);
    if (channels == ColorTweenChannels::AlphaOnly)
    {
        c.r = startColour.r;
        c.g = startColour.g;
        c.b = startColour.b;
    }
    else if (channels == ColorTweenChannels::ColourOnly)
        c.a = startColour.a;
    m_Target->Invoke(c);
}

void ColorTween::AddTargetListener(Events::EventActionOf<Color>* callback)
{
    // The record holds only a pointer to the event. A copy made after this call shares the
    // listeners, while a copy made before the first listener has no event and creates its own.
    if (m_Target == nullptr)
        m_Target = NewTargetEvent<ColorTweenEvent>();
    m_Target->AddListener(callback);
}

void FloatTween::ApplyProgress(float fraction)
{
    if (m_Target == nullptr)
        return;
    // The fraction is clamped here, so listeners never get a value past either end. From 10 to 20,
    // fraction 0.25 gives 12.5 and fraction 1.5 gives 20.
    const float t = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    m_Target->Invoke(startValue + (targetValue - startValue) * t);
}

void FloatTween::AddTargetListener(Events::EventActionOf<float>* callback)
{
    if (m_Target == nullptr)
        m_Target = NewTargetEvent<FloatTweenEvent>();
    m_Target->AddListener(callback);
}

void AddTweenClasses(mr::AssemblyBuilder& assembly)
{
    // The generic parameter stands for the open form of the two generic classes; the colour and
    // float forms are registered beside it. A new record type needs its own pair of lines here.
    typedef mr::GenericParameter<0> P0;
    assembly.Add<ITweenable>();
    assembly.Add<ColorTweenChannels>();
    assembly.Add<ColorTween>();
    assembly.Add<FloatTween>();
    assembly.Add<TweenProgress<P0>>();
    assembly.Add<TweenProgress<ColorTween>>();
    assembly.Add<TweenProgress<FloatTween>>();
    assembly.Add<TweenDriver<P0>>();
    assembly.Add<TweenDriver<ColorTween>>();
    assembly.Add<TweenDriver<FloatTween>>();
}

// The records' tables as the interface sees them (boxed records).
const ITweenableVTable* ColorTweenTable() { return &kTweenableTable<ColorTween>; }
const ITweenableVTable* FloatTweenTable() { return &kTweenableTable<FloatTween>; }
}  // namespace QuarnEngine::UI

// The slots are abstract and carry no code; each record type supplies its functions through the
// table it passes to Implements.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ITweenable)
{
    typedef QuarnEngine::UI::ITweenableVTable V;
    builder.Name("QuarnEngine.UI", "ITweenable").Interface().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.Virtual("ApplyProgress", &V::ApplyProgress, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("UsesUnscaledTime", &V::UsesUnscaledTime, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("GetDuration", &V::GetDuration, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("HasTarget", &V::HasTarget, kMethodAttrPublic | kMethodAttrAbstract);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ColorTweenChannels)
{
    typedef QuarnEngine::UI::ColorTweenChannels C;
    builder.Name("QuarnEngine.UI", "ColorTweenChannels").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("Everything", C::Everything).Value("ColourOnly", C::ColourOnly).Value("AlphaOnly", C::AlphaOnly);
}

// The methods registered here work on the record directly, while the table given to Implements
// serves calls through the interface on a boxed record. Both end in the same member functions.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ColorTween)
{
    typedef QuarnEngine::UI::ColorTween T;
    builder.Name("QuarnEngine.UI", "ColorTween").Attributes(kTypeAttrPublic);
    builder.Field("m_Target", &T::m_Target).Field("startColour", &T::startColour).Field("targetColour", &T::targetColour);
    builder.Field("channels", &T::channels).Field("duration", &T::duration).Field("unscaledTime", &T::unscaledTime);
    builder.Method("get_startColour", &T::get_startColour).Method("set_startColour", &T::set_startColour);
    builder.Method("get_targetColour", &T::get_targetColour).Method("set_targetColour", &T::set_targetColour);
    builder.Method("get_channels", &T::get_channels).Method("set_channels", &T::set_channels);
    builder.Method("get_duration", &T::get_duration).Method("set_duration", &T::set_duration);
    builder.Method("get_unscaledTime", &T::get_unscaledTime).Method("set_unscaledTime", &T::set_unscaledTime);
    builder.Method("ApplyProgress", &T::ApplyProgress).Method("UsesUnscaledTime", &T::UsesUnscaledTime);
    builder.Method("GetDuration", &T::GetDuration).Method("HasTarget", &T::HasTarget);
    builder.Method("AddTargetListener", &T::AddTargetListener);
    builder.Implements<QuarnEngine::UI::ITweenable>(QuarnEngine::UI::ColorTweenTable());
}

// Mirrors the colour record without the channel choice, since a float has nothing to leave out.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::FloatTween)
{
    typedef QuarnEngine::UI::FloatTween T;
    builder.Name("QuarnEngine.UI", "FloatTween").Attributes(kTypeAttrPublic);
    builder.Field("m_Target", &T::m_Target).Field("startValue", &T::startValue).Field("targetValue", &T::targetValue);
    builder.Field("duration", &T::duration).Field("unscaledTime", &T::unscaledTime);
    builder.Method("get_startValue", &T::get_startValue).Method("set_startValue", &T::set_startValue);
    builder.Method("get_targetValue", &T::get_targetValue).Method("set_targetValue", &T::set_targetValue);
    builder.Method("get_duration", &T::get_duration).Method("set_duration", &T::set_duration);
    builder.Method("get_unscaledTime", &T::get_unscaledTime).Method("set_unscaledTime", &T::set_unscaledTime);
    builder.Method("ApplyProgress", &T::ApplyProgress).Method("UsesUnscaledTime", &T::UsesUnscaledTime);
    builder.Method("GetDuration", &T::GetDuration).Method("HasTarget", &T::HasTarget);
    builder.Method("AddTargetListener", &T::AddTargetListener);
    builder.Implements<QuarnEngine::UI::ITweenable>(QuarnEngine::UI::FloatTweenTable());
}
