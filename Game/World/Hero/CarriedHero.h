// What a carrier (the two-end carriers, Props/TwoEndCarrier.h, and the hero
// carrier, ColliderSwitchObject.h) does with the hero it carries when it goes
// away in the middle of a ride: disabled or destroyed while the hero is its
// child, it puts the hero back under the parent the hero had before it
// boarded and gives the hero the player's control back.
//
// A carrier whose component alone goes away does it at once. While the
// carrier's game object itself is being deactivated the engine refuses any
// change to its hierarchy, so a small helper object (CarriedHeroReturn)
// does it in its first update, the next frame, when the hero is still
// there. A carrier whose object (or an object above it) is destroyed hands
// the hero back before the engine takes that hierarchy apart: a carrier
// that takes the hero as its child notes the ride (NoteHeroRide), and the
// engine's hierarchy-destroy listener (InstallCarriedHeroHandOut) asks each
// noted carrier inside the doomed hierarchy to let its hero go. The hero
// keeps its world position. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

struct Hero;

// True when the hero is alive and its transform's parent is the carrier's.
bool HeroRidesOn(Hero* hero, QuarnEngine::Component* carrier);
// Called from a carrier's OnDisable: when the hero rides on the carrier,
// hands it back to the former parent (null: the scene's root) with control,
// at once or through the helper; answers whether it was riding.
bool ReturnRidingHero(Hero* hero, QuarnEngine::Transform* formerParent, QuarnEngine::Component* carrier);

// What a carrier does to let its riding hero go (its OnDisable's step).
typedef void (*HeroRideHandOut)(QuarnEngine::Component* carrier);
// Notes that the hero now rides as the carrier's child; a carrier is noted
// once (a later note replaces its hero). A ride is forgotten once its hero
// has been let go, and when a hierarchy is destroyed while its hero no
// longer rides on the carrier.
void NoteHeroRide(QuarnEngine::Component* carrier, Hero* hero, HeroRideHandOut handOut);
// Lists the hand-out with the engine's hierarchy-destroy listeners (once).
void InstallCarriedHeroHandOut();

// The helper of a carrier's object that went inactive: its first update
// hands the hero back (when it is still alive and not already elsewhere)
// and destroys the helper's object.
struct CarriedHeroReturn : QuarnEngine::MonoBehaviour
{
    Hero* hero;
    QuarnEngine::Transform* formerParent;
    QuarnEngine::Transform* carrier;

    void Update();
};

QUARN_DECLARE_MANAGED_TYPE(CarriedHeroReturn);

void AddCarriedHeroClasses(mr::AssemblyBuilder& assembly);
