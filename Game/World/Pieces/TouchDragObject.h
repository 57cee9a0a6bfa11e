// TouchDragObject: the script component of the rising holder, the holder
// object the hero's handover carrier makes at run time from a prefab. The
// carrier calls StartRise right after making it: the holder becomes
// untouchable (no touch, its piece neither gives nor accepts tokens), its
// hover sprite fades in, and it rises straight up at 1 unit a second until
// its box stops just under the first ceiling collider above it (or at
// Screen.height / 100 without one); 0.1 s into the rise it shows its hint
// highlight. When the rise ends, or the carrier releases it first
// (StopRise), it is a touchable holder again and its hover sprite bobs
// 0.04 units up and down (2.5 s glides with 0.4 s rests). The carrier can
// also cancel it (FadeOutAndExpire): the sprite fades out and the object
// destroys itself a second later.
//
// Heights are worked out in the world and turned into the holder's local
// space through its parent before the local move tween. Main thread only:
// engine messages, the tween's completion message and timed calls by name.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct BoxCollider2D;
struct SpriteRenderer;
}
struct WorldTouchController;

struct TouchDragObject : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* hoverSprite;
    QuarnEngine::BoxCollider2D* box;
    Bool rising;
    WorldTouchController* holder;
    float bobTime;
    Bool hovering;
    QuarnEngine::Vector2 bobTarget;
    QuarnEngine::Vector2 bobStart;
    QuarnEngine::Vector2 bobBase;

    void Awake();
    void Start();
    // The bob while hovering.
    void Update();

    void StartRise();
    // Nothing unless rising: the rise stopped, a pending hint call
    // cancelled, the hint off and the holder touchable, the bob on. Also the
    // rise tween's completion message.
    void StopRise();
    void FadeOutAndExpire();
    // The timed end of FadeOutAndExpire: the rise stopped, the object
    // destroyed.
    void Expire();
    void HintOn();
    void ShowSprite();
    // The world height the rise ends at (no ceiling: Screen.height / 100).
    float RiseTargetHeight();
};

QUARN_DECLARE_MANAGED_TYPE(TouchDragObject);

void AddTouchDragObjectClasses(mr::AssemblyBuilder& assembly);
