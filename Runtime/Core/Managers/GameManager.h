// GameManager: the engine's serialized singletons. Global managers
// (GlobalGameManager) are read once per run from the global managers file;
// level managers (LevelGameManager) come with each scene. The rest of the
// engine reaches them through the manager context (ManagerContext.h).
//
// The three base classes are abstract and serialize nothing; a concrete
// manager transfers its own fields after the (empty) base transfer:
//
//   template<class TransferFunction>
//   void TagManager::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);
//       transfer.Transfer(m_Tags, "tags");
//   }
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/BaseClasses/Object.h"

class GameManager : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(GameManager, Object, CLASS_GameManager)
public:
    GameManager(MemoryLabel label, ObjectCreationMode mode);
    // A manager that goes away without being unregistered must not stay in
    // the context either.
    ~GameManager() override;

    // Leaving the instance-ID map is leaving the manager context.
    void WillUnregister() override { ReleaseManagerSlot(); }

    // Added after Object's operations, in this order.
    virtual bool ReportsReady() { return true; }
    // Called on the network managers (indices 13 and 14) when the
    // application quits.
    virtual void ApplicationQuitting() {}
    // Called once per frame by the player loop on indices 13 and 14.
    virtual void NetworkFrameUpdate() {}

    // Clears every context entry that holds this manager.
    void ReleaseManagerSlot();

    // The manager at a context index; null when none is stored there or the
    // object stored is not a manager.
    static GameManager* GetByIndex(int index);

    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    static void RegisterClass();
};

class GlobalGameManager : public GameManager
{
    QUARN_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, CLASS_GlobalGameManager)
public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode);

    // The class name, e.g. "TagManager".
    const char* GetName() const override;
    // Only the type-tree transfers say anything: the class's empty root node.
    void Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer) override;
    void Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer) override;

    static void RegisterClass();
};

class LevelGameManager : public GameManager
{
    QUARN_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, CLASS_LevelGameManager)
public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode);

    const char* GetName() const override;
    void Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer) override;
    void Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer) override;

    static void RegisterClass();
};

// Always true: the player has no edit mode.
inline bool IsWorldPlaying()
{
    return true;
}

