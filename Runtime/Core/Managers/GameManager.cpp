/*
 * Ties managers to their entries in the manager context and supplies the names and empty type-tree
 * roots of the abstract manager classes. The context stores plain pointers, so a manager clears
 * its own entries when it is unregistered and again when it is destroyed. Global and level
 * managers share the same helpers for their name and root node.
 */
#include "Runtime/Core/Managers/GameManager.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
// The name comes from the object's own class ID, so a concrete manager reports its class and not
// the abstract base that implements GetName.
const char* ClassNameOf(const Object& object)
{
    return ClassRegistry::ClassIDToName(object.GetClassID());
}

// The root node of the object's class, with nothing in it.
void BuildEmptyRoot(const Object& object, TypeTreeBuildTransfer& transfer)
{
    transfer.BeginTransfer(CommonString::gLiteral_Base, ClassNameOf(object), &object, kNoTransferFlags);
    transfer.EndTransfer();
}

void ReadEmptyRoot(const Object& object, TypeTreeReadTransfer& transfer)
{
    ConversionFunction* converter = nullptr;
    const int32_t found =
        transfer.BeginTransfer(CommonString::gLiteral_Base, ClassNameOf(object), &converter, kTypeTreeAcceptAnyType);
    // EndTransfer closes only a node that BeginTransfer opened, so it is skipped when the root is
    // absent from the tree being read.
    if (found != TypeTreeReadTransfer::kFieldAbsent)
        transfer.EndTransfer();
}
}  // namespace

// ---------------------------------------------------------------------------
// GameManager

GameManager::GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

GameManager::~GameManager()
{
    // Derived parts are already destroyed here, but releasing needs only this object's address. If
    // WillUnregister has already run, the scan may simply find nothing.
    ReleaseManagerSlot();
}

void GameManager::ReleaseManagerSlot()
{
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        // The scan goes on after a match, because one manager can be stored under several indices.
        if (context.GetManager(i) == this)
            context.SetManager(i, nullptr);
    }
}

GameManager* GameManager::GetByIndex(int index)
{
    // The context holds Object pointers of any class. The cast gives null for an object that isn't
    // a GameManager, and for an empty or out-of-range index.
    return dynamic_cast<GameManager*>(GetManagerContext().GetManager(index));
}

void GameManager::RegisterClass()
{
    RegisterAbstractObjectClass<GameManager>();
}

// ---------------------------------------------------------------------------
// GlobalGameManager

GlobalGameManager::GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}

const char* GlobalGameManager::GetName() const
{
    return ClassNameOf(*this);
}

void GlobalGameManager::Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer)
{
    BuildEmptyRoot(*this, transfer);
}

void GlobalGameManager::Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer)
{
    ReadEmptyRoot(*this, transfer);
}

void GlobalGameManager::RegisterClass()
{
    RegisterAbstractObjectClass<GlobalGameManager>();
}

// ---------------------------------------------------------------------------
// LevelGameManager

LevelGameManager::LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}

const char* LevelGameManager::GetName() const
{
    return ClassNameOf(*this);
}

void LevelGameManager::Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer)
{
    BuildEmptyRoot(*this, transfer);
}

void LevelGameManager::Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer)
{
    ReadEmptyRoot(*this, transfer);
}

void LevelGameManager::RegisterClass()
{
    RegisterAbstractObjectClass<LevelGameManager>();
}
