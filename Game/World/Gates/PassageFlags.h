// The passages that play their opening once per run.
//
// PassageFlagList: one table for the application (made on first use, never
// saved, never reset while the application runs) from a passage id to
// whether it has opened; it knows exactly the ids 406 and 407, both false
// at each launch. An id outside the table is reported (PassageFlagMissing
// with the id) on every question, which answers false, and on every mark,
// which changes nothing.
//
// PassageOpenFlags: at start, when the hero arrives through its gate (the
// level state's target gate) and the level's registered item of its id
// carries a passage that has not opened yet, arms that passage's opening
// 2 s after the level load (MapGatePassage::openLaterOnLoad,
// ButtonGates.h). MapGatePassage::Open marks its gate's id as opened.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

// The error of an id the table does not know ("{0}" is the id).
extern const char* const kPassageFlagMissing;  // "PassageFlagList: no passage flag for id {0}"

struct PassageFlagList : ManagedObject
{
    // Id -> 1 once opened, 0 before (the level state's int table type).
    System::Collections::Generic::Dictionary<int32_t, int32_t>* opened;

    static PassageFlagList* Instance();
    void Init();
    Bool HasOpened(int32_t id);
    void MarkOpened(int32_t id);
};

struct PassageOpenFlags : QuarnEngine::MonoBehaviour
{
    int32_t arrivalGateId;
    int32_t passageItemId;

    void Start();
    void ArmPassage();
    void OnDisable();
};

QUARN_DECLARE_MANAGED_TYPE(PassageFlagList);
QUARN_DECLARE_MANAGED_TYPE(PassageOpenFlags);

void AddPassageFlagClasses(mr::AssemblyBuilder& assembly);
