// The UI layer's small tweens: a value record that knows its start, its
// target, its duration and its time base, and a driver that runs one record
// at a time as a coroutine on a host component.
//
//   ITweenable          what the driver uses of a record: ApplyProgress
//                       (fraction), UsesUnscaledTime, GetDuration, HasTarget
//   ColorTween          a colour from startColour to targetColour; channels
//                       Everything, ColourOnly (alpha stays the start's) or
//                       AlphaOnly (red, green and blue stay the start's)
//   FloatTween          a float from startValue to targetValue
//   TweenDriver`1       Bind (host); Run (record); Stop
//
// Both records raise their target event (made by the first
// AddTargetListener; none before) with the value at the fraction, which is
// clamped to [0, 1]; without a target, applying progress does nothing.
//
// Run: without a live host (never bound, or destroyed) a warning and
// nothing else. Otherwise the running tween stops where it is (no end value
// applied), and then: on a host whose object is not active in the
// hierarchy, the end value is applied at once and nothing starts; else a
// coroutine over a copy of the record starts on the host. Each of its steps
// (one per frame, the first at once): when the elapsed time is not smaller
// than the duration (a duration of 0, less or not a number included), the
// end value and the end; otherwise the frame time (unscaled or scaled, so
// a scaled tween stands still at time scale 0) is added and the fraction
// elapsed / duration applied. A 0.5 s tween at 0.1 s a frame applies 0.2,
// 0.4, 0.6, 0.8, 1.0, then 1.0 once more and ends. The coroutine steps
// forward only: Reset raises NotSupportedException, Dispose ends it. A
// record without target starts a coroutine that ends in its first step.
// `running` keeps the last coroutine until the next Run or Stop; stopping an
// ended one changes nothing.
//
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/SerializedEvents.h"

namespace QuarnEngine::UI
{
struct ITweenable : ManagedObject {};
// Entries receive the record boxed.
struct ITweenableVTable
{
    void (*ApplyProgress)(ManagedObject* self, float fraction);
    ::Bool (*UsesUnscaledTime)(ManagedObject* self);
    float (*GetDuration)(ManagedObject* self);
    ::Bool (*HasTarget)(ManagedObject* self);
};

enum class ColorTweenChannels : int32_t
{
    Everything = 0,
    ColourOnly = 1,
    AlphaOnly = 2,
};

typedef Events::SerializedEventOf<Color> ColorTweenEvent;
typedef Events::SerializedEventOf<float> FloatTweenEvent;

struct ColorTween
{
    ColorTweenEvent* m_Target;
    Color startColour;
    Color targetColour;
    ColorTweenChannels channels;
    float duration;
    ::Bool unscaledTime;

    Color get_startColour() const { return startColour; }
    void set_startColour(Color value) { startColour = value; }
    Color get_targetColour() const { return targetColour; }
    void set_targetColour(Color value) { targetColour = value; }
    ColorTweenChannels get_channels() const { return channels; }
    void set_channels(ColorTweenChannels value) { channels = value; }
    float get_duration() const { return duration; }
    void set_duration(float value) { duration = value; }
    ::Bool get_unscaledTime() const { return unscaledTime; }
    void set_unscaledTime(::Bool value) { unscaledTime = value; }

    void ApplyProgress(float fraction);
    ::Bool UsesUnscaledTime() const { return unscaledTime; }
    float GetDuration() const { return duration; }
    ::Bool HasTarget() const { return ::Bool::From(m_Target != nullptr); }
    void AddTargetListener(Events::EventActionOf<Color>* callback);
};

struct FloatTween
{
    FloatTweenEvent* m_Target;
    float startValue;
    float targetValue;
    float duration;
    ::Bool unscaledTime;

    float get_startValue() const { return startValue; }
    void set_startValue(float value) { startValue = value; }
    float get_targetValue() const { return targetValue; }
    void set_targetValue(float value) { targetValue = value; }
    float get_duration() const { return duration; }
    void set_duration(float value) { duration = value; }
    ::Bool get_unscaledTime() const { return unscaledTime; }
    void set_unscaledTime(::Bool value) { unscaledTime = value; }

    void ApplyProgress(float fraction);
    ::Bool UsesUnscaledTime() const { return unscaledTime; }
    float GetDuration() const { return duration; }
    ::Bool HasTarget() const { return ::Bool::From(m_Target != nullptr); }
    void AddTargetListener(Events::EventActionOf<float>* callback);
};

namespace detail
{
float TweenFrameTime(bool unscaled);
void WarnUnboundDriver();
bool HostIsActive(MonoBehaviour* host);
}  // namespace detail

// The coroutine of one tween: a copy of the record and the time elapsed.
template<class T>
struct TweenProgress : mr::Iterator
{
    static constexpr bool kManagedGenericInstance = true;

    T record;
    float elapsed;

    static TweenProgress* New(const T& tween)
    {
        TweenProgress* progress = mr::New<TweenProgress>();
        progress->record = tween;
        return progress;
    }

    static ::Bool Step(mr::Iterator* self)
    {
        TweenProgress* progress = static_cast<TweenProgress*>(self);
        if (progress->state == 0)
        {
            if (!progress->record.HasTarget().IsTrue())
                return Finish(progress);
            progress->elapsed = 0.0f;
            progress->state = 1;
        }
        const float duration = progress->record.GetDuration();
        if (!(progress->elapsed < duration))
        {
            progress->record.ApplyProgress(1.0f);
            return Finish(progress);
        }
        progress->elapsed += detail::TweenFrameTime(progress->record.UsesUnscaledTime().IsTrue());
        float fraction = progress->elapsed / duration;
        fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
        progress->record.ApplyProgress(fraction);
        progress->current = nullptr;
        return ::Bool::From(true);
    }

    static ::Bool Finish(TweenProgress* progress)
    {
        progress->state = -1;
        progress->current = nullptr;
        return ::Bool::From(false);
    }

    static inline const mr::IteratorVTable kTable = {{}, &Step};
};

template<class T>
struct TweenDriver : ManagedObject
{
    static constexpr bool kManagedGenericInstance = true;

    MonoBehaviour* host;
    System::Collections::IEnumerator* running;

    void Bind(MonoBehaviour* value) { host = value; }

    void Run(T record)
    {
        if (!Object::op_Implicit(host).IsTrue())
        {
            detail::WarnUnboundDriver();
            return;
        }
        Stop();
        if (!detail::HostIsActive(host))
        {
            record.ApplyProgress(1.0f);
            return;
        }
        TweenProgress<T>* progress = TweenProgress<T>::New(record);
        running = static_cast<System::Collections::IEnumerator*>(static_cast<ManagedObject*>(progress));
        host->StartCoroutine(running);
    }

    // A host that is gone has no coroutine left to stop.
    void Stop()
    {
        if (running == nullptr)
            return;
        if (Object::op_Implicit(host).IsTrue())
            host->StopCoroutine(running);
        running = nullptr;
    }
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ITweenable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ColorTweenChannels);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ColorTween);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::FloatTween);

namespace mr
{
template<class T>
struct ManagedTypeInfo<QuarnEngine::UI::TweenProgress<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::UI::TweenProgress<T>>& builder)
    {
        typedef QuarnEngine::UI::TweenProgress<T> P;
        builder.Name("QuarnEngine.UI", "<TweenProgress>c__Iterator0`1").template Base<mr::Iterator>();
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
        {
            builder.VTable(&P::kTable);
            builder.Field("record", &P::record).Field("elapsed", &P::elapsed);
            builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
            builder.template GenericInstanceOf<QuarnEngine::UI::TweenProgress<GenericParameter<0>>, T>();
        }
    }
};

template<class T>
struct ManagedTypeInfo<QuarnEngine::UI::TweenDriver<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::UI::TweenDriver<T>>& builder)
    {
        typedef QuarnEngine::UI::TweenDriver<T> D;
        builder.Name("QuarnEngine.UI", "TweenDriver`1").Attributes(kTypeAttrPublic);
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
        {
            builder.Field("host", &D::host).Field("running", &D::running);
            builder.Method("Bind", &D::Bind).Method("Run", &D::Run).Method("Stop", &D::Stop);
            builder.template GenericInstanceOf<QuarnEngine::UI::TweenDriver<GenericParameter<0>>, T>();
        }
    }
};
}  // namespace mr

namespace QuarnEngine::UI
{
void AddTweenClasses(mr::AssemblyBuilder& assembly);
}
