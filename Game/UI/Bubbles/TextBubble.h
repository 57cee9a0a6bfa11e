// TextBubble: the speech bubble of the storytellers and story pieces, on a
// world canvas beside the speaker: a background image sized to one line of
// text, a tail, a lead graphic and an optional companion image (the image
// on the child "Companion" of the lead graphic's parent), under one canvas
// group. Callers ask IsBusy before each line; while a sequence runs Show
// and Hide are ignored (not queued, pendingText kept).
//
//   Show (text)  closed: the full opening; new or open: the text change
//   Hide         the closing
//
// Full opening (OpenSequence; p = pace, 1 unless set): an open bubble is
// closed first (waited for); busy; the label's fitter at preferred width,
// the text set; p x 0.3 s; the lead graphic (and companion) fade in over
// 0.5 s; p x 0.1 s; the background takes the label's width w + 100 at
// once and fades in; p x 0.3 s; the tail fades in; p x 0.3 s; the label's
// group fades in; p x 0.3 s; open. So 1.3 s at pace 1.
// Text change (ChangeTextSequence): busy; the label's group fades out over
// 0.2 s (waited for); fitter, text; 0.1 s; the background's width tweens
// from its width to w + 100 (easing 7, 0.6 s, SetWidth by message); 0.2 s;
// the label's group fades in over 0.2 s (waited for); open.
// Closing (CloseSequence): busy; the bubble's group fades out over 0.5 s
// (waited for); every graphic white at alpha 0, the label's group at 0,
// the bubble's group back at 1; closed.
//
// A background whose pivot x is 1 (within 1e-6) grows left: the tail and
// the label keep their start positions less the width grown (label and
// tail at home - (w, 0, 0) on opening; SetWidth puts the tail at
// home - (x - 100, 0, 0)). The label is measured (MeasureLabel) by setting
// its fitter unconstrained and refreshing its layout: the size its fitter
// gave it during the preceding wait.
//
// ownerId names the story the bubble belongs to (0: any story); the
// stories find their bubble through the core's UI table by it.
//
// Alternation is a class-wide flag the storytellers and the touch-picking
// router read and flip once each when they start; the level builder
// clears it for every level. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace QuarnEngine
{
namespace UI
{
struct CanvasGraphic;
struct ContentSizeFitter;
struct Image;
struct Text;
}  // namespace UI
}  // namespace QuarnEngine

extern const char* const kTextBubbleCompanionName;  // "Companion"
extern const char* const kTextBubbleWidthMessage;   // "SetWidth"
inline constexpr int32_t kTextBubbleFontSize = 38;
inline constexpr float kTextBubbleMargin = 100.0f;
inline constexpr float kTextBubbleFadeSeconds = 0.5f;
inline constexpr float kTextBubbleChangeFadeSeconds = 0.2f;
inline constexpr float kTextBubbleWidthSeconds = 0.6f;
inline constexpr int32_t kTextBubbleWidthEasing = 7;

struct TextBubble : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* bubbleGroup;
    QuarnEngine::UI::CanvasGraphic* leadGraphic;
    QuarnEngine::UI::Image* background;
    QuarnEngine::UI::CanvasGraphic* tail;
    QuarnEngine::UI::Text* label;
    QuarnEngine::CanvasGroup* labelGroup;
    QuarnEngine::UI::ContentSizeFitter* labelFitter;
    QuarnEngine::Vector3 homePosition;
    ManagedString* pendingText;
    Bool isBusy;
    Bool isOpen;
    Bool wasClosed;
    Bool growsLeft;
    QuarnEngine::Vector3 tailHome;
    QuarnEngine::Vector3 labelHome;
    float pace;
    QuarnEngine::UI::Image* companionImage;
    int32_t ownerId;

    static void Construct(ManagedObject* self);
    void Start();
    void Show(ManagedString* text);
    void Hide();
    Bool IsBusy() { return isBusy; }
    void SetOffset(float x);
    void SetWidth(float x);

    void ResetVisuals();
    float MeasureLabel();
    void TweenWidth(float from, float to, float duration);
    System::Collections::IEnumerator* OpenSequence();
    System::Collections::IEnumerator* ChangeTextSequence();
    System::Collections::IEnumerator* CloseSequence();

    static Bool GetAlternation();
    static void ToggleAlternation();
    static void ResetAlternation();
};

QUARN_DECLARE_MANAGED_TYPE(TextBubble);

void AddTextBubbleClasses(mr::AssemblyBuilder& assembly);
