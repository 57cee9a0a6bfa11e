/*
 * Holds the installed physics interface in one global pointer, without owning or locking it.
 */
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"

namespace
{
IPhysics* s_Physics = nullptr;
}

IPhysics* SetIPhysics(IPhysics* physics)
{
    IPhysics* previous = s_Physics;
    s_Physics = physics;
    return previous;
}

IPhysics* GetIPhysics()
{
    return s_Physics;
}
