// Four small components that level and menu scenes place on their objects;
// their operations run at start or are called by name from scene wiring.
//
// SoundTrigger fades the level loop of the game's audio (the music channel
// of play) to `volume` or back to the running level's own loop volume (0.1
// or 0.2 by the level's info entry), as a normal (1 s) fade.
//
// SpriteSwapFromResources replaces the sprite of its sprite renderer and of
// its UI image by the sprite of the same name under SwapSpritePathPrefix in
// the bundle's resource table (none when it is not there or is no sprite).
// A name that holds a path separator or ".." is refused with a logged error
// and the sprite is kept; a renderer or image without a sprite is skipped.
//
// TweenMover, at start, moves its mover back by `startOffset` while its
// pinned object keeps its world position; Play tweens the mover to where it
// was placed (easing 21 over `duration`), and every step and the end put the
// pinned object back.
//
// SpriteColumnTiler, at start, replaces its vertically stretched sprite by a
// column of unstretched copies: a template at the object's position plus n
// clones downward, one tile height apart, all children of the object, whose
// own renderer is turned off. n is the object's local scale y rounded to the
// nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4), at most 256
// (a larger scale is cut with a logged warning); a scale that is not a
// positive number gives none.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}

extern const char* const kSwapSpritePathPrefix;     // "Sprites/Swapped/"
extern const char* const kSwapRefusedText;          // "SpriteSwapFromResources: a sprite name with a path is refused: "
extern const char* const kColumnTilesCutText;       // "SpriteColumnTiler: the column is cut to 256 tiles of "
inline constexpr int32_t kColumnTileLimit = 256;

struct SoundTrigger : QuarnEngine::MonoBehaviour
{
    float volume;

    static void Construct(ManagedObject* self);
    void FadeMusicToVolume();
    void FadeMusicToLevelVolume();
};

struct SpriteSwapFromResources : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spriteRenderer;
    QuarnEngine::Component* image;  // a UI image

    void DisableSelf();
    void SwapSprites();
};

struct TweenMover : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* mover;
    QuarnEngine::Component* pinned;
    QuarnEngine::Vector2 startOffset;
    float duration;
    QuarnEngine::Vector3 pinnedPosition;
    QuarnEngine::Vector3 targetPosition;

    void Start();
    void Play();
    void KeepPinned();
};

struct SpriteColumnTiler : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spriteRenderer;

    void Start();
    // The tile count of a local scale y (see above).
    static int32_t TileCount(float scaleY);
};

QUARN_DECLARE_MANAGED_TYPE(SoundTrigger);
QUARN_DECLARE_MANAGED_TYPE(SpriteSwapFromResources);
QUARN_DECLARE_MANAGED_TYPE(TweenMover);
QUARN_DECLARE_MANAGED_TYPE(SpriteColumnTiler);

void AddSpriteComponentClasses(mr::AssemblyBuilder& assembly);
