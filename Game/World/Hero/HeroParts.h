// The parts of the hero that other code builds, as the hero drives them:
// its two animation forms (the sprite form among its children and the
// skeleton form on its rig child), its handover carrier, and the gathering
// operations of its piece. Each is an installable table: the code that
// builds the part installs it at start-up, and tests install doubles.
//
// While a table or an entry is not installed the hero has no such part:
// no form is found (poses and tints are skipped; the skeleton form's
// colour reads as opaque white), the carrier takes nothing (a handover's
// animation then never reports its end), and the piece neither gathers nor
// carries (no carried token, no transfer). The tables are not copied.
//
// The skeleton form tells the hero that its turn animation ended through
// the world table's heroTurnComplete entry (Game/Core/GameServices.h),
// which the hero installs. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct GameAction;
struct InteractivePiece;

// The poses the hero asks of its forms. The sprite form plays Walk, Idle,
// Turn, ActionStart, Neutral, PoseA, PoseB and HandoverStart, each its
// animator state from the start. The skeleton form plays Walk (a running
// walk is kept), Idle (looping), Turn (once; its end reported),
// ActionStart (then the action loop), ActionEnd (then idle),
// HandoverStart (then its loop), HandoverEnd (then idle), PoseA and PoseB
// (then idle), PoseC and PoseD.
enum HeroPose : int32_t
{
    kHeroPoseWalk = 0,
    kHeroPoseIdle,
    kHeroPoseTurn,
    kHeroPoseActionStart,
    kHeroPoseActionEnd,
    kHeroPoseNeutral,
    kHeroPoseHandoverStart,
    kHeroPoseHandoverEnd,
    kHeroPoseA,
    kHeroPoseB,
    kHeroPoseC,
    kHeroPoseD,
};

struct HeroFormServices
{
    // The first sprite form on the hero's object or below it, or null.
    ManagedObject* (*findSpriteForm)(QuarnEngine::GameObject* heroObject);
    void (*spriteFormPlay)(ManagedObject* form, int32_t pose);
    void (*spriteFormSetTint)(ManagedObject* form, float r, float g, float b, float a);
    // The skeleton form on the rig child's object, or null.
    ManagedObject* (*findSkeletonForm)(QuarnEngine::GameObject* rigObject);
    void (*skeletonFormPlay)(ManagedObject* form, int32_t pose);
    void (*skeletonFormSetTint)(ManagedObject* form, float r, float g, float b, float a);
    // The skeleton's current tint; false when it cannot be read.
    bool (*skeletonFormColor)(ManagedObject* form, QuarnEngine::Color* color);
    // The handover carrier (the hero's scene reference): takes the token
    // onto its carry point and plays its carry animation from the start,
    // calling onDone when that animation completes; plays the carry back
    // from the mirrored point; lets the taken token go as a new level
    // object; puts the token back under its former parent at its former
    // place.
    void (*carrierTake)(QuarnEngine::Component* carrier, QuarnEngine::Component* token, GameAction* onDone);
    void (*carrierReverse)(QuarnEngine::Component* carrier);
    void (*carrierConfirm)(QuarnEngine::Component* carrier);
    void (*carrierCancel)(QuarnEngine::Component* carrier);
    // The skeleton form back on its idle loop, unless idle already plays.
    void (*skeletonFormReturnToIdle)(ManagedObject* form);
};

// What the hero asks of its piece beyond an interactive piece's own
// operations: the three phases of its action's gathering (begin, end and
// gather, abort), the token the carrier takes (the first one laid out, or
// null), the transfer of that token (taken out of the layout and the
// list; false when none was laid out), the tokens laid out again, and the
// end of the level's pending state.
struct HeroPieceServices
{
    void (*beginAction)(InteractivePiece* piece);
    void (*endAction)(InteractivePiece* piece);
    void (*resetAction)(InteractivePiece* piece);
    QuarnEngine::Component* (*carried)(InteractivePiece* piece);
    bool (*finishTransfer)(InteractivePiece* piece);
    void (*refreshLinks)(InteractivePiece* piece);
    void (*clearPending)(InteractivePiece* piece);
};

void SetHeroFormServices(const HeroFormServices* services);
const HeroFormServices* GetHeroFormServices();
void SetHeroPieceServices(const HeroPieceServices* services);
const HeroPieceServices* GetHeroPieceServices();
