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


// The start-up steps that fill the global part of the manager context from
// the global managers file; each returns an error text, empty on success.
//
// The early step loads indices 0, 1, 10, 6, 11, 19 in that order and stops at
// the first that is missing or not of its index's class (that entry is left
// empty; the ones before it stay).
std::string LoadEarlyGlobalManagers(const char* path);
// Loads every other global manager whose mask bit (bit i for index i) is set
// and whose class is registered (an object of the wrong class is not stored),
// then the preload data at local identifier 1 of the preload file, the
// objects it lists, and the whole preload file.
std::string LoadRemainingGlobalManagers(const char* path, const char* preloadPath, uint32_t indexMask);
