// The sample script's token holder: a holder made in code ("Holder", on the
// piece layer at (6, -3), its piece a child) with two starting tokens from
// the Data's token prefab, registered with the level as a required object.
// Its start fills the top slot from the prefab, which posts ObjectSolved;
// the level controller counts it. Once the holder has started (the script
// looks on each pass of the delayed calls) the script prints
// "SampleScript: token holder Holder started solved True with 1 top and 1
// listed token(s); the level counts 1 of 1 required solved".
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
const char* const kSampleHolderName = "Holder";

QuarnEngine::GameObject* MakeSampleObject(const char* name, QuarnEngine::Transform* parent)
{
    QuarnEngine::GameObject* object = mr::New<QuarnEngine::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent, Bool::From(false));
    return object;
}
}  // namespace

void SampleScript::ShowTokenHolder()
{
    // A test of the script alone has no objects to make.
    if (mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    QuarnEngine::GameObject* holderObject = MakeSampleObject(kSampleHolderName, nullptr);
    holderObject->get_transform()->set_position(QuarnEngine::Vector3(6.0f, -3.0f, 0.0f));
    QuarnEngine::GameObject* pieceObject = MakeSampleObject("HolderPiece", holderObject->get_transform());
    QuarnEngine::GameObject* slot = MakeSampleObject("HolderSlot", pieceObject->get_transform());
    InteractivePiece* piece = pieceObject->AddComponent<InteractivePiece>();
    if (piece == nullptr)
        return;
    piece->holder = slot->get_transform();
    WorldTouchController* holder = holderObject->AddComponent<WorldTouchController>();
    if (holder == nullptr)
        return;
    holder->id = 1;
    holder->isRequired = Bool::From(true);
    holder->initialTokenCount = 2;
    LevelController::Instance()->RegisterLevelObject(holder);
    Invoke(mr::StringFromUtf8("ReportTokenHolder"), 0.0f);
}

void SampleScript::ReportTokenHolder()
{
    QuarnEngine::GameObject* holderObject = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kSampleHolderName));
    WorldTouchController* holder = holderObject != nullptr ? holderObject->GetComponent<WorldTouchController>() : nullptr;
    if (holder == nullptr || holder->piece == nullptr)
    {
        std::printf("SampleScript: the token holder is gone\n");
        std::fflush(stdout);
        return;
    }
    if (!holder->started.IsTrue())
    {
        Invoke(mr::StringFromUtf8("ReportTokenHolder"), 0.0f);
        return;
    }
    LevelController* controller = LevelController::Instance();
    std::printf("SampleScript: token holder %s started solved %s with %d top and %d listed token(s); the level counts %d of %d "
                "required solved\n",
                kSampleHolderName, holder->IsSolved().IsTrue() ? "True" : "False", static_cast<int>(holder->piece->TopTokenCount()),
                static_cast<int>(holder->piece->TokenCount()), static_cast<int>(controller->requiredSolved),
                static_cast<int>(controller->requiredCount));
    std::fflush(stdout);
}
