// Two components that set a canvas group's alpha every frame from where a
// moving object is, so that world-space signs fade with the hero's progress.
//
// ProximityCanvasFade: while following, the followed transform's 3D
// distance d to the markers A and B (span = |B - A|, midpoint halfway, both
// fixed at start) gives the alpha by profile:
//   0  d(A) / span; with latchAtEnd, above 0.9 it becomes 1 and following
//      stops
//   1  d(B) / span; with latchAtEnd, below 0.1 it becomes 0 and following
//      stops
//   2  1 - 2 d(midpoint) / span (1 at the middle)
//   3  2 d(midpoint) / span (0 at the middle)
// written as computed (the group clamps it to 0..1). Set in the scene,
// following starts on the level's hero at start; Follow (a level script's
// call) follows a transform from then on. Markers that coincide (span 0)
// leave the alpha as it is and log the fault once per component.
//
// TaggedTargetFader: at start it keeps its own world (x, y) and 0.5 s later
// (FindTarget, by name) takes the first active object of targetTag (the
// hero's tag) when there is one. Each frame with a target: gap = start x -
// the target's x; not engaged, 0 < gap <= range engages (engageOffset = own
// (x, y) - the target's); engaged, c = gap clamped to 0..range, own x eased
// towards start x - (engageOffset.x - c) by the frame time, the group (on
// its own object, taken at awake) at alpha c / range. A range of 0 or less
// leaves the alpha as it is and logs the fault once per component.
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

extern const char* const kProximityFadeNoSpanText;   // "ProximityCanvasFade: its markers coincide; the alpha is left as it is"
extern const char* const kTargetFaderNoRangeText;    // "TaggedTargetFader: its range is not above 0; the alpha is left as it is"
extern const char* const kTargetFaderFindMethod;     // "FindTarget"
inline constexpr float kTargetFaderFindDelay = 0.5f;
inline constexpr float kTargetFaderDefaultRange = 7.0f;
inline constexpr float kProximityLatchHigh = 0.9f;
inline constexpr float kProximityLatchLow = 0.1f;

struct ProximityCanvasFade : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* group;
    QuarnEngine::Transform* pointA;
    QuarnEngine::Transform* pointB;
    int32_t profile;
    Bool following;
    Bool latchAtEnd;
    QuarnEngine::Transform* followed;
    QuarnEngine::Vector3 midpoint;
    float span;
    Bool spanReported;

    static void Construct(ManagedObject* self);
    void Start();
    void Update();
    void Follow(QuarnEngine::Transform* target);
    // The alpha of the profile for a followed position (the latch applied
    // when set); false when the span is 0.
    bool AlphaAt(const QuarnEngine::Vector3& position, float* alpha);
};

struct TaggedTargetFader : QuarnEngine::MonoBehaviour
{
    ManagedString* targetTag;
    QuarnEngine::Transform* target;
    float range;
    QuarnEngine::Vector2 startPosition;
    QuarnEngine::Vector2 engageOffset;
    Bool hasTarget;
    Bool engaged;
    QuarnEngine::CanvasGroup* fadedGroup;
    Bool rangeReported;

    static void Construct(ManagedObject* self);
    void Awake();
    void Start();
    void FindTarget();
    void Update();
};

QUARN_DECLARE_MANAGED_TYPE(ProximityCanvasFade);
QUARN_DECLARE_MANAGED_TYPE(TaggedTargetFader);

void AddDistanceFadeClasses(mr::AssemblyBuilder& assembly);
