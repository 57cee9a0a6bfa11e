// HintBubble: the game's one world-anchored hint label, made from its
// prefab ("Prefabs/" + kHintBubblePrefabPath through the resource cache) on
// the first Show and reused afterwards. Its canvas has 100 pixels a world
// unit.
//
//   Show (static; text, localize, x, y)  the instance made when there is
//        none (a missing prefab leaves the request unanswered: the cache
//        logs it); the text localized when asked; then ShowAt
//   HideIfShown (static)  Hide on the instance, when there is one
//   ShowAt (text, x, y)  the root at (x, y, 0); opensLeft when the point's
//        screen x (main camera) is past the screen's width integer-divided
//        by 2; the label's text; the bubble's coroutines stopped and its
//        alpha 0; then, at the end of the frame, the label's layout
//        refreshed, the background (w + 2f, h + f) for the label's size
//        (w, h) and font size f, the label at the background's local
//        position + (f, 0, 0), the root moved left by the background's
//        width / 100 when it opens left; 0.2 s later a 0.2 s fade in
//   Hide  the coroutines stopped; a 0.2 s fade out when the alpha is above 0
//
// A new ShowAt during the sequence starts over from its point. Main thread
// only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace QuarnEngine
{
namespace UI
{
struct Image;
struct Text;
}  // namespace UI
}  // namespace QuarnEngine

extern const char* const kHintBubblePrefabPath;  // "HintBubble"
inline constexpr float kHintBubbleWait = 0.2f;
inline constexpr float kHintBubbleFadeSeconds = 0.2f;
inline constexpr float kHintBubblePixelsPerUnit = 100.0f;

struct HintBubble : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* bubbleRoot;
    QuarnEngine::UI::Image* background;
    QuarnEngine::UI::Text* label;
    Bool opensLeft;

    // The live instance, or null.
    static HintBubble* Current();
    static void Show(ManagedString* text, Bool localize, float x, float y);
    static void HideIfShown();
    void ShowAt(ManagedString* text, float x, float y);
    void Hide();
    System::Collections::IEnumerator* LayoutSequence();
    // The layout step of the sequence (after the end of the frame).
    void FitToLabel();
};

QUARN_DECLARE_MANAGED_TYPE(HintBubble);

void AddHintBubbleClasses(mr::AssemblyBuilder& assembly);
