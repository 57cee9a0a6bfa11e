/*
 * Holds one global pointer to the installed mesh services, neither owned nor locked; the setter
 * returns the old one for restoring.
 */
#include "Runtime/Core/Geometry/MeshServicesInterface.h"

namespace
{
MeshServicesInterface* s_MeshServices = nullptr;
}

MeshServicesInterface* SetMeshServicesInterface(MeshServicesInterface* services)
{
    MeshServicesInterface* previous = s_MeshServices;
    s_MeshServices = services;
    return previous;
}

MeshServicesInterface* GetMeshServicesInterface()
{
    return s_MeshServices;
}
