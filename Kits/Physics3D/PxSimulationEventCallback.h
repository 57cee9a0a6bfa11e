#pragma once

// What a scene tells its host about a step, from inside fetchResults on the
// thread that calls it, in this order: broken constraints, woken actors,
// actors gone to sleep, contact reports, trigger reports. The records and
// every pointer in them are valid only during the call.
//
// Contacts: one onContact per pair of actors, with one PxContactPair per
// pair of their shapes whose pair flags asked for a report of what
// happened (touch found, persists or lost). Points come with
// eNOTIFY_CONTACT_POINTS: position, normal (pointing from the second
// shape towards the first), separation (negative when the shapes overlap)
// and, when the pair was solved (eINTERNAL_HAS_IMPULSES), the impulse the
// solver applied along the normal. Pairs, and actor pairs, come in the
// order of their shapes' and actors' creation, the same on every machine.
//
// Removals: when an actor leaves the scene, or a shape leaves its actor,
// its touching pairs are reported lost at the next fetchResults with the
// removed flags set. The removed objects' pointers are only names then:
// they must not be dereferenced.

#include "Kits/Physics3D/PxFiltering.h"
#include "Kits/Physics3D/PxMath.h"

namespace physx
{
class PxActor;
class PxRigidActor;
class PxShape;
class PxConstraint;

struct PxContactPairHeaderFlag
{
    enum Enum
    {
        eREMOVED_ACTOR_0 = 1,
        eREMOVED_ACTOR_1 = 2
    };
};
typedef PxFlags<PxContactPairHeaderFlag::Enum, PxU16> PxContactPairHeaderFlags;

struct PxContactPairHeader
{
    PxRigidActor* actors[2];
    PxContactPairHeaderFlags flags;
};

struct PxContactPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_0 = 1,
        eREMOVED_SHAPE_1 = 2,
        eINTERNAL_HAS_IMPULSES = 32
    };
};
typedef PxFlags<PxContactPairFlag::Enum, PxU16> PxContactPairFlags;

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation;
    PxVec3 normal;
    PxU32 internalFaceIndex0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1;
};

// One contact point as the kit keeps it.
struct PxContactPoint
{
    PxVec3 position;
    PxVec3 normal;
    PxReal separation;
};

struct PxContactPair
{
    PxShape* shapes[2];
    const PxContactPoint* contactPoints;  // contactCount entries, or null
    const PxReal* contactImpulses;        // contactCount entries along the normals, or null
    PxU16 contactCount;
    PxContactPairFlags flags;
    PxPairFlags events;  // eNOTIFY_TOUCH_FOUND, eNOTIFY_TOUCH_PERSISTS, eNOTIFY_TOUCH_LOST

    // Copies up to bufferSize points with their impulses (zero without
    // eINTERNAL_HAS_IMPULSES); answers how many.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const;
};

struct PxTriggerPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_TRIGGER = 1,
        eREMOVED_SHAPE_OTHER = 2
    };
};
typedef PxFlags<PxTriggerPairFlag::Enum, PxU8> PxTriggerPairFlags;

struct PxTriggerPair
{
    PxShape* triggerShape;
    PxRigidActor* triggerActor;
    PxShape* otherShape;
    PxRigidActor* otherActor;
    PxPairFlag::Enum status;  // eNOTIFY_TOUCH_FOUND, eNOTIFY_TOUCH_PERSISTS or eNOTIFY_TOUCH_LOST
    PxTriggerPairFlags flags;
};

struct PxConstraintInfo
{
    PxConstraint* constraint;
    void* externalReference;  // the joint that owns the constraint
    PxU32 type;               // PxConstraintExtIDs of the joint's kind
};

class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() {}
};
}  // namespace physx
