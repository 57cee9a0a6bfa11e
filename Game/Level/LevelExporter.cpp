/*
 * Turns the objects of the built scene back into a level document, and keeps a small stopwatch
 * beside it. Export goes over the group's children twice: the first pass settles each child's kind
 * and counts the kinds, the second fills one record per child and puts it in an array of exactly
 * that size. The number formatters return null for a default value, and the builder's readers turn
 * null back into that same default, so both sides must agree on the defaults. The stopwatch keeps
 * its state in one set of statics, so it times a single span at once.
 */
#include "Game/Level/LevelExporter.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelData.h"
#include "Game/Level/LevelBuilder.h"
#include "Kits/BaseLib/NumberText.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::GameObject;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;

// The leading space is part of the marker, so a name with a bracket directly after a letter is not
// cut by it.
const char* const kLevelInstanceMarker = " (";
const char* const kLevelCloneMarker = "(Clone)";
const char* const kLevelFileExtension = ".xml";
const char* const kLevelNoRootText = "LevelExporter: no level root object in the scene";
const char* const kLevelEmptyGroupText = "LevelExporter: the level's objects group has no child; an empty level is written";

namespace
{
ManagedString* ExportText(const char* text) { return mr::StringFromUtf8(text); }
// Null becomes empty text, so a null folder adds nothing to the file name in Export.
std::string ExportUtf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string(); }

// Plain comparisons also work for the bytes of UTF-8 text that are negative as char, which
// std::isspace doesn't accept.
bool IsExportSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The element name decides which class the record has, and the casts in Export rely on that match.
// A kind added here also needs its array or slot there.
ManagedObject* NewRecord(int32_t kind)
{
    switch (kind)
    {
    case kGameElementHero: return NewLevelElement("Hero");
    case kGameElementTower: return NewLevelElement("Tower");
    case kGameElementGate: return NewLevelElement("MapGate");
    case kGameElementSaveNode: return NewLevelElement("SaveNode");
    case kGameElementWater: return NewLevelElement("Water");
    case kGameElementDestination: return NewLevelElement("Destination");
    case kGameElementFootboard: return NewLevelElement("Footboard");
    // The level format spells the element this way and the builder reads it so; keep the two the
    // same.
    case kGameElementStoryPiece: return NewLevelElement("StoryPiect");
    case kGameElementStoryTeller: return NewLevelElement("StoryTeller");
    default: return NewLevelElement("Item");
    }
}

template<class T>
ManagedArrayOf<T*>* NewRecords(int32_t count)
{
    // A kind that doesn't occur gets null and not an empty array. PutRecord is then never called
    // for it, since its count was 0.
    return count > 0 ? static_cast<ManagedArrayOf<T*>*>(mr::ArrayNew(mr::ClassOf<T>(), count)) : nullptr;
}

// There is no bounds check of its own: the array was sized from the counts of the first pass, and
// next moves on by one per record. The cast trusts that NewRecord made a T for this kind.
template<class T>
void PutRecord(ManagedArrayOf<T*>* array, int32_t& next, ManagedObject* record)
{
    array->Set(next++, static_cast<T*>(record));
}

struct DebugTimerStatics
{
    ManagedString* label;
    int64_t startTicks;
    Bool running;
};

// The steady clock doesn't jump when the system time is changed, so a difference of two readings
// can't be negative.
int64_t TimerTicks()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

float LevelExporter::Round(int32_t digits, float value)
{
    // Working in double keeps the scaled value exact for two digits, so a real half is seen as
    // one: 0.125 becomes 12.5, then 12, then 0.12, while 0.375 becomes 37.5, then 38, then 0.38.
    const double scale = std::pow(10.0, static_cast<double>(digits));
    // nearbyint under the default rounding mode takes halves to even.
    return static_cast<float>(std::nearbyint(static_cast<double>(value) * scale) / scale);
}

ManagedString* LevelExporter::FormatCoordinate(float value)
{
    // Tested before rounding, so only a true 0 is left out; LevelBuilder::ReadFloat gives 0 for
    // null.
    if (value == 0.0f)
        return nullptr;
    baselib::NumberText text;
    baselib::FormatSingle(Round(2, value), "G", text);
    // The copy by length adds the terminator that StringFromUtf8 needs.
    return mr::StringFromUtf8(std::string(text.Data(), static_cast<size_t>(text.Length())).c_str());
}

// Leaves out 1 instead of 0 because the reader takes a missing scale as 1. A scale of 0 therefore
// has to be written out as text.
ManagedString* LevelExporter::FormatScale(float value)
{
    if (GameUtil::Approximately(value, 1.0f).IsTrue())
        return nullptr;
    baselib::NumberText text;
    baselib::FormatSingle(Round(2, value), "G", text);
    return mr::StringFromUtf8(std::string(text.Data(), static_cast<size_t>(text.Length())).c_str());
}

ManagedString* LevelExporter::FormatInt(int32_t value)
{
    return value == 0 ? nullptr : ExportText(std::to_string(value).c_str());
}

// "Tower (3)" has the instance marker and gives "Tower"; "Water(Clone)" has no " (", so the clone
// marker is tried and gives "Water".
ManagedString* LevelExporter::PrefabName(ManagedString* objectName)
{
    std::string name = ExportUtf8(objectName);
    size_t cut = name.find(kLevelInstanceMarker);
    if (cut == std::string::npos)
        cut = name.find(kLevelCloneMarker);
    // A marker at the very start is ignored, as cutting there would leave an empty name, which the
    // builder refuses as a prefab.
    if (cut != std::string::npos && cut > 0)
        name = name.substr(0, cut);
    size_t begin = 0, end = name.size();
    while (begin < end && IsExportSpace(name[begin]))
        ++begin;
    while (end > begin && IsExportSpace(name[end - 1]))
        --end;
    return ExportText(name.substr(begin, end - begin).c_str());
}

void LevelExporter::Export(int32_t levelId, ManagedString* folder)
{
    GameObject* root = GameObject::Find(ExportText(kLevelRootName));
    if (root == nullptr)
    {
        QuarnEngine::ScriptDebug::ReportError(ExportText(kLevelNoRootText));
        return;
    }
    // Without the group there are no children to walk, so the count is 0 and group is not touched
    // again. An empty level is still written.
    Transform* group = root->get_transform()->Find(ExportText(kLevelObjectsGroupName));
    const int32_t childCount = group != nullptr ? group->get_childCount() : 0;
    if (childCount == 0)
        QuarnEngine::ScriptDebug::LogToDefaultLogger(ExportText(kLevelEmptyGroupText));

    const GameWorldServices* world = GetGameWorldServices();
    // The kinds are kept for the second pass, so that it works with the same answers the array
    // sizes were counted from.
    std::vector<int32_t> kinds(static_cast<size_t>(childCount), kGameElementItem);
    int32_t counts[kGameElementStoryTeller + 1] = {};
    for (int32_t i = 0; i < childCount; ++i)
    {
        GameObject* child = group->GetChild(i)->get_gameObject();
        // Without the gameplay world's services each child counts as a plain item, so prefab names
        // and transforms are still exported.
        int32_t kind = world != nullptr && world->levelElementKind != nullptr ? world->levelElementKind(child) : kGameElementItem;
        // The kind indexes counts and next, so a value outside their range must become an item
        // before it is used.
        if (kind < kGameElementItem || kind > kGameElementStoryTeller)
            kind = kGameElementItem;
        kinds[static_cast<size_t>(i)] = kind;
        ++counts[kind];
    }

    LevelData* level = mr::New<LevelData>();
    level->towers = NewRecords<TowerData>(counts[kGameElementTower]);
    level->mapGates = NewRecords<MapGateData>(counts[kGameElementGate]);
    level->saveNodes = NewRecords<SaveNodeData>(counts[kGameElementSaveNode]);
    level->footboards = NewRecords<FootboardData>(counts[kGameElementFootboard]);
    level->storyPieces = NewRecords<StoryPieceData>(counts[kGameElementStoryPiece]);
    level->storyTellers = NewRecords<StoryTellerData>(counts[kGameElementStoryTeller]);
    level->items = NewRecords<ItemData>(counts[kGameElementItem]);
    int32_t next[kGameElementStoryTeller + 1] = {};

    for (int32_t i = 0; i < childCount; ++i)
    {
        Transform* transform = group->GetChild(i);
        GameObject* child = transform->get_gameObject();
        const int32_t kind = kinds[static_cast<size_t>(i)];
        ManagedObject* record = NewRecord(kind);
        // Runs before the common part below, so the prefab and transform text set there replace
        // whatever this call put in those fields. Plain items have no component values to read.
        if (kind != kGameElementItem && world != nullptr && world->readLevelElement != nullptr)
            world->readLevelElement(child, record);
        if (kind == kGameElementGate && world != nullptr && world->readGateValues != nullptr)
        {
            GameGateValues values{};
            float spawnX = 0.0f, spawnY = 0.0f;
            ManagedObject* requirements = nullptr;
            // On false the gate keeps what readLevelElement gave it; on true the fields below are
            // overwritten.
            if (world->readGateValues(child, &values, &spawnX, &spawnY, &requirements))
            {
                auto* gate = static_cast<MapGateData*>(record);
                gate->mapGateID = values.gateId;
                gate->targetLevelID = values.targetLevel;
                gate->targetLevelGateID = values.targetGate;
                gate->isTriggered = Bool::From(values.triggered);
                gate->isShowXEnter = Bool::From(values.showEnter);
                gate->fadeInTime = FormatCoordinate(values.fadeInTime);
                gate->fadeOutTime = FormatCoordinate(values.fadeOutTime);
                PositionData* spawn = mr::New<PositionData>();
                spawn->x = spawnX;
                spawn->y = spawnY;
                gate->spawnPoint = spawn;
                // A scale of 1 means facing right and -1 doesn't; the builder turns false back
                // into -1.
                gate->facesRight = Bool::From(std::fabs(values.arrivalScaleX - 1.0f) <= 1e-6f);
                gate->optionA = Bool::From(values.optionA);
                gate->optionB = Bool::From(values.optionB);
                gate->requirements = static_cast<ManagedArrayOf<RequirementData*>*>(requirements);
            }
        }
        if (kind == kGameElementTower)
        {
            auto* tower = static_cast<TowerData*>(record);
            // An unset id becomes the tower's place among the towers, counted from 0: the third
            // gets 2. This has to come before PutRecord, which moves next on.
            if (tower->towerUID == -1)
                tower->towerUID = next[kGameElementTower];
            // Any id below 1 means no holder and is written as 0, for which the builder removes
            // the holder.
            if (tower->holderId < 1)
                tower->holderId = 0;
        }
        // Each kind's record has the item fields at its base, so the part below serves them all.
        auto* item = static_cast<ItemData*>(record);
        item->prefab = PrefabName(child->get_name());
        const Vector3 position = transform->get_position();
        item->x = FormatCoordinate(position.x);
        item->y = FormatCoordinate(position.y);
        // Only the z angle is written, and depth isn't written at all; the builder takes depth
        // from the prefab.
        item->rot = FormatCoordinate(transform->GetLocalEulerAngles().z);
        const Vector3 scale = transform->get_localScale();
        item->scale_x = FormatScale(scale.x);
        item->scale_y = FormatScale(scale.y);

        // Hero, water and destination have one slot each in the document, so they need no count
        // and stay null when the scene has none. The other kinds go to their arrays in hierarchy
        // order.
        switch (kind)
        {
        case kGameElementHero: level->hero = static_cast<HeroData*>(record); break;
        case kGameElementTower: PutRecord(level->towers, next[kind], record); break;
        case kGameElementGate: PutRecord(level->mapGates, next[kind], record); break;
        case kGameElementSaveNode: PutRecord(level->saveNodes, next[kind], record); break;
        case kGameElementWater: level->water = static_cast<WaterData*>(record); break;
        case kGameElementDestination: level->destination = static_cast<DestinationData*>(record); break;
        case kGameElementFootboard: PutRecord(level->footboards, next[kind], record); break;
        case kGameElementStoryPiece: PutRecord(level->storyPieces, next[kind], record); break;
        case kGameElementStoryTeller: PutRecord(level->storyTellers, next[kind], record); break;
        default: PutRecord(level->items, next[kGameElementItem], record); break;
        }
    }

    // No separator is put between folder and name, so the folder text must end with its own.
    const std::string fileName = ExportUtf8(folder) + ExportUtf8(GameFlow::LevelName(levelId)) + kLevelFileExtension;
    GameUtil::SaveXmlFile(level, ExportText(fileName.c_str()));
}

// A second Begin before End starts over with the new label, and the first span is lost.
void DebugTimer::Begin(ManagedString* label)
{
    DebugTimerStatics& statics = mr::StaticsOf<DebugTimer, DebugTimerStatics>();
    statics.label = label;
    statics.startTicks = TimerTicks();
    statics.running = Bool::From(true);
}

void DebugTimer::End()
{
    DebugTimerStatics& statics = mr::StaticsOf<DebugTimer, DebugTimerStatics>();
    // Ticks are microseconds and the division cuts down, so 1999 gives 1 ms. Without a running
    // Begin the result is 0 and not the time since the clock's start.
    const int64_t elapsed = statics.running.IsTrue() ? (TimerTicks() - statics.startTicks) / 1000 : 0;
    const std::string line = std::string("DebugTimer: ") + ExportUtf8(statics.label) + " took " + std::to_string(elapsed) + " ms";
    QuarnEngine::ScriptDebug::LogToDefaultLogger(ExportText(line.c_str()));
    // The label stays as it was, so a second End logs the same label with 0 ms.
    statics.running = Bool::From(false);
    statics.startTicks = 0;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LevelExporter)
{
    using namespace gamecore;
    typedef LevelExporter C;
    builder.Name("", "LevelExporter").Attributes(kGameSealedClass);
    builder.Method("Export", &C::Export, kGamePublic).Method("FormatCoordinate", &C::FormatCoordinate, kGamePublic);
    builder.Method("FormatScale", &C::FormatScale, kGamePublic).Method("FormatInt", &C::FormatInt, kGamePublic);
    builder.Method("Round", &C::Round, kGamePublic).Method("PrefabName", &C::PrefabName, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(DebugTimer)
{
    using namespace gamecore;
    typedef DebugTimer C;
    builder.Name("", "DebugTimer").Attributes(kGameStaticClass);
    builder.Statics<DebugTimerStatics>();
    builder.StaticField("label", &DebugTimerStatics::label).StaticField("startTicks", &DebugTimerStatics::startTicks);
    builder.StaticField("running", &DebugTimerStatics::running);
    builder.Method("Begin", &C::Begin, kGamePublic).Method("End", &C::End, kGamePublic);
}

void AddLevelExporterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelExporter>();
    assembly.Add<DebugTimer>();
}
