// ScreenOverlay: the game's shared cinematic overlay, two black bars above
// and below the picture on a canvas of its own, held in by a show count.
// While it is shown the HUD, the pointing marker, the popup and the cursor
// are told to hide and world touches are off (TouchTarget::SetInputEnabled).
//
//   Instance   the live instance; else the first ScreenOverlay in the loaded
//              scenes; else a new object with a ScreenOverlay, built
//   Build      a child canvas (screen-space overlay, sorting order 10) with
//              two black images W x 2fH, hidden at (0, ±(H/2 + fH))
//              (f = barFraction, 0.1; H/2 the integer half of the height)
//   Show       every call: the count one up; while the game flow's ready
//              flag (GameFlow::IsFirstScene) is set the bars slide in (a
//              local move tween of 1.0 s, easing 1), otherwise they are
//              placed at (0, ±H/2, z) at once; touches off; HideHud,
//              HidePointer, HidePopup, HideCursor posted
//   Hide       the count one down, never below 0; at 0 the bars slide out,
//              touches on, ShowHud and ShowCursor posted
//
// z is the overlay root's local z at the move. A slide does nothing when the
// overlay is already in the state it slides to. One instance per scene: it
// is not kept across scene loads. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Canvas;
namespace UI
{
struct Image;
}
}  // namespace QuarnEngine

inline constexpr float kOverlayBarFraction = 0.1f;
inline constexpr int32_t kOverlaySortingOrder = 10;
inline constexpr float kOverlaySlideSeconds = 1.0f;
inline constexpr int32_t kOverlaySlideEasing = 1;

struct ScreenOverlay : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Image* topBar;
    QuarnEngine::UI::Image* bottomBar;
    QuarnEngine::Canvas* overlayCanvas;
    float barFraction;
    Bool isShown;
    int32_t showCount;

    static void Construct(ManagedObject* self);
    static ScreenOverlay* Instance();
    void Build();
    void Show();
    void Hide();
    Bool IsShown() { return isShown; }

    void ShowAtOnce();
    void SlideIn();
    void SlideOut();
    // The completion message of the slides; nothing to do.
    void OnOverlayMoved() {}
};

QUARN_DECLARE_MANAGED_TYPE(ScreenOverlay);

void AddScreenOverlayClasses(mr::AssemblyBuilder& assembly);
