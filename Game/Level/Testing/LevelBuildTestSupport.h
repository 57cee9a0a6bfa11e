// Test support of the level builder: a recording gameplay world, visuals
// and interface installed as the game core's services (a prefab whose name
// starts with "Bare" has none of the kinds' components; a tower, gate or
// hero is its instance's game object), level prefabs and level files made
// in code and loadable by resource path, and a fixture over real
// player-loop frames with the game's audio on real sources. Included by tests and
// benchmarks only; one file of the program includes
// BehaviourFramesTestDefinitions.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Game/Audio/Testing/AudioFramesTestSupport.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SaveManager.h"
#include "Game/Level/LevelBuilder.h"
#include "Game/Level/LevelExporter.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Kits/ManagedRuntime/Testing/StaticFieldTestSupport.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Tools/DataBuilder/LevelDocumentWriter.h"

namespace leveltest
{
// An entry is added for each tower given values or created as placed. The fakes fill it by
// position as {token, uid, holder, items, state}, so reordering the fields changes what those
// braces mean. A holderId of 0 stands for no holder, and the two restored fields stay 0 until
// SetObjectState writes them.
struct FakeLevelObject
{
    ManagedObject* token;
    int32_t uid;
    int32_t holderId;
    int32_t restoredItems = 0;
    int32_t restoredState = 0;
};

// The part of a gate's values that DescribeGate answers from; the full set is kept in
// LevelWorld::stored. It is also filled by position.
struct FakeGate
{
    ManagedObject* token;
    int32_t gateId;
    bool optionA;
};

// What the setters left on an object, read back by the exporter's call.
struct StoredValues
{
    // Item is the default, so an entry that operator[] creates before a kind is set reads the same
    // as an object that has no entry at all.
    int32_t kind = kGameElementItem;
    GameTowerValues tower{};
    int32_t holderId = 0;
    GameGateValues gate{};
    // Null means the requirements were switched off. ReadGateValues hands that out as an empty
    // array.
    ManagedObject* requirements = nullptr;
    // One slot shared by several kinds, so its meaning depends on kind and it must be read only
    // after checking that.
    int32_t first = 0;  // node id, destination or footboard value, water level
    bool optionA = false, optionB = false;
    float offset = 0.0f;
    std::string key;
    // Tells a null key from an empty one, which key alone cannot do because both leave it empty.
    bool hasKey = false;
    GameStoryTellerValues teller{};
};

// All state behind the fakes. A test sets the inputs (the size, the variants, recordValues) and
// reads back calls and the stored values. BeginLevel empties hero, objects, gates and stored but
// keeps the inputs and the log.
struct LevelWorld
{
    std::map<ManagedObject*, StoredValues> stored;
    std::vector<std::string> calls;
    // When false, lines that go through Record are dropped, while the values are still stored.
    // Calls that push straight to the log, such as "begin level", "cameras off" or "popup", are
    // still logged.
    bool recordValues = true;
    // The level scene.
    bool hasSize = false;
    float width = 0.0f, height = 0.0f;
    // False makes VariantCount answer -1, whereas true with an empty key list answers 0, so a test
    // can set up both cases.
    bool hasVariants = false;
    std::vector<int32_t> variantKeys;
    // The running level.
    ManagedObject* hero = nullptr;
    std::vector<FakeLevelObject> objects;
    std::vector<FakeGate> gates;
    int32_t placedTowers = 0;
    bool made = false;
};

// A static local of an inline function is one object for the whole program, so tests and fakes in
// different source files share the same world. The function tables hold no state of their own.
inline LevelWorld& World()
{
    static LevelWorld world;
    return world;
}

inline std::string Num(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string s = text;
    return s == "-0.00" ? "0.00" : s;
}

// Unchecked cast. It holds because the fakes hand out game objects themselves as their tokens; a
// token of another class must not be passed here.
inline QuarnEngine::GameObject* AsObject(ManagedObject* token) { return static_cast<QuarnEngine::GameObject*>(token); }

// Null gives an empty name, so IsBare is false for null and FindHero then returns that null
// unchanged.
inline std::string NameOf(QuarnEngine::GameObject* object)
{
    return object != nullptr ? mr::StringToUtf8(object->get_name()) : std::string();
}
// rfind with position 0 can match only at the start: "BareTower" is bare, "TowerBare" is not. The
// test is case-sensitive.
inline bool IsBare(QuarnEngine::GameObject* object) { return NameOf(object).rfind("Bare", 0) == 0; }
// World position without z, for example "1.50,-2.00". The object must not be null.
inline std::string At(QuarnEngine::GameObject* object)
{
    const QuarnEngine::Vector3 p = object->get_transform()->get_position();
    return Num(p.x) + "," + Num(p.y);
}
inline void Record(const std::string& line)
{
    if (World().recordValues)
        World().calls.push_back(line);
}

namespace fakes
{
// The out parameters are left untouched when no size is set, so the caller must check the result
// before using them.
inline bool LevelSize(QuarnEngine::GameObject*, float* width, float* height)
{
    if (!World().hasSize)
        return false;
    *width = World().width;
    *height = World().height;
    return true;
}
inline int32_t VariantCount(QuarnEngine::GameObject*)
{
    return World().hasVariants ? static_cast<int32_t>(World().variantKeys.size()) : -1;
}
// The index is not checked; it has to lie between 0 and VariantCount() - 1.
inline int32_t VariantKey(QuarnEngine::GameObject*, int32_t index) { return World().variantKeys[static_cast<size_t>(index)]; }
inline void SetVariantActive(QuarnEngine::GameObject*, int32_t index, bool active)
{
    Record("variant " + std::to_string(index) + (active ? " on" : " off"));
}
// Tokens of the previous level have to go before the next build, or GateAt, ObjectAt and the
// describe calls would still answer with its objects. Logged even when recordValues is false.
inline void BeginLevel()
{
    World().calls.push_back("begin level");
    World().hero = nullptr;
    World().objects.clear();
    World().gates.clear();
    World().stored.clear();
}
inline ManagedObject* FindHero(QuarnEngine::GameObject* object) { return IsBare(object) ? nullptr : object; }
// The hero must not be null, since its position is read for the log. Its stored kind makes
// ReadElement succeed without writing any field.
inline void SetHero(ManagedObject* hero)
{
    World().hero = hero;
    World().stored[hero].kind = kGameElementHero;
    Record("hero at " + At(AsObject(hero)));
}
inline ManagedObject* GetHero() { return World().hero; }
// Copies the world position but the local scale, so a mirrored place (scale x of -1) also mirrors
// the hero. The log line is built after the move and shows the new position; of the scale it shows
// x alone.
inline void HeroPlaceAt(ManagedObject* hero, QuarnEngine::Transform* place, bool flag)
{
    QuarnEngine::Transform* heroTransform = AsObject(hero)->get_transform();
    heroTransform->set_position(place->get_position());
    heroTransform->set_localScale(place->get_localScale());
    Record("hero placed " + At(AsObject(hero)) + " scale " + Num(place->get_localScale().x) + (flag ? " flag" : ""));
}
inline void HeroClearCarried(ManagedObject*) { World().calls.push_back("hero clear carried"); }
// A null result tells the builder that the prefab lacks the component, and nothing is recorded or
// stored. Otherwise the values land in two places: objects serves the running-level queries,
// stored serves ReadElement. A second call for the same object overwrites stored but appends
// another entry to objects.
inline ManagedObject* SetTowerValues(QuarnEngine::GameObject* object, const GameTowerValues* v)
{
    if (IsBare(object))
        return nullptr;
    Record("tower " + std::to_string(v->uid) + " linkA " + std::to_string(v->linkA) + " items " + std::to_string(v->itemCount) +
           " state " + std::to_string(v->stateCode) + " option " + (v->optionFlag ? "1" : "0") + "/" +
           std::to_string(v->optionValue) + " linkB " + std::to_string(v->linkB) + (v->markFlag ? " marked" : ""));
    World().objects.push_back({object, v->uid, 0, 0, 0});
    World().stored[object].kind = kGameElementTower;
    World().stored[object].tower = *v;
    return object;
}
// Ids below 1 mean no holder: -1 logs "holder removed" and is kept as 0. Both copies are updated
// because DescribeObject reads one and ReadElement the other.
inline void SetTowerHolder(ManagedObject* tower, int32_t holderId)
{
    Record(holderId < 1 ? "holder removed" : "holder " + std::to_string(holderId));
    for (FakeLevelObject& known : World().objects)
    {
        if (known.token == tower)
            known.holderId = holderId < 1 ? 0 : holderId;
    }
    World().stored[tower].holderId = holderId < 1 ? 0 : holderId;
}
// The position is read at the moment of the call, so the line shows where the tower stood when it
// was registered.
inline void RegisterTower(ManagedObject* tower) { Record("register tower at " + At(AsObject(tower))); }
// Works like SetTowerValues: optionA and the id are copied for DescribeGate, and the whole struct
// for ReadGateValues.
inline ManagedObject* SetGateValues(QuarnEngine::GameObject* object, const GameGateValues* v)
{
    if (IsBare(object))
        return nullptr;
    Record("gate " + std::to_string(v->gateId) + " to " + std::to_string(v->targetLevel) + "/" + std::to_string(v->targetGate) +
           (v->triggered ? " triggered" : "") + (v->showEnter ? " show" : "") + " fade " + Num(v->fadeInTime) + "/" +
           Num(v->fadeOutTime) + " arrival " + Num(v->arrivalScaleX) + (v->optionA ? " A" : "") + (v->optionB ? " B" : ""));
    World().gates.push_back({object, v->gateId, v->optionA});
    World().stored[object].kind = kGameElementGate;
    World().stored[object].gate = *v;
    return object;
}
// Builds one line from the whole list. Level 3 with ids 1 and 2, followed by level 5 with no id
// array, gives "requirements 3:1,2 5:". The array may be null, but its entries may not.
inline void SetGateRequirements(ManagedObject* gate, ManagedObject* requirements)
{
    World().stored[gate].requirements = requirements;
    if (requirements == nullptr)
    {
        Record("requirements off");
        return;
    }
    auto* array = static_cast<ManagedArrayOf<RequirementData*>*>(requirements);
    std::string line = "requirements";
    for (int32_t i = 0; i < mr::ArrayLength(array); ++i)
    {
        RequirementData* entry = array->Data()[i];
        line += " " + std::to_string(entry->levelID) + ":";
        for (int32_t k = 0; entry->ids != nullptr && k < mr::ArrayLength(entry->ids); ++k)
            line += (k ? "," : "") + std::to_string(entry->ids->Data()[k]);
    }
    Record(line);
}
inline void RegisterGate(ManagedObject* gate) { Record("register gate at " + At(AsObject(gate))); }
inline bool SetSaveNode(QuarnEngine::GameObject* object, int32_t id, bool a, bool b)
{
    if (IsBare(object))
        return false;
    Record("save node " + std::to_string(id) + (a ? " A" : "") + (b ? " B" : ""));
    // A reference into a std::map stays valid when other entries are added, so it can be held
    // across the following writes.
    StoredValues& stored = World().stored[object];
    stored.kind = kGameElementSaveNode;
    stored.first = id;
    stored.optionA = a;
    stored.optionB = b;
    return true;
}
inline bool SetWater(QuarnEngine::GameObject* object, float offset, int32_t levelId)
{
    if (IsBare(object))
        return false;
    Record("water " + NameOf(object) + " " + Num(offset) + " " + std::to_string(levelId));
    StoredValues& stored = World().stored[object];
    stored.kind = kGameElementWater;
    stored.first = levelId;
    stored.offset = offset;
    return true;
}
inline bool SetDestination(QuarnEngine::GameObject* object, int32_t value)
{
    if (IsBare(object))
        return false;
    Record("destination " + std::to_string(value));
    World().stored[object].kind = kGameElementDestination;
    World().stored[object].first = value;
    return true;
}
// The log shows "null" for a null key, the same text a key spelled "null" would give; hasKey keeps
// the two apart for the exporter.
inline bool SetStoryPiece(QuarnEngine::GameObject* object, ManagedString* key)
{
    if (IsBare(object))
        return false;
    Record("story piece " + (key != nullptr ? mr::StringToUtf8(key) : std::string("null")));
    World().stored[object].kind = kGameElementStoryPiece;
    World().stored[object].hasKey = key != nullptr;
    World().stored[object].key = key != nullptr ? mr::StringToUtf8(key) : std::string();
    return true;
}
// The struct is copied, so the caller's values may be a temporary.
inline bool SetStoryTeller(QuarnEngine::GameObject* object, const GameStoryTellerValues* v)
{
    if (IsBare(object))
        return false;
    Record("storyteller " + std::to_string(v->value) + (v->optionB ? " B" : "") + " trigger " + std::to_string(v->triggerEvent) +
           " control " + std::to_string(v->controlFlag) + " story " + std::to_string(v->storyId) + (v->optionA ? " A" : ""));
    World().stored[object].kind = kGameElementStoryTeller;
    World().stored[object].teller = *v;
    return true;
}
inline bool SetFootboard(QuarnEngine::GameObject* object, int32_t value)
{
    if (IsBare(object))
        return false;
    Record("footboard " + std::to_string(value));
    World().stored[object].kind = kGameElementFootboard;
    World().stored[object].first = value;
    return true;
}
inline int32_t GateCount() { return static_cast<int32_t>(World().gates.size()); }
// Gates are numbered in the order their values were set, from 0 to GateCount() - 1. The index is
// not checked.
inline ManagedObject* GateAt(int32_t index) { return World().gates[static_cast<size_t>(index)].token; }
// An unknown gate returns false and leaves facts alone. For a known one only these three fields
// are written, so any others keep what the caller put there. The arrival point is the gate's own
// transform.
inline bool DescribeGate(ManagedObject* gate, GameGateFacts* facts)
{
    for (const FakeGate& known : World().gates)
    {
        if (known.token == gate)
        {
            facts->gateId = known.gateId;
            facts->optionA = known.optionA;
            facts->arrival = AsObject(gate)->get_transform();
            return true;
        }
    }
    return false;
}
inline void GateArrive(ManagedObject* gate) { Record("arrive " + At(AsObject(gate))); }
inline int32_t ObjectCount() { return static_cast<int32_t>(World().objects.size()); }
inline ManagedObject* ObjectAt(int32_t index) { return World().objects[static_cast<size_t>(index)].token; }
// Unlike DescribeGate, this clears the facts first. If a token was entered twice, the first entry
// answers.
inline bool DescribeObject(ManagedObject* object, GameLevelObjectFacts* facts)
{
    for (const FakeLevelObject& known : World().objects)
    {
        if (known.token == object)
        {
            *facts = GameLevelObjectFacts{};
            facts->id = known.uid;
            facts->holderId = known.holderId;
            facts->restoredItemCount = known.restoredItems;
            facts->restoredStateCode = known.restoredState;
            return true;
        }
    }
    return false;
}
// A gate's values as the builder stored them; its arrival point at (0, 0).
inline bool ReadGateValues(QuarnEngine::GameObject* object, GameGateValues* values, float* spawnX, float* spawnY,
                           ManagedObject** requirements)
{
    // Uses find rather than operator[], so asking about an unknown object does not create an entry
    // for it.
    const auto found = World().stored.find(object);
    if (found == World().stored.end() || found->second.kind != kGameElementGate)
        return false;
    *values = found->second.gate;
    *spawnX = 0.0f;
    *spawnY = 0.0f;
    *requirements = found->second.requirements != nullptr
                        ? found->second.requirements
                        : mr::ArrayNew(mr::ClassOf<RequirementData>(), 0);
    return true;
}
// An object no setter touched counts as an item, although ReadElement returns false for it.
inline int32_t ElementKind(QuarnEngine::GameObject* object)
{
    const auto found = World().stored.find(object);
    return found != World().stored.end() ? found->second.kind : kGameElementItem;
}
// The inverse of the setters: fills the exporter's record from the stored values. The caller must
// pass a record of the class that matches ElementKind, because the casts are unchecked.
inline bool ReadElement(QuarnEngine::GameObject* object, ManagedObject* record)
{
    const auto found = World().stored.find(object);
    if (found == World().stored.end())
        return false;
    const StoredValues& v = found->second;
    switch (v.kind)
    {
    case kGameElementTower:
    {
        auto* r = static_cast<TowerData*>(record);
        r->towerUID = v.tower.uid;
        // The record holds the links and the state code as text, unlike the uid and the item
        // count, hence the formatting through the exporter's own function.
        r->linkA = LevelExporter::FormatInt(v.tower.linkA);
        r->lightCount = v.tower.itemCount;
        r->stateCode = LevelExporter::FormatInt(v.tower.stateCode);
        r->optionFlag = Bool::From(v.tower.optionFlag);
        r->optionValue = v.tower.optionValue;
        r->linkB = LevelExporter::FormatInt(v.tower.linkB);
        // In the record the mark is a text that is either present or null, so the stored flag is
        // turned back into that form.
        r->markFlag = v.tower.markFlag ? mr::StringFromUtf8(kLevelMarkFlagText) : nullptr;
        r->holderId = v.holderId;
        return true;
    }
    case kGameElementSaveNode:
    {
        auto* r = static_cast<SaveNodeData*>(record);
        r->saveNodeID = v.first;
        r->optionA = Bool::From(v.optionA);
        r->optionB = Bool::From(v.optionB);
        return true;
    }
    case kGameElementWater:
        static_cast<WaterData*>(record)->fallingOffset = v.offset;
        static_cast<WaterData*>(record)->fallLevelId = v.first;
        return true;
    case kGameElementDestination: static_cast<DestinationData*>(record)->value = v.first; return true;
    case kGameElementFootboard: static_cast<FootboardData*>(record)->value = v.first; return true;
    case kGameElementStoryPiece:
        static_cast<StoryPieceData*>(record)->key = v.hasKey ? mr::StringFromUtf8(v.key.c_str()) : nullptr;
        return true;
    case kGameElementStoryTeller:
    {
        auto* r = static_cast<StoryTellerData*>(record);
        r->value = v.teller.value;
        r->optionB = Bool::From(v.teller.optionB);
        // Every negative trigger event is folded to -1: -5 reads back as -1, while 0 and 3 stay as
        // they are.
        r->triggerEvent = v.teller.triggerEvent < 0 ? -1 : v.teller.triggerEvent;
        r->controlFlag = v.teller.controlFlag;
        r->storyPieceID = v.teller.storyId;
        r->optionA = Bool::From(v.teller.optionA);
        return true;
    }
    // Kinds without a case here, such as item, hero and gate, succeed with the record unchanged.
    // Gate values are read through ReadGateValues instead.
    default: return true;
    }
}
// Changes only the running-level entry; the stored values keep what the builder set, so
// ReadElement does not see a restore. An unknown token is ignored without a log line.
inline void SetObjectState(ManagedObject* object, int32_t itemCount, int32_t stateCode)
{
    for (FakeLevelObject& known : World().objects)
    {
        if (known.token != object)
            continue;
        known.restoredItems = itemCount;
        known.restoredState = stateCode;
        Record("restore " + std::to_string(known.uid) + " items " + std::to_string(itemCount) + " state " +
                   std::to_string(stateCode));
    }
}
// The new tower joins objects but gets no stored entry, so DescribeObject knows it while
// ElementKind still answers item. It is created without a parent, at depth 0.
inline ManagedObject* CreatePlacedTower(float x, float y, int32_t uid)
{
    QuarnEngine::GameObject* tower = mr::New<QuarnEngine::GameObject>();
    tower->Construct(mr::StringFromUtf8("PlacedTower"));
    tower->get_transform()->set_position(QuarnEngine::Vector3(x, y, 0.0f));
    World().objects.push_back({tower, uid, 0, 0, 0});
    Record("placed tower " + std::to_string(uid));
    return tower;
}
// This and the next four calls bypass Record, so they stay in the log when a test turns value
// recording off.
inline void DisableCameras() { World().calls.push_back("cameras off"); }
inline void EffectsWide(bool wide) { World().calls.push_back(std::string("effects wide ") + (wide ? "1" : "0")); }
inline void EffectsOffset(float x, float y, float z)
{
    World().calls.push_back("effects offset " + Num(x) + " " + Num(y) + " " + Num(z));
}
inline void EnsurePopup() { World().calls.push_back("popup"); }
inline void ClearBubbles() { World().calls.push_back("bubbles"); }
}  // namespace fakes

// The table is filled once, on first use, and lives until the program ends, so the pointer given
// to SetGameWorldServices stays valid for all tests.
inline const GameWorldServices& WorldTable()
{
    static GameWorldServices table = [] {
        // Value initialization leaves every row not assigned below null instead of indeterminate.
        GameWorldServices t{};
        t.levelSize = &fakes::LevelSize;
        t.variantCount = &fakes::VariantCount;
        t.variantKey = &fakes::VariantKey;
        t.setVariantActive = &fakes::SetVariantActive;
        t.beginLevel = &fakes::BeginLevel;
        t.findHero = &fakes::FindHero;
        t.setHero = &fakes::SetHero;
        t.getHero = &fakes::GetHero;
        t.heroPlaceAt = &fakes::HeroPlaceAt;
        t.heroClearCarried = &fakes::HeroClearCarried;
        t.setTowerValues = &fakes::SetTowerValues;
        t.setTowerHolder = &fakes::SetTowerHolder;
        t.registerTower = &fakes::RegisterTower;
        t.setGateValues = &fakes::SetGateValues;
        t.setGateRequirements = &fakes::SetGateRequirements;
        t.registerGate = &fakes::RegisterGate;
        t.setSaveNodeValues = &fakes::SetSaveNode;
        t.setWaterValues = &fakes::SetWater;
        t.setDestinationValue = &fakes::SetDestination;
        t.setStoryPieceKey = &fakes::SetStoryPiece;
        t.setStoryTellerValues = &fakes::SetStoryTeller;
        t.setFootboardValue = &fakes::SetFootboard;
        t.gateCount = &fakes::GateCount;
        t.gateAt = &fakes::GateAt;
        t.describeGate = &fakes::DescribeGate;
        t.gateArrive = &fakes::GateArrive;
        t.levelObjectCount = &fakes::ObjectCount;
        t.levelObjectAt = &fakes::ObjectAt;
        t.describeLevelObject = &fakes::DescribeObject;
        t.setLevelObjectState = &fakes::SetObjectState;
        t.createPlacedTower = &fakes::CreatePlacedTower;
        t.levelElementKind = &fakes::ElementKind;
        t.readLevelElement = &fakes::ReadElement;
        t.readGateValues = &fakes::ReadGateValues;
        return t;
    }();
    return table;
}
// Fills only the visual calls the tests log; the remaining rows stay null.
inline const GameVisualServices& VisualTable()
{
    static GameVisualServices table = [] {
        GameVisualServices t{};
        t.disableLevelSizeCameras = &fakes::DisableCameras;
        t.setEffectsWide = &fakes::EffectsWide;
        t.setEffectsOffset = &fakes::EffectsOffset;
        return t;
    }();
    return table;
}
inline const GameUiServices& UiTable()
{
    static GameUiServices table = [] {
        GameUiServices t{};
        t.ensurePopupPanel = &fakes::EnsurePopup;
        t.clearTextBubbles = &fakes::ClearBubbles;
        return t;
    }();
    return table;
}

// A test derives from this, sets the inputs in World(), makes prefabs and a level file, runs the
// builder and then compares World().calls or the objects under Group().
class LevelBuildTest : public audiotest::AudioFramesTest
{
protected:
    void SetUp() override
    {
        // Before the shared runtime loads "Game.dll".
        EnsureGameLevelRegistered();
        audiotest::AudioFramesTest::SetUp();
        // The resource caches start empty: prefabs an earlier test cached
        // are gone with that test's objects.
        m_ResourceCache.emplace(mr::ClassOf<ResourceCache>(), "instance");
        m_PrefabCache.emplace(mr::ClassOf<PrefabCache>(), "instance");
        // A fresh world drops the log and the tokens of the previous test before the tables are
        // installed.
        World() = LevelWorld();
        SetGameWorldServices(&WorldTable());
        SetGameVisualServices(&VisualTable());
        SetGameUiServices(&UiTable());
        LevelStateManager* state = LevelStateManager::Instance();
        state->Reset();
        // Written after Reset so that each test starts with these three flags false, whatever
        // Reset leaves in them; a test that needs one sets it itself.
        state->startFromSave = Bool::From(false);
        state->resumeAtCheckpoint = Bool::From(false);
        state->firstVisit = Bool::From(false);
        SaveManager::Instance()->data = nullptr;
    }

    // Undoes SetUp roughly in reverse. The services go first, so that the clean-up below does not
    // call into the fakes, and the base class goes last because the deletions still need its
    // runtime.
    void TearDown() override
    {
        SetGameWorldServices(nullptr);
        SetGameVisualServices(nullptr);
        SetGameUiServices(nullptr);
        SaveManager::Instance()->data = nullptr;
        for (InstanceID id : m_Texts)
        {
            // The lookup by id gives null for a text that is already gone, so one a test destroyed
            // is not deleted twice.
            if (Object* text = Object::IDToPointer(id))
                DeleteObject(text);
        }
        m_Texts.clear();
        // The root is found by name, so it has to be gone before the next test looks for its own.
        // DestroyImmediate removes it now rather than at the end of a frame.
        if (QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kLevelRootName)))
            QuarnEngine::Object::DestroyImmediate(root, Bool::From(false));
        m_PrefabCache.reset();
        m_ResourceCache.reset();
        audiotest::AudioFramesTest::TearDown();
    }

    static bool EnsureGameLevelRegistered()
    {
        // SetUp runs for every test, but the static initializer makes the registration happen once
        // per process.
        static const bool done = [] {
            RegisterGameLevel();
            return true;
        }();
        return done;
    }

    // A prefab loadable at "Levels/<name>", at the depth z.
    QuarnEngine::GameObject* MakePrefab(const char* name, float z = 0.0f)
    {
        QuarnEngine::GameObject* prefab = MakeObject(name);
        prefab->get_transform()->set_position(QuarnEngine::Vector3(0.0f, 0.0f, z));
        // Resources are found by path through an instance id. MakePrefab("Tower", 2) answers to
        // "Levels/Tower" and sits at (0, 0, 2); a second prefab of the same name takes over the
        // path.
        audiotest::TestResources().resources[std::string("Levels/") + name] =
            static_cast<QuarnEngine::Object*>(prefab)->GetInstanceIdentifier();
        return prefab;
    }

    // The level file of the level id from element descriptions.
    void MakeLevelFile(int32_t levelId, const std::vector<LevelElementDesc>& elements)
    {
        LevelDocumentDesc document;
        document.elements = elements;
        std::string text, error;
        // A failed ASSERT leaves only this helper: the test body goes on without the level file
        // unless it checks for a fatal failure.
        ASSERT_TRUE(WriteLevelDocumentText(document, text, error)) << error;
        // Level id 3 becomes "LevelFiles/Level3".
        MakeText((std::string("LevelFiles/Level") + std::to_string(levelId)).c_str(), text);
    }

    void MakeText(const char* path, const std::string& text)
    {
        TextAsset* asset = static_cast<TextAsset*>(
            ClassRegistry::CreateObject(TextAsset::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        asset->SetScriptText(text.data(), text.size());
        // Unlike a text read from the bundle, it cannot be read again once
        // an unload of unused assets takes it: it is kept (hide flag 32,
        // "don't unload") until the test deletes it.
        asset->SetHideFlags(asset->GetHideFlags() | 32u);
        m_Texts.push_back(asset->GetInstanceID());
        audiotest::TestResources().resources[path] = asset->GetInstanceID();
    }

    // The placed objects under the objects group, by name.
    QuarnEngine::Transform* Group()
    {
        // Null when no level root exists, and also when the root has no objects group, so a test
        // should check before using it.
        QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kLevelRootName));
        return root != nullptr ? root->get_transform()->Find(mr::StringFromUtf8(kLevelObjectsGroupName)) : nullptr;
    }

    // Ids instead of pointers, since an id can still be looked up after its object was destroyed.
    std::vector<InstanceID> m_Texts;
    // Optionals let the two scopes begin after the base SetUp, when the class lookup can work, and
    // end before the base TearDown.
    std::optional<mrtest::ScopedEmptyStaticField> m_ResourceCache;
    std::optional<mrtest::ScopedEmptyStaticField> m_PrefabCache;
};
}  // namespace leveltest
