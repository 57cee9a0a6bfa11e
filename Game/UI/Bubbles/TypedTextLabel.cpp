/*
 * Reveals a stored line in a text component bit by bit on a repeating delayed call, with a sound
 * running meanwhile. Awake fetches the components the other methods use, and SetText must come
 * before StartTyping, because each step copies from the stored line. The count of shown units and
 * the label's own text grow together, by the same number of units per step. ShowAll and Clear cut
 * the typing short from outside. Delayed calls are cancelled all at once, so ending the typing
 * also ends a repeating fade on this component, and the reverse.
 */
#include "Game/UI/Bubbles/TypedTextLabel.h"

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/Preferences.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

const char* const kTypedLabelSound = "TextTyping";

namespace
{
// Used both to schedule the step and to register it, so the two names cannot drift apart.
const char kTypeStepMethod[] = "TypeStep";
// The preferred-size and unconstrained fit modes of the content size fitter.
const int32_t kLabelFitPreferred = 2;
const int32_t kLabelFitUnconstrained = 0;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

int32_t LengthOf(ManagedString* text) { return text != nullptr ? text->length : 0; }

// The number of units of the character at the index: 2 for a high
// surrogate followed by its low one, else 1.
int32_t CharacterUnits(ManagedString* text, int32_t index)
{
    const char16_t* units = text->Chars();
    // The bound is tested first, so a high surrogate at the very end of the line is not read past
    // and counts as one unit. The index itself must lie inside the text.
    if (index + 1 < text->length && IsHighSurrogate(units[index]) && IsLowSurrogate(units[index + 1]))
        return 2;
    return 1;
}

void SetFits(qe::UI::ContentSizeFitter* fitter, int32_t mode)
{
    // The fitter is optional; the label is not and goes through CheckNull.
    if (!tweensupport::IsAlive(fitter))
        return;
    fitter->SetHorizontalFit(mode);
    fitter->SetVerticalFit(mode);
}

void StopTypingSound(qe::MonoBehaviour* owner)
{
    SoundPlayer* sounds = SoundPlayer::Instance();
    if (tweensupport::IsAlive(sounds))
        sounds->StopAllOn(owner->get_gameObject());
}
}  // namespace

void TypedTextLabel::Awake()
{
    label = get_gameObject()->GetComponent<qe::UI::Text>();
    labelFitter = get_gameObject()->GetComponent<qe::UI::ContentSizeFitter>();
}

void TypedTextLabel::SetText(ManagedString* text)
{
    // The shown count is left as it was, so IsDone speaks for the new line only after StartTyping,
    // ShowAll or Clear has set it.
    fullText = text;
    SetFits(labelFitter, kLabelFitPreferred);
    mr::CheckNull(label)->SetText(text);
}

qe::Vector2 TypedTextLabel::MeasureLabel()
{
    // Lays the text out at once, so the size read next belongs to the current text and not to the
    // previous layout.
    mr::CheckNull(label)->RefreshLayoutNow();
    return label->GetRectTransform()->get_sizeDelta();
}

void TypedTextLabel::StartTyping()
{
    // Must come before the text is emptied, or the fitter could shrink the box to the empty text.
    SetFits(labelFitter, kLabelFitUnconstrained);
    // Without this, a second start would leave two repeating calls running and type at double
    // speed.
    CancelAllInvokes();
    shownCount = 0;
    mr::CheckNull(label)->SetText(mr::StringFromUtf8(""));
    InvokeRepeating(mr::StringFromUtf8(kTypeStepMethod), kTypedLabelFirstDelay, kTypedLabelStepSeconds);
}

void TypedTextLabel::TypeStep()
{
    const int32_t length = LengthOf(fullText);
    // Reached one step after the last character, so IsDone is already true while the sound plays
    // on for that step. An empty line ends here on its first step, before a sound is started.
    if (shownCount >= length)
    {
        StopTypingSound(this);
        CancelAllInvokes();
        return;
    }
    if (shownCount == 0)
    {
        SoundPlayer* sounds = SoundPlayer::Instance();
        if (tweensupport::IsAlive(sounds))
            sounds->Play(get_gameObject(), mr::StringFromUtf8(kTypedLabelSound), -1);
    }
    // The units appended this step, from shownCount on.
    int32_t take = CharacterUnits(fullText, shownCount);
    const bool twoPerStep = Preferences::Instance()->GetLanguage() == 0;
    if (twoPerStep && shownCount + take < length)
    {
        // In the two-character mode a line of 5 grows to 2, 4, 5. A line of 4 grows to 2, 3, 4,
        // because a pair that would complete the line is cut to one character.
        const int32_t second = CharacterUnits(fullText, shownCount + take);
        // A lone last character waits for the next step.
        if (shownCount + take + second < length)
            take += second;
    }
    ManagedString* shown = mr::CheckNull(label)->GetText();
    const int32_t before = LengthOf(shown);
    ManagedString* next = mr::StringNew(before + take);
    for (int32_t i = 0; i < before; ++i)
        next->Chars()[i] = shown->Chars()[i];
    for (int32_t i = 0; i < take; ++i)
        next->Chars()[before + i] = fullText->Chars()[shownCount + i];
    label->SetText(next);
    shownCount += take;
}

Bool TypedTextLabel::IsDone()
{
    // The length test comes first and covers null, so fullText is not dereferenced without a line.
    return Bool::From(LengthOf(fullText) == 0 || shownCount >= fullText->length);
}

void TypedTextLabel::ShowAll()
{
    CancelAllInvokes();
    StopTypingSound(this);
    shownCount = LengthOf(fullText);
    mr::CheckNull(label)->SetText(fullText);
}

void TypedTextLabel::Clear()
{
    CancelAllInvokes();
    StopTypingSound(this);
    // The stored line stays, so a line that is not empty reads as not done and can be typed again
    // with StartTyping.
    shownCount = 0;
    mr::CheckNull(label)->SetText(mr::StringFromUtf8(""));
}

void TypedTextLabel::FadeInStep()
{
    qe::Color colour = mr::CheckNull(label)->GetColour();
    // From alpha 0 the fourteenth step gives 0.98 and the fifteenth 1.05, which ends the
    // repetition.
    colour.a += kTypedLabelFadeStep;
    label->SetColour(colour);
    if (colour.a >= 1.0f)
        CancelAllInvokes();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TypedTextLabel)
{
    using namespace gamecore;
    typedef TypedTextLabel L;
    builder.Name("", "TypedTextLabel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("label", &L::label).Field("labelFitter", &L::labelFitter);
    builder.Field("fullText", &L::fullText).Field("shownCount", &L::shownCount);
    builder.Method("Awake", &L::Awake, kGamePrivate).Method("GetFullText", &L::GetFullText, kGamePublic);
    builder.Method("SetText", &L::SetText, kGamePublic).Method("MeasureLabel", &L::MeasureLabel, kGamePublic);
    builder.Method("StartTyping", &L::StartTyping, kGamePublic).Method(kTypeStepMethod, &L::TypeStep, kGamePrivate);
    builder.Method("IsDone", &L::IsDone, kGamePublic).Method("ShowAll", &L::ShowAll, kGamePublic);
    builder.Method("Clear", &L::Clear, kGamePublic).Method("FadeInStep", &L::FadeInStep, kGamePublic);
}

void AddTypedTextLabelClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TypedTextLabel>();
}
