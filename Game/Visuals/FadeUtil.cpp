/*
 * Fades and blinks alpha over several frames through resumable iterators. The FadeUtil methods
 * that return one merely allocate a routine and store the arguments; nothing on screen changes
 * until the caller steps it. One fade routine serves sprites, UI graphics and canvas groups
 * through a kind tag, while a second routine alternates fading a sprite out and in. A step writes
 * one alpha and yields for a frame, or ends by setting state to -1 and returning false. UI
 * graphics are reached through the UI service table, the other targets directly.
 */
#include "Game/Visuals/FadeUtil.h"
#include "Game/Tween/TweenSupport.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Mathf.h"

using QuarnEngine::Color;

namespace
{
// The kind must match the real type of the target, because Apply casts by it without checking.
enum FadeTargetKind : int32_t
{
    kFadeSpriteTarget = 0,
    kFadeGraphicTarget = 1,
    kFadeGroupTarget = 2,
};

// Steps of the fade routines.
enum FadeStep : int32_t
{
    kFadeFirstStep = 0,
    kFadeRunning = 1,
};

// A missing table, a missing entry and a refused graphic all end in a null reference error, so the
// zero colour set here is never returned as if it had been read.
Color GraphicColor(QuarnEngine::Component* graphic)
{
    const GameUiServices* ui = GetGameUiServices();
    Color color(0.0f, 0.0f, 0.0f, 0.0f);
    if (ui == nullptr || ui->graphicColor == nullptr || !ui->graphicColor(graphic, &color))
        mr::RaiseNullReference();
    return color;
}

void SetGraphicColor(QuarnEngine::Component* graphic, Color color)
{
    const GameUiServices* ui = GetGameUiServices();
    if (ui == nullptr || ui->setGraphicColor == nullptr || !ui->setGraphicColor(graphic, color))
        mr::RaiseNullReference();
}

// The alpha written into a sprite's colour, its red, green and blue read
// anew.
void ApplySpriteAlpha(QuarnEngine::SpriteRenderer* renderer, float alpha)
{
    // Reading the colour on each write keeps a tint that other code changes during the fade; a
    // copy taken at the start would overwrite it.
    Color color = mr::CheckNull(renderer)->get_color();
    color.a = alpha;
    renderer->set_color(color);
}

struct FadeRoutine : mr::Iterator
{
    QuarnEngine::Component* target;
    int32_t kind;
    Bool show;
    Bool deactivateAtEnd;
    float delay;
    float duration;
    // The upper end of the fade for canvas groups; the other two kinds use 1.
    float targetAlpha;
    float t;
    float from;
    float to;
    float alpha;

    static Bool Step(mr::Iterator* self);

    void Apply(float value)
    {
        alpha = value;
        switch (kind)
        {
        case kFadeSpriteTarget:
            ApplySpriteAlpha(static_cast<QuarnEngine::SpriteRenderer*>(target), value);
            break;
        case kFadeGraphicTarget:
        {
            Color color = GraphicColor(target);
            color.a = value;
            SetGraphicColor(target, color);
            break;
        }
        default:
            static_cast<QuarnEngine::CanvasGroup*>(mr::CheckNull(target))->set_alpha(value);
            break;
        }
    }

    // Steps 2 and 3 of the fade rule.
    Bool Advance()
    {
        // A duration of zero or less fails this test at once, so there is no division by it and
        // the end value is written in the same step.
        if (t < duration)
        {
            // Written before t moves on, so the first frame shows the start value. Showing over 1
            // s with frames of 0.25 s writes 0, 0.25, 0.5 and 0.75, and the fifth step writes
            // exactly 1 and ends.
            Apply(QuarnEngine::Mathf::Lerp(from, to, t / duration));
            t += QuarnEngine::Time::get_deltaTime();
            current = nullptr;
            state = kFadeRunning;
            return Bool::From(true);
        }
        // Marked as ended before the last write, so an error raised in Apply leaves the routine
        // finished and not half way.
        state = -1;
        current = nullptr;
        Apply(to);
        // The direction is not looked at, so a fade-in given this flag also ends with its object
        // inactive. For sprites and graphics the flag has no effect.
        if (kind == kFadeGroupTarget && deactivateAtEnd.IsTrue())
            mr::CheckNull(target)->get_gameObject()->SetActive(Bool::From(false));
        return Bool::From(false);
    }
};
const mr::IteratorVTable kFadeRoutineTable = {{}, &FadeRoutine::Step};

Bool FadeRoutine::Step(mr::Iterator* self)
{
    FadeRoutine* fade = static_cast<FadeRoutine*>(self);
    if (fade->state != kFadeFirstStep)
        return fade->Advance();
    // A target already gone at the first step ends the fade quietly, with nothing written.
    if (!tweensupport::IsAlive(fade->target))
    {
        fade->state = -1;
        fade->current = nullptr;
        return Bool::From(false);
    }
    fade->t = 0.0f;
    // The ends are fixed and do not depend on the present alpha. A group with target alpha 0.6
    // goes from 0 to 0.6 when shown and from 0.6 to 0 when hidden, even if it stood at 0.3 before.
    const float high = fade->kind == kFadeGroupTarget ? fade->targetAlpha : 1.0f;
    fade->from = fade->show.IsTrue() ? 0.0f : high;
    fade->to = fade->show.IsTrue() ? high : 0.0f;
    if (fade->delay > 0.0f)
    {
        // The target keeps its present alpha during the wait. t is still 0 when the routine
        // resumes, so the delay takes nothing from the fade's own time.
        fade->current = quarnapi::NewWaitForSeconds(fade->delay);
        fade->state = kFadeRunning;
        return Bool::From(true);
    }
    return fade->Advance();
}

// Steps of the blink.
enum BlinkStep : int32_t
{
    kBlinkFirstStep = 0,
    kBlinkInPhase = 1,
};

// One blink is a fade out (phase 0) and a fade back in (phase 1), each lasting the full duration,
// so a count of 3 at 0.2 s takes about 1.2 s. A count of -1 blinks without end; 0 and other
// negative counts do nothing.
struct BlinkRoutine : mr::Iterator
{
    QuarnEngine::SpriteRenderer* renderer;
    int32_t count;
    float duration;
    int32_t remaining;
    int32_t phase;
    float t;
    float alpha;

    static Bool Step(mr::Iterator* self);

    Bool Finish()
    {
        state = -1;
        current = nullptr;
        return Bool::From(false);
    }

    Bool Yield()
    {
        state = kBlinkInPhase;
        current = nullptr;
        return Bool::From(true);
    }

    // The loop test: starts phase 0 of the next blink, or ends.
    bool NextBlink()
    {
        if (!(remaining > 0 || remaining == -1))
            return false;
        phase = 0;
        t = 0.0f;
        return true;
    }

    // One step of the running phase: true when it yielded.
    bool PhaseStep()
    {
        const float from = phase == 0 ? 1.0f : 0.0f;
        const float to = phase == 0 ? 0.0f : 1.0f;
        // Here t is a flag, not a time: 0 means not yet shown, 1 means shown. The yield this
        // forces in each phase also keeps an endless blink of zero length from spinning forever
        // inside Step's loop.
        if (duration <= 0.0f)
        {
            // A phase without length lasts one frame at its end value.
            if (t > 0.0f)
                return false;
            alpha = to;
            ApplySpriteAlpha(renderer, alpha);
            t = 1.0f;
            return true;
        }
        // Returning false hands over within the same step: when phase 0 runs out, phase 1 writes
        // its start value of 0 without losing a frame.
        if (!(t < duration))
            return false;
        alpha = QuarnEngine::Mathf::Lerp(from, to, t / duration);
        ApplySpriteAlpha(renderer, alpha);
        t += QuarnEngine::Time::get_deltaTime();
        return true;
    }
};
const mr::IteratorVTable kBlinkRoutineTable = {{}, &BlinkRoutine::Step};

Bool BlinkRoutine::Step(mr::Iterator* self)
{
    BlinkRoutine* blink = static_cast<BlinkRoutine*>(self);
    if (blink->state == kBlinkFirstStep)
    {
        if (!tweensupport::IsAlive(blink->renderer))
            return blink->Finish();
        // Counted down in a copy, leaving the requested count as it was given.
        blink->remaining = blink->count;
        if (!blink->NextBlink())
            return blink->Finish();
    }
    // Goes round until a phase yields or the blinks run out, so the change from one phase to the
    // next costs no extra frame.
    for (;;)
    {
        if (blink->PhaseStep())
            return blink->Yield();
        if (blink->phase == 0)
        {
            blink->phase = 1;
            blink->t = 0.0f;
            continue;
        }
        // Just positive numbers are counted down, which leaves -1 as it is for the endless blink.
        // A count of 2 goes to 1, then to 0, and NextBlink refuses.
        if (blink->remaining >= 1)
            blink->remaining -= 1;
        if (!blink->NextBlink())
            return blink->Finish();
    }
}

System::Collections::IEnumerator* NewFade(QuarnEngine::Component* target, int32_t kind, Bool show,
                                          Bool deactivateAtEnd, float delay, float duration, float targetAlpha)
{
    // state is not set here: the routine relies on a new object starting at 0, which is
    // kFadeFirstStep. t, from and to are filled by the first step.
    FadeRoutine* fade = mr::New<FadeRoutine>();
    fade->target = target;
    fade->kind = kind;
    fade->show = show;
    fade->deactivateAtEnd = deactivateAtEnd;
    fade->delay = delay;
    fade->duration = duration;
    fade->targetAlpha = targetAlpha;
    return reinterpret_cast<System::Collections::IEnumerator*>(fade);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(FadeRoutine);
QUARN_DECLARE_MANAGED_TYPE(BlinkRoutine);

System::Collections::IEnumerator* FadeUtil::FadeSprite(QuarnEngine::SpriteRenderer* renderer, Bool show, float duration)
{
    return NewFade(renderer, kFadeSpriteTarget, show, Bool::From(false), 0.0f, duration, 1.0f);
}

System::Collections::IEnumerator* FadeUtil::FadeGraphic(QuarnEngine::Component* graphic, Bool show, float duration)
{
    return NewFade(graphic, kFadeGraphicTarget, show, Bool::From(false), 0.0f, duration, 1.0f);
}

System::Collections::IEnumerator* FadeUtil::FadeCanvasGroup(QuarnEngine::CanvasGroup* group, Bool show,
                                                            Bool deactivateAtEnd, float duration, float targetAlpha)
{
    return NewFade(group, kFadeGroupTarget, show, deactivateAtEnd, 0.0f, duration, targetAlpha);
}

System::Collections::IEnumerator* FadeUtil::FadeCanvasGroupDelayed(QuarnEngine::CanvasGroup* group, Bool show,
                                                                   Bool deactivateAtEnd, float delay, float duration,
                                                                   float targetAlpha)
{
    // A delay of zero or less behaves just like FadeCanvasGroup.
    return NewFade(group, kFadeGroupTarget, show, deactivateAtEnd, delay, duration, targetAlpha);
}

System::Collections::IEnumerator* FadeUtil::BlinkSprite(QuarnEngine::SpriteRenderer* renderer, int32_t count,
                                                        float duration)
{
    BlinkRoutine* blink = mr::New<BlinkRoutine>();
    blink->renderer = renderer;
    blink->count = count;
    blink->duration = duration;
    return reinterpret_cast<System::Collections::IEnumerator*>(blink);
}

void FadeUtil::SetSpriteShown(QuarnEngine::SpriteRenderer* renderer, Bool shown)
{
    // Writes the whole colour, so a tint on the sprite is replaced by white, whereas the fades
    // above change alpha alone.
    mr::CheckNull(renderer)->set_color(Color(1.0f, 1.0f, 1.0f, shown.IsTrue() ? 1.0f : 0.0f));
}

QUARN_DEFINE_MANAGED_TYPE(FadeRoutine)
{
    typedef FadeRoutine F;
    builder.Name("", "<Fade>c__Iterator0").Base<mr::Iterator>().VTable(&kFadeRoutineTable);
    builder.Field("target", &F::target).Field("kind", &F::kind).Field("show", &F::show);
    builder.Field("deactivateAtEnd", &F::deactivateAtEnd).Field("delay", &F::delay).Field("duration", &F::duration);
    builder.Field("targetAlpha", &F::targetAlpha).Field("t", &F::t).Field("from", &F::from).Field("to", &F::to);
    builder.Field("alpha", &F::alpha);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(BlinkRoutine)
{
    typedef BlinkRoutine B;
    builder.Name("", "<BlinkSprite>c__Iterator1").Base<mr::Iterator>().VTable(&kBlinkRoutineTable);
    builder.Field("renderer", &B::renderer).Field("count", &B::count).Field("duration", &B::duration);
    builder.Field("remaining", &B::remaining).Field("phase", &B::phase).Field("t", &B::t).Field("alpha", &B::alpha);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(FadeUtil)
{
    using namespace gamecore;
    typedef FadeUtil U;
    builder.Name("", "FadeUtil").Attributes(kGameClass);
    builder.Method("FadeSprite", &U::FadeSprite, kGamePublic).Method("FadeGraphic", &U::FadeGraphic, kGamePublic);
    builder.Method("FadeCanvasGroup", &U::FadeCanvasGroup, kGamePublic);
    builder.Method("FadeCanvasGroupDelayed", &U::FadeCanvasGroupDelayed, kGamePublic);
    builder.Method("BlinkSprite", &U::BlinkSprite, kGamePublic);
    builder.Method("SetSpriteShown", &U::SetSpriteShown, kGamePublic);
}

void AddFadeUtilClasses(mr::AssemblyBuilder& assembly)
{
    // The two routine types are registered along with FadeUtil because its methods allocate them
    // as managed objects.
    assembly.Add<FadeRoutine>();
    assembly.Add<BlinkRoutine>();
    assembly.Add<FadeUtil>();
}
