/*
 * Drives a speech bubble that opens part by part, swaps its text and closes, each as a coroutine
 * stepped by a small state machine. Show and Hide start a sequence, and the sequence's kind and
 * state select the step that runs next. The steps share the bubble's isBusy, isOpen and wasClosed
 * flags: a request made while one is busy is dropped, and wasClosed decides between opening and
 * changing the text. Start has to run first, because it finds the label's group and fitter and
 * records the resting positions that later moves are measured from.
 */
#include "Game/UI/Bubbles/TextBubble.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameUtil.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/FadeUtil.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector3;

const char* const kTextBubbleCompanionName = "Companion";
// Used both as the tween's callback name and as the registered name of SetWidth. The tween finds
// the method by this text, so the two must stay the same.
const char* const kTextBubbleWidthMessage = "SetWidth";

namespace
{
// Fit modes of the label's ContentSizeFitter. The preferred mode lets the label take its text's
// width; the unconstrained one stops the fitter from driving it.
const int32_t kBubbleFitPreferred = 2;
const int32_t kBubbleFitUnconstrained = 0;

// Held once for the type, so the flag is shared by all bubbles.
struct TextBubbleStatics
{
    Bool alternation;
};

Bool& Alternation() { return mr::StaticsOf<TextBubble, TextBubbleStatics>().alternation; }

bool BubbleLive(qe::Object* object) { return tweensupport::IsAlive(object); }

System::Collections::IEnumerator* AsRoutine(mr::Iterator* routine)
{
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// White with alpha 0 also resets the tint, so a later fade-in starts from a known colour.
void SetClear(qe::UI::CanvasGraphic* graphic)
{
    if (BubbleLive(graphic))
        graphic->SetColour(qe::Color(1.0f, 1.0f, 1.0f, 0.0f));
}

void FadeGraphicIn(TextBubble* bubble, qe::UI::CanvasGraphic* graphic, float seconds)
{
    // Runs beside the sequence, which does not wait for it. The sequence's own waits set the
    // spacing between the parts.
    bubble->StartCoroutine(FadeUtil::FadeGraphic(graphic, Bool::From(true), seconds));
}

qe::Coroutine* FadeGroup(TextBubble* bubble, qe::CanvasGroup* group, bool show, float seconds)
{
    // The coroutine is returned so that a step can yield on it and resume when the fade ends.
    // Opening ignores it and goes by time instead.
    return bubble->StartCoroutine(FadeUtil::FadeCanvasGroup(group, Bool::From(show), Bool::From(false), seconds, 1.0f));
}

void SetBackgroundWidth(TextBubble* bubble, float width)
{
    if (!BubbleLive(bubble->background))
        return;
    qe::RectTransform* rect = bubble->background->GetRectTransform();
    rect->set_sizeDelta(qe::Vector2(width, rect->get_sizeDelta().y));
}

void PlaceLeftOfHome(qe::Component* part, const Vector3& home, float width)
{
    // Measured from the recorded home, not the current position, so repeated calls do not add up.
    // With home x = 10, a width of 100 gives -90 and a later width of 60 gives -50.
    if (BubbleLive(part))
        part->get_transform()->set_localPosition(home - Vector3(width, 0.0f, 0.0f));
}

// Turns the fitter back on before setting the text, because the last measurement switched it off.
// A missing fitter is tolerated, a missing label is not.
void TakeText(TextBubble* bubble)
{
    if (BubbleLive(bubble->labelFitter))
        bubble->labelFitter->SetHorizontalFit(kBubbleFitPreferred);
    mr::CheckNull(bubble->label)->SetText(bubble->pendingText);
}

// One of the bubble's sequences, a step per state.
struct BubbleRoutine : mr::Iterator
{
    TextBubble* bubble;
    // Measured in one step and used in later ones, so it has to live in the routine and not in a
    // local variable.
    float width;
    int32_t kind;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kBubbleRoutineTable = {{}, &BubbleRoutine::Step};

enum BubbleRoutineKind
{
    kOpenKind,
    kChangeKind,
    kCloseKind,
};

// Stores the state to resume in and the object to wait for; returning true keeps the coroutine
// going.
Bool Yield(mr::Iterator* routine, int32_t next, ManagedObject* instruction)
{
    routine->state = next;
    routine->current = instruction;
    return Bool::From(true);
}

Bool Finish(mr::Iterator* routine)
{
    // No sequence has a case for -1, so a further step would reach the default branch and again
    // report the end.
    routine->state = -1;
    routine->current = nullptr;
    return Bool::From(false);
}

ManagedObject* Wait(float seconds) { return quarnapi::NewWaitForSeconds(seconds); }

// Brings in the lead graphic, background, tail and label in turn. The waits total 1.3 s at pace 1
// and 2.6 s at pace 2; the fades keep their own length. Pace is read anew at each step, so a
// change affects the waits still to come.
Bool OpenStep(BubbleRoutine* routine)
{
    TextBubble* bubble = routine->bubble;
    const float pace = bubble->pace;
    switch (routine->state)
    {
    case 0:
        // An open bubble is closed first, and the routine resumes in state 1 after that. The
        // nested close ends by clearing isBusy, which is why state 1 sets it again.
        if (bubble->isOpen.IsTrue())
            return Yield(routine, 1, bubble->StartCoroutine(bubble->CloseSequence()));
        [[fallthrough]];
    case 1:
        bubble->isBusy = Bool::From(true);
        TakeText(bubble);
        return Yield(routine, 2, Wait(0.3f * pace));
    case 2:
        FadeGraphicIn(bubble, bubble->leadGraphic, kTextBubbleFadeSeconds);
        if (BubbleLive(bubble->companionImage))
            FadeGraphicIn(bubble, bubble->companionImage, kTextBubbleFadeSeconds);
        return Yield(routine, 3, Wait(0.1f * pace));
    case 3:
        // 0.4 s times the pace has passed since the text was set, time for the fitter to size the
        // label. Measuring in the same step could read the old width.
        routine->width = bubble->MeasureLabel();
        SetBackgroundWidth(bubble, routine->width + kTextBubbleMargin);
        FadeGraphicIn(bubble, bubble->background, kTextBubbleFadeSeconds);
        return Yield(routine, 4, Wait(0.3f * pace));
    case 4:
        // Moved just before its fade-in, while it is still transparent, so the jump is not seen.
        // The label is treated the same way in the next state.
        if (bubble->growsLeft.IsTrue())
            PlaceLeftOfHome(bubble->tail, bubble->tailHome, routine->width);
        FadeGraphicIn(bubble, bubble->tail, kTextBubbleFadeSeconds);
        return Yield(routine, 5, Wait(0.3f * pace));
    case 5:
        if (bubble->growsLeft.IsTrue())
            PlaceLeftOfHome(bubble->label, bubble->labelHome, routine->width);
        FadeGroup(bubble, bubble->labelGroup, true, kTextBubbleFadeSeconds);
        return Yield(routine, 6, Wait(0.3f * pace));
    case 6:
        // Show and Hide are accepted again from here. Clearing wasClosed makes the next Show
        // change the text instead of opening.
        bubble->isBusy = Bool::From(false);
        bubble->isOpen = Bool::From(true);
        bubble->wasClosed = Bool::From(false);
        return Finish(routine);
    default:
        return Bool::From(false);
    }
}

// Replaces the text of a bubble that stays on screen: the label fades out, the background is
// tweened to the new width and the label fades in. Its waits are fixed and do not follow pace.
Bool ChangeStep(BubbleRoutine* routine)
{
    TextBubble* bubble = routine->bubble;
    switch (routine->state)
    {
    case 0:
        bubble->isBusy = Bool::From(true);
        // Yields on the fade itself, so the text is swapped after the old one has faded out.
        return Yield(routine, 1, FadeGroup(bubble, bubble->labelGroup, false, kTextBubbleChangeFadeSeconds));
    case 1:
        TakeText(bubble);
        return Yield(routine, 2, Wait(0.1f));
    case 2:
    {
        routine->width = bubble->MeasureLabel();
        // The tween starts at the width now shown, so the background does not jump. Without a live
        // background it starts at 0.
        const float from = BubbleLive(bubble->background) ? bubble->background->GetRectTransform()->get_sizeDelta().x : 0.0f;
        bubble->TweenWidth(from, routine->width + kTextBubbleMargin, kTextBubbleWidthSeconds);
        return Yield(routine, 3, Wait(0.2f));
    }
    case 3:
        // Only the label is placed here; the tail is moved by SetWidth during the tween.
        if (bubble->growsLeft.IsTrue())
            PlaceLeftOfHome(bubble->label, bubble->labelHome, routine->width);
        return Yield(routine, 4, FadeGroup(bubble, bubble->labelGroup, true, kTextBubbleChangeFadeSeconds));
    case 4:
        bubble->isBusy = Bool::From(false);
        bubble->isOpen = Bool::From(true);
        return Finish(routine);
    default:
        return Bool::From(false);
    }
}

Bool CloseStep(BubbleRoutine* routine)
{
    TextBubble* bubble = routine->bubble;
    switch (routine->state)
    {
    case 0:
        bubble->isBusy = Bool::From(true);
        return Yield(routine, 1, FadeGroup(bubble, bubble->bubbleGroup, false, kTextBubbleFadeSeconds));
    case 1:
        // The parts are made transparent one by one before the group's alpha returns to 1. In the
        // other order the closed bubble would reappear. The restored alpha lets the next opening
        // fade the parts in separately.
        bubble->ResetVisuals();
        if (BubbleLive(bubble->bubbleGroup))
            bubble->bubbleGroup->set_alpha(1.0f);
        bubble->isBusy = Bool::From(false);
        bubble->isOpen = Bool::From(false);
        bubble->wasClosed = Bool::From(true);
        return Finish(routine);
    default:
        return Bool::From(false);
    }
}

Bool BubbleRoutine::Step(mr::Iterator* self)
{
    BubbleRoutine* routine = static_cast<BubbleRoutine*>(self);
    switch (routine->kind)
    {
    case kOpenKind:
        return OpenStep(routine);
    case kChangeKind:
        return ChangeStep(routine);
    default:
        return CloseStep(routine);
    }
}

System::Collections::IEnumerator* NewBubbleRoutine(TextBubble* bubble, int32_t kind)
{
    // State is not set here: the sequences rely on a new routine beginning at 0.
    BubbleRoutine* routine = mr::New<BubbleRoutine>();
    routine->bubble = bubble;
    routine->kind = kind;
    return AsRoutine(routine);
}

// The box carries the type T, so a caller has to cast to the type the receiver expects, as
// TweenWidth does for the easing.
template<class T>
ManagedObject* Boxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(BubbleRoutine);

void TextBubble::Construct(ManagedObject* self)
{
    // Pace multiplies the waits of the opening sequence, so 1 means normal speed and a larger
    // value is slower.
    static_cast<TextBubble*>(self)->pace = 1.0f;
}

void TextBubble::Start()
{
    qe::UI::Text* text = mr::CheckNull(label);
    text->SetFontSize(kTextBubbleFontSize);
    labelGroup = text->get_gameObject()->GetComponent<qe::CanvasGroup>();
    labelFitter = text->get_gameObject()->GetComponent<qe::UI::ContentSizeFitter>();
    if (BubbleLive(labelGroup))
        labelGroup->set_alpha(0.0f);
    // A pivot at the right edge makes the background grow to the left as it widens, so tail and
    // label must shift by the label's width. Their homes are recorded here, before any sequence
    // has moved them, and just for this case.
    if (BubbleLive(background) && GameUtil::Approximately(background->GetRectTransform()->get_pivot().x, 1.0f).IsTrue())
    {
        growsLeft = Bool::From(true);
        if (BubbleLive(tail))
            tailHome = tail->get_transform()->get_localPosition();
        labelHome = text->get_transform()->get_localPosition();
    }
    ResetVisuals();
    homePosition = get_transform()->get_position();
    if (BubbleLive(leadGraphic))
    {
        qe::Transform* parent = leadGraphic->get_transform()->GetParent();
        // The companion is optional and looked up by name under the lead graphic's parent. Without
        // it, or without an image on it, the opening sequence skips its fade.
        qe::Transform* companion = BubbleLive(parent) ? parent->Find(mr::StringFromUtf8(kTextBubbleCompanionName)) : nullptr;
        if (BubbleLive(companion))
        {
            qe::UI::Image* image = companion->get_gameObject()->GetComponent<qe::UI::Image>();
            companionImage = BubbleLive(image) ? image : nullptr;
        }
    }
}

// A text given while a sequence runs is dropped, not queued; callers can ask IsBusy first. The
// text is kept in pendingText because the sequence applies it in a later step.
void TextBubble::Show(ManagedString* text)
{
    if (isBusy.IsTrue())
        return;
    pendingText = text;
    StartCoroutine(wasClosed.IsTrue() ? OpenSequence() : ChangeTextSequence());
}

void TextBubble::Hide()
{
    if (isBusy.IsTrue())
        return;
    StartCoroutine(CloseSequence());
}

// Relative to the position recorded in Start, so calling it twice with 5 leaves the bubble at +5,
// and 0 brings it back.
void TextBubble::SetOffset(float x) { get_transform()->set_position(homePosition + Vector3(x, 0.0f, 0.0f)); }

// Takes the background's full width, margin included. The margin is subtracted for the tail so
// that it ends where opening would put it: for a 200-wide label the tween ends at 200 plus the
// margin, and the tail sits 200 left of its home.
void TextBubble::SetWidth(float x)
{
    SetBackgroundWidth(this, x);
    if (growsLeft.IsTrue())
        PlaceLeftOfHome(tail, tailHome, x - kTextBubbleMargin);
}

// Affects visibility alone; the widths and positions of the last text stay until the next sequence
// sets them.
void TextBubble::ResetVisuals()
{
    SetClear(leadGraphic);
    SetClear(companionImage);
    SetClear(background);
    SetClear(tail);
    if (BubbleLive(labelGroup))
        labelGroup->set_alpha(0.0f);
}

// Needs TakeText and a layout pass beforehand. The fitter is released first so that the width it
// reached is kept through the refresh and stays put until the next text.
float TextBubble::MeasureLabel()
{
    if (BubbleLive(labelFitter))
        labelFitter->SetHorizontalFit(kBubbleFitUnconstrained);
    qe::UI::Text* text = mr::CheckNull(label);
    text->RefreshLayoutNow();
    return text->GetRectTransform()->get_sizeDelta().x;
}

void TextBubble::TweenWidth(float from, float to, float duration)
{
    // The key that names the receiver of the update callback is the callback's key plus a suffix;
    // its value is this bubble's own object.
    const std::string stepTarget = std::string(kTweenKeyUpdateCallback) + kTweenTargetSuffix;
    // Keys and values alternate, so each addition needs both. The array's length is taken from
    // this list: six pairs give 12 entries.
    ManagedObject* pairs[] = {
        mr::StringFromUtf8(kTweenKeyFrom),           Boxed(from),
        mr::StringFromUtf8(kTweenKeyTo),             Boxed(to),
        mr::StringFromUtf8(kTweenKeyEasing),         Boxed(static_cast<EasingKind>(kTextBubbleWidthEasing)),
        mr::StringFromUtf8(kTweenKeyDuration),       Boxed(duration),
        mr::StringFromUtf8(kTweenKeyUpdateCallback), mr::StringFromUtf8(kTextBubbleWidthMessage),
        mr::StringFromUtf8(stepTarget.c_str()),      get_gameObject(),
    };
    constexpr int32_t count = static_cast<int32_t>(sizeof(pairs) / sizeof(pairs[0]));
    auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
    for (int32_t i = 0; i < count; ++i)
        array->Set(i, pairs[i]);
    TweenEngine::StartValueTween(get_gameObject(), TweenEngine::MakeArgTable(array));
}

// Each call makes a new routine, since one that has finished cannot be started over.
System::Collections::IEnumerator* TextBubble::OpenSequence() { return NewBubbleRoutine(this, kOpenKind); }
System::Collections::IEnumerator* TextBubble::ChangeTextSequence() { return NewBubbleRoutine(this, kChangeKind); }
System::Collections::IEnumerator* TextBubble::CloseSequence() { return NewBubbleRoutine(this, kCloseKind); }

Bool TextBubble::GetAlternation() { return Alternation(); }
void TextBubble::ToggleAlternation() { Alternation() = Bool::From(!Alternation().IsTrue()); }
void TextBubble::ResetAlternation() { Alternation() = Bool::From(false); }

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(BubbleRoutine)
{
    builder.Name("", "<Sequence>c__TextBubbleIterator0").Base<mr::Iterator>().VTable(&kBubbleRoutineTable);
    builder.Field("bubble", &BubbleRoutine::bubble).Field("width", &BubbleRoutine::width).Field("kind", &BubbleRoutine::kind);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(TextBubble)
{
    using namespace gamecore;
    typedef TextBubble B;
    builder.Name("", "TextBubble").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&B::Construct);
    // The public attribute marks what is set from outside: the parts, pace and ownerId. The fields
    // without it are filled by Start or by the sequences.
    builder.Field("bubbleGroup", &B::bubbleGroup, kFieldAttrPublic).Field("leadGraphic", &B::leadGraphic, kFieldAttrPublic);
    builder.Field("background", &B::background, kFieldAttrPublic).Field("tail", &B::tail, kFieldAttrPublic);
    builder.Field("label", &B::label, kFieldAttrPublic).Field("labelGroup", &B::labelGroup);
    builder.Field("labelFitter", &B::labelFitter).Field("homePosition", &B::homePosition);
    builder.Field("pendingText", &B::pendingText).Field("isBusy", &B::isBusy).Field("isOpen", &B::isOpen);
    builder.Field("wasClosed", &B::wasClosed).Field("growsLeft", &B::growsLeft).Field("tailHome", &B::tailHome);
    builder.Field("labelHome", &B::labelHome).Field("pace", &B::pace, kFieldAttrPublic);
    builder.Field("companionImage", &B::companionImage).Field("ownerId", &B::ownerId, kFieldAttrPublic);
    builder.Statics<TextBubbleStatics>();
    builder.StaticField("alternation", &TextBubbleStatics::alternation);
    builder.Method("Start", &B::Start, kGamePrivate).Method("Show", &B::Show, kGamePublic).Method("Hide", &B::Hide, kGamePublic);
    builder.Method("IsBusy", &B::IsBusy, kGamePublic).Method("SetOffset", &B::SetOffset, kGamePublic);
    builder.Method(kTextBubbleWidthMessage, &B::SetWidth, kGamePublic).Method("ResetVisuals", &B::ResetVisuals, kGamePrivate);
    builder.Method("MeasureLabel", &B::MeasureLabel, kGamePrivate).Method("TweenWidth", &B::TweenWidth, kGamePrivate);
    builder.Method("OpenSequence", &B::OpenSequence, kGamePrivate).Method("ChangeTextSequence", &B::ChangeTextSequence, kGamePrivate);
    builder.Method("CloseSequence", &B::CloseSequence, kGamePrivate);
    builder.Method("GetAlternation", &B::GetAlternation, kGamePublic).Method("ToggleAlternation", &B::ToggleAlternation, kGamePublic);
    builder.Method("ResetAlternation", &B::ResetAlternation, kGamePublic);
}

// The routine is registered beside the component because NewBubbleRoutine creates it as a managed
// object.
void AddTextBubbleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<BubbleRoutine>();
    assembly.Add<TextBubble>();
}
