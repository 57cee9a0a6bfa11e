/*
 * Remembers which passages have opened and uses that to decide whether a passage opens itself when
 * the hero arrives. One PassageFlagList, made on demand and kept in the managed statics, holds the
 * answers. PassageOpenFlags::Start runs ArmPassage, which goes through the gate, item, passage and
 * flag checks in turn before it sets openLaterOnLoad. Arming does not mark the passage as opened;
 * that takes a separate MarkOpened call.
 */
#include "Game/World/Gates/PassageFlags.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/ButtonGates.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kPassageFlagMissing = "PassageFlagList: no passage flag for id {0}";

namespace
{
// The passages that open once per run.
const int32_t kPassageFlagIds[] = {406, 407};

struct PassageFlagStatics
{
    // Null until the first Instance call, which fills it.
    PassageFlagList* instance;
};

void ReportMissingFlag(int32_t id)
{
    std::string text = kPassageFlagMissing;
    // Replaces just the three characters of the placeholder, so id 12 gives a text that ends in
    // "for id 12".
    text.replace(text.find("{0}"), 3, std::to_string(id));
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
}
}  // namespace

// --- PassageFlagList ---

PassageFlagList* PassageFlagList::Instance()
{
    PassageFlagStatics& statics = mr::StaticsOf<PassageFlagList, PassageFlagStatics>();
    if (statics.instance == nullptr)
    {
        PassageFlagList* list = mr::New<PassageFlagList>();
        list->Init();
        // Stored only after Init has built the table, so no caller gets a list whose dictionary is
        // still null.
        statics.instance = list;
    }
    return statics.instance;
}

void PassageFlagList::Init()
{
    // A new dictionary replaces the old one, so a further Init forgets the marks made so far.
    opened = mr::New<System::Collections::Generic::Dictionary<int32_t, int32_t>>();
    for (int32_t id : kPassageFlagIds)
        opened->set_Item(id, 0);
}

Bool PassageFlagList::HasOpened(int32_t id)
{
    int32_t value = 0;
    if (!opened->TryGetValue(id, value).IsTrue())
    {
        ReportMissingFlag(id);
        return Bool::From(false);
    }
    return Bool::From(value != 0);
}

void PassageFlagList::MarkOpened(int32_t id)
{
    // set_Item adds a key that is missing, so the id is checked first and the table keeps its two
    // keys.
    if (!opened->ContainsKey(id).IsTrue())
    {
        ReportMissingFlag(id);
        return;
    }
    opened->set_Item(id, 1);
}

// --- PassageOpenFlags ---

void PassageOpenFlags::Start() { ArmPassage(); }

void PassageOpenFlags::ArmPassage()
{
    if (LevelStateManager::Instance()->targetGate != arrivalGateId)
        return;
    QuarnEngine::Component* item = mr::As<QuarnEngine::Component>(LevelController::Instance()->FindRegisteredItem(passageItemId));
    if (!gates::Live(item))
        return;
    MapGatePassage* passage = item->GetComponent<MapGatePassage>();
    // The null test comes first, so an item without a passage never leads to a missing-flag
    // report. With passageItemId 407 the stored 0 lets the arming go on, and a stored 1 ends it
    // here.
    if (passage == nullptr || PassageFlagList::Instance()->HasOpened(passageItemId).IsTrue())
        return;
    passage->openLaterOnLoad = Bool::From(true);
}

void PassageOpenFlags::OnDisable() {}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(PassageFlagList)
{
    using namespace gamecore;
    typedef PassageFlagList L;
    builder.Name("", "PassageFlagList").Attributes(kGameSealedClass);
    builder.Field("opened", &L::opened);
    builder.Statics<PassageFlagStatics>();
    builder.StaticField("instance", &PassageFlagStatics::instance);
    builder.Method("Instance", &L::Instance, kGamePublic).Method("Init", &L::Init, kGamePrivate);
    builder.Method("HasOpened", &L::HasOpened, kGamePublic).Method("MarkOpened", &L::MarkOpened, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(PassageOpenFlags)
{
    using namespace gamecore;
    typedef PassageOpenFlags F;
    builder.Name("", "PassageOpenFlags").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // ArmPassage reads both ids and no method here writes them, so they have to be set before
    // Start.
    builder.Field("arrivalGateId", &F::arrivalGateId, kFieldAttrPublic).Field("passageItemId", &F::passageItemId, kFieldAttrPublic);
    builder.Method("Start", &F::Start, kGamePrivate).Method("ArmPassage", &F::ArmPassage, kGamePublic);
    builder.Method("OnDisable", &F::OnDisable, kGamePrivate);
}

void AddPassageFlagClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<PassageFlagList>();
    assembly.Add<PassageOpenFlags>();
}
