#include "Game/World/SequenceWorldEntries.h"

#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace
{
void EntryDeactivateWorldPiece(ManagedObject* levelObject)
{
    if (auto* piece = mr::As<WorldTouchController>(levelObject); tweensupport::IsAlive(piece))
        piece->SetTouchEnabled(Bool::From(false));
}

bool EntryHasActiveTouchTarget() { return tweensupport::IsAlive(LevelController::Instance()->pressedTarget); }

void EntryReleaseActiveTouchTarget()
{
    TouchTarget* target = LevelController::Instance()->pressedTarget;
    if (tweensupport::IsAlive(target))
        target->Release();
}

void EntrySetPairShown(ManagedObject* pair, bool shown)
{
    if (auto* own = mr::As<ShowHidePair>(pair); tweensupport::IsAlive(own))
        own->SetShown(Bool::From(shown));
}

SequenceWorldServices MakeTable()
{
    SequenceWorldServices table{};
    table.deactivateWorldPiece = &EntryDeactivateWorldPiece;
    table.hasActiveTouchTarget = &EntryHasActiveTouchTarget;
    table.releaseActiveTouchTarget = &EntryReleaseActiveTouchTarget;
    table.setPairShown = &EntrySetPairShown;
    return table;
}
}  // namespace

const SequenceWorldServices& SequenceWorldServiceTable()
{
    static const SequenceWorldServices table = MakeTable();
    return table;
}

void InstallSequenceWorldServices() { SetSequenceWorldServices(&SequenceWorldServiceTable()); }
