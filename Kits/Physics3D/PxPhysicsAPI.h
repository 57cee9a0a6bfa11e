#pragma once

// Everything the host calls of the 3D physics kit (see PxFoundation.h for
// what the kit is and how it reaches its host).

#include "Kits/Physics3D/PxActor.h"
#include "Kits/Physics3D/PxBatchQuery.h"
#include "Kits/Physics3D/PxCharacter.h"
#include "Kits/Physics3D/PxCloth.h"
#include "Kits/Physics3D/PxCooking.h"
#include "Kits/Physics3D/PxExtensions.h"
#include "Kits/Physics3D/PxFiltering.h"
#include "Kits/Physics3D/PxFoundation.h"
#include "Kits/Physics3D/PxGeometry.h"
#include "Kits/Physics3D/PxJoint.h"
#include "Kits/Physics3D/PxMaterial.h"
#include "Kits/Physics3D/PxMath.h"
#include "Kits/Physics3D/PxMeshes.h"
#include "Kits/Physics3D/PxPhysics.h"
#include "Kits/Physics3D/PxQuery.h"
#include "Kits/Physics3D/PxScene.h"
#include "Kits/Physics3D/PxShape.h"
#include "Kits/Physics3D/PxSimulationEventCallback.h"
#include "Kits/Physics3D/PxTask.h"
#include "Kits/Physics3D/PxVehicle.h"
