// The physics object: the factory of scenes, actors, materials and meshes.
#include "Kits/Physics3D/PxPhysics.h"

#include "Kits/Physics3D/KitMeshes.h"
#include "Kits/Physics3D/KitObjects.h"
#include "Kits/Physics3D/KitScene.h"

namespace physx
{
namespace
{
// The one physics object of the process: set by PxCreatePhysics, cleared by Physics::release, and
// null in between.
kit::Physics* s_Physics = nullptr;
}

namespace kit
{
Physics::Physics(PxFoundation& f, const PxTolerancesScale& s) : foundation(f), scale(s) {}

void Physics::release()
{
    // Leftover objects are reported but do not stop the release. Only scenes and materials are
    // held in lists that can be walked below; actors and meshes are known here just by their
    // counts.
    if (!scenes.empty() || actorCount.load() != 0 || !materials.empty() || convexMeshCount.load() != 0 ||
        triangleMeshCount.load() != 0)
        KIT_REPORT(eINVALID_OPERATION,
                   "PxPhysics::release: %zu scenes, %u actors, %zu materials, %u convex and %u triangle meshes are "
                   "still alive",
                   scenes.size(), actorCount.load(), materials.size(), convexMeshCount.load(),
                   triangleMeshCount.load());
    // What is left is released with the physics object, scenes first.
    while (!scenes.empty())
        scenes.back()->release();
    // Both loops take the last entry until the list is empty, so they depend on release() removing
    // the object from its list.
    while (!materials.empty())
        materials.back()->release();
    // The pools' blocks go too, unless an actor or shape the host kept
    // still lives in them.
    TrimObjectPools();
    // Cleared before the object is destroyed, so PxGetPhysicsPtr does not hand out a dead pointer
    // and PxCreatePhysics can make a new one. Deleting this must stay the last step, as no member
    // may be touched after it.
    s_Physics = nullptr;
    Delete(this);
}

PxScene* Physics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(eINVALID_PARAMETER,
                   "PxPhysics::createScene: the descriptor is not valid (a filter shader and a CPU dispatcher are "
                   "needed, gravity finite, thresholds at least 0, one swept-test pass)");
        return nullptr;
    }
    Scene* scene = New<Scene>("PxScene", *this, desc);
    if (scene == nullptr)
        return nullptr;
    // A scene without its task manager is discarded before it enters the list, so scenes holds
    // only fully built ones and release never meets a partial one.
    if (scene->taskManager == nullptr)
    {
        Delete(scene);
        return nullptr;
    }
    scenes.push_back(scene);
    return scene;
}

PxRigidStatic* Physics::createRigidStatic(const PxTransform& pose)
{
    if (!CheckPose(pose, "PxPhysics::createRigidStatic"))
        return nullptr;
    // The id is taken before the actor is made, so a failed creation leaves a gap in the
    // numbering. Relaxed order suffices because the counter only has to give distinct numbers, not
    // order other memory accesses.
    RigidStatic* actor = NewRigidStatic(nextActorId.fetch_add(1, std::memory_order_relaxed), *this, pose);
    // Counted only once the actor exists; otherwise release would report actors that were never
    // made.
    if (actor != nullptr)
        ++actorCount;
    return actor;
}

PxRigidDynamic* Physics::createRigidDynamic(const PxTransform& pose)
{
    if (!CheckPose(pose, "PxPhysics::createRigidDynamic"))
        return nullptr;
    // Draws from the same counter as static actors, so the two kinds do not share ids.
    RigidDynamic* actor = NewRigidDynamic(nextActorId.fetch_add(1, std::memory_order_relaxed), *this, pose);
    if (actor != nullptr)
        ++actorCount;
    return actor;
}

PxMaterial* Physics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    // The finiteness tests are needed because NaN fails every range comparison and would slip
    // through. The limits themselves, 0 for friction and 0 and 1 for restitution, are accepted,
    // and static friction may be lower than dynamic.
    if (!PxIsFinite(staticFriction) || !PxIsFinite(dynamicFriction) || staticFriction < 0.0f ||
        dynamicFriction < 0.0f || !PxIsFinite(restitution) || restitution < 0.0f || restitution > 1.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER,
                   "PxPhysics::createMaterial: friction must be finite and at least 0, restitution in [0, 1]");
        return nullptr;
    }
    Material* material = New<Material>("PxMaterial", *this, staticFriction, dynamicFriction, restitution);
    if (material != nullptr)
        materials.push_back(material);
    return material;
}

PxU32 Physics::getNbMaterials() const
{
    return static_cast<PxU32>(materials.size());
}

PxU32 Physics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    // Copies a window of the list and answers its size. With 5 materials, a buffer of 2 and
    // startIndex 4, one pointer is written; a startIndex at or past the end writes none.
    for (PxU32 i = startIndex; i < materials.size() && written < bufferSize; ++i)
        buffer[written++] = materials[i];
    return written;
}

PxConvexMesh* Physics::createConvexMesh(PxInputStream& stream)
{
    return ReadConvexMesh(*this, stream);
}

PxTriangleMesh* Physics::createTriangleMesh(PxInputStream& stream)
{
    return ReadTriangleMesh(*this, stream);
}

PxHeightField* Physics::createHeightField(PxInputStream&)
{
    // The stream is left unread, so its position does not change.
    KIT_REPORT(eINVALID_OPERATION, "PxPhysics::createHeightField: the kit has no height fields");
    return nullptr;
}
}  // namespace kit

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations, PxProfileZoneManager* profileZoneManager)
{
    if (!kit::CheckVersion(version, "PxCreatePhysics"))
        return nullptr;
    // Compares addresses: it must be the very foundation object that PxGetFoundationPtr answers,
    // not an equal one.
    if (&foundation != PxGetFoundationPtr())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCreatePhysics: not the process's foundation");
        return nullptr;
    }
    if (!scale.isValid() || !PxIsFinite(scale.length) || !PxIsFinite(scale.mass) || !PxIsFinite(scale.speed))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCreatePhysics: the tolerance scale must be finite and above 0");
        return nullptr;
    }
    if (trackOutstandingAllocations || profileZoneManager != nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCreatePhysics: allocation tracking and profile zones are not supported");
        return nullptr;
    }
    // A second call fails instead of answering the existing object; use PxGetPhysicsPtr to reach
    // that one.
    if (s_Physics != nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxCreatePhysics: a physics object exists already");
        return nullptr;
    }
    // If the allocation gives null, s_Physics stays null and a later call can try again.
    s_Physics = kit::New<kit::Physics>("PxPhysics", foundation, scale);
    return s_Physics;
}

PxPhysics* PxGetPhysicsPtr()
{
    return s_Physics;
}

// The kit has none of these modules; registering them changes nothing.
void PxRegisterArticulations(PxPhysics&) {}
void PxRegisterHeightFields(PxPhysics&) {}
void PxRegisterCloth(PxPhysics&) {}
void PxRegisterParticles(PxPhysics&) {}

bool PxSceneDesc::isValid() const
{
    // The thresholds may be 0, but the wake counter reset value must be above it. One swept-test
    // pass and the eSAP broad phase are the only accepted choices; other values make createScene
    // refuse the descriptor.
    return filterShader != nullptr && cpuDispatcher != nullptr && gravity.isFinite() &&
           PxIsFinite(bounceThresholdVelocity) && bounceThresholdVelocity >= 0.0f &&
           PxIsFinite(frictionOffsetThreshold) && frictionOffsetThreshold >= 0.0f &&
           PxIsFinite(contactCorrelationDistance) && contactCorrelationDistance >= 0.0f && solverBatchSize >= 1 &&
           maxNbContactDataBlocks >= 1 && ccdMaxPasses == 1 && PxIsFinite(wakeCounterResetValue) &&
           wakeCounterResetValue > 0.0f && broadPhaseType == PxBroadPhaseType::eSAP;
}

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData,
                                              PxPairFlags& pairFlags)
{
    // One trigger is enough to make the whole pair a trigger pair. The filter data parameters are
    // unnamed and have no influence, and pairFlags is overwritten in both branches, so its
    // incoming value does not matter.
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        pairFlags = PxPairFlags(static_cast<PxU16>(PxPairFlag::eTRIGGER_DEFAULT));
    else
        pairFlags = PxPairFlags(static_cast<PxU16>(PxPairFlag::eCONTACT_DEFAULT));
    return PxFilterFlags(PxFilterFlag::eDEFAULT);
}
}  // namespace physx
