#pragma once

// Character controllers: the manager a scene's controllers would belong to,
// and the host's callbacks their moves would call (whether two controllers
// collide; what a move hit). The kit makes no controllers: a manager holds
// none, so its interaction pass has nothing to filter and no callback is
// ever called.

#include "Kits/Physics3D/PxActor.h"

namespace physx
{
class PxScene;
class PxController;

// A position kept in double precision.
struct PxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0.0f;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxController
{
public:
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void* getUserData() const = 0;
    virtual void release() = 0;

protected:
    virtual ~PxController() {}
};

class PxControllerFilterCallback
{
public:
    virtual bool filter(const PxController& a, const PxController& b) = 0;
    virtual ~PxControllerFilterCallback() {}
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() {}
};

class PxControllerManager
{
public:
    virtual void release() = 0;
    virtual PxScene& getScene() const = 0;
    virtual PxU32 getNbControllers() const = 0;
    // Null: the kit makes no controllers.
    virtual PxController* getController(PxU32 index) = 0;
    virtual void purgeControllers() = 0;
    // Lets the scene's controllers push each other, asking the filter about
    // each pair (with no controllers, nothing is asked).
    virtual void computeInteractions(PxReal elapsedTime, PxControllerFilterCallback* filter = nullptr) = 0;

protected:
    virtual ~PxControllerManager() {}
};

// A manager for the scene; null (reported) while the scene steps.
PxControllerManager* PxCreateControllerManager(PxScene& scene);
}  // namespace physx
