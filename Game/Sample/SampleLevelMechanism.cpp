// The sample level's mechanism: the game's MechanismMover that the level
// builder placed from the level file. It switches itself on at start and
// moves up by its offset; once it stands there the sample says where it
// started and where it arrived.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Props/LevelMechanisms.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kSampleMechanismObjectName = "PropMechanism(Clone)";

namespace
{
bool s_MechanismReported = false;

// The level's mechanism, found anew each time (the sample keeps no managed
// reference of its own); null until the level is built.
MechanismMover* SampleLevelMover()
{
    QuarnEngine::GameObject* object = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kSampleMechanismObjectName));
    MechanismMover* mover = object != nullptr ? object->GetComponent<MechanismMover>() : nullptr;
    return LevelObjectAlive(mover) ? mover : nullptr;
}
}  // namespace

void ShowSampleLevelMechanism()
{
    if (s_MechanismReported)
        return;
    MechanismMover* mover = SampleLevelMover();
    if (mover == nullptr || mover->atStart.IsTrue())
        return;
    const QuarnEngine::Vector2 from = mover->startPosition;
    const QuarnEngine::Vector3 at = mover->get_transform()->get_position();
    // The move tween's last step puts it on its target exactly.
    if (at.x != from.x + mover->offset.x || at.y != from.y + mover->offset.y)
        return;
    s_MechanismReported = true;
    std::printf("SampleScript: the level's mechanism %s switched itself on at start and moved from (%.2f, %.2f) by its "
                "offset to (%.2f, %.2f), with %d objects of its group\n",
                kSampleMechanismObjectName, static_cast<double>(from.x), static_cast<double>(from.y), static_cast<double>(at.x),
                static_cast<double>(at.y), static_cast<int>(mover->attached->get_Count()));
    std::fflush(stdout);
}
