// TypedTextLabel: a line of text revealed as if typed, with a looping
// typing sound while it types. The text sequence player drives it (through
// the core's UI table): SetText sizes the label's box for the whole line
// (the fitter at preferred size on both axes, the whole text set), then
// StartTyping freezes that size (both fits unconstrained), empties the text
// and types it back one step every 0.1 s after 0.5 s (InvokeRepeating of
// TypeStep).
//
//   TypeStep   while characters remain: at the first one the typing sound
//              starts on the label's own object, looping (repeat -1); one
//              character is appended, and in language 0 (the default
//              language) a second one too unless it would be the last, so
//              a lone last character is left for the next step. Characters
//              are UTF-16 units, except that a high surrogate followed by
//              its low one counts as one character: a step never splits a
//              pair. Once nothing remains: the sound stops on the object
//              and every pending delayed call is cancelled.
//   IsDone     no line (null or empty) or every unit shown
//   ShowAll    delayed calls cancelled, sound stopped, the whole line shown
//   Clear      delayed calls cancelled, sound stopped, the text emptied
//   FadeInStep the label's alpha up by 0.07; at 1 or more the delayed calls
//              are cancelled (an entry point for a scene's repeating call)
//
// The sound goes through the game's sound player (SoundPlayer::Instance;
// nothing plays or stops without one). Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
namespace UI
{
struct Text;
struct ContentSizeFitter;
}  // namespace UI
}  // namespace QuarnEngine

extern const char* const kTypedLabelSound;  // "TextTyping"
inline constexpr float kTypedLabelFirstDelay = 0.5f;
inline constexpr float kTypedLabelStepSeconds = 0.1f;
inline constexpr float kTypedLabelFadeStep = 0.07f;

struct TypedTextLabel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* label;
    QuarnEngine::UI::ContentSizeFitter* labelFitter;
    ManagedString* fullText;
    int32_t shownCount;

    void Awake();
    ManagedString* GetFullText() { return fullText; }
    void SetText(ManagedString* text);
    QuarnEngine::Vector2 MeasureLabel();
    void StartTyping();
    void TypeStep();
    Bool IsDone();
    void ShowAll();
    void Clear();
    void FadeInStep();
};

QUARN_DECLARE_MANAGED_TYPE(TypedTextLabel);

void AddTypedTextLabelClasses(mr::AssemblyBuilder& assembly);
