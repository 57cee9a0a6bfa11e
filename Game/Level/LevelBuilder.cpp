/*
 * Turns a level id into a live level: a fresh root, the scene prefab, the elements of the level's
 * file and the state saved for it. Build runs these steps in order. BuildFromFile loads the
 * LevelData and gives its records to an ElementPlacer, which gets the prefab through EnsurePrefab,
 * sets values through the world services and moves the instance with Place; RestoreState then
 * changes what was placed. The steps share hasLevelSize, objectsGroup and prefabCache, which must
 * be set before elements are placed. A faulty element is logged and dropped, and the rest goes on.
 */
#include "Game/Level/LevelBuilder.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Level/LevelSceneEntry.h"

#include <charconv>
#include <cstring>
#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SaveManager.h"
#include "Game/Level/LevelExporter.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::GameObject;
using QuarnEngine::Quaternion;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;

// Used for the water element in place of the record's own prefab name when the level scene reports
// a size.
const char* const kLevelAltWaterPrefab = "WaterWide";


namespace
{
// Prefab name to loaded prefab. Both sides are held as plain ManagedObject, so a reader casts the
// value back to GameObject.
typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> BuilderPrefabMap;

const char* const kBuilderSkippedText = "LevelBuilder: skipped the ";
// "LevelBuilder: the level file <name> is refused: <why>" (or "has no
// element of a known kind; ...").
const char* const kBuilderFileText = "LevelBuilder: the level file ";
const char* const kBuilderBadNameText = "LevelBuilder: a prefab name must be a plain resource name: ";

ManagedString* BuilderText(const char* text) { return mr::StringFromUtf8(text); }
// Null becomes an empty text, so a missing prefab name fails the name check instead of reaching
// the string conversion.
std::string BuilderUtf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string(); }

void BuilderError(const std::string& text) { QuarnEngine::ScriptDebug::ReportError(BuilderText(text.c_str())); }

// The table can be null and so can the functions in it, so callers test both before a call.
const GameWorldServices* BuilderWorld() { return GetGameWorldServices(); }

// --- Number text ---

bool IsBuilderSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Blanks around a number are allowed, blanks inside it are not. A text of blanks alone comes back
// empty, which both number readers refuse.
std::string TrimmedNumber(ManagedString* text)
{
    std::string s = BuilderUtf8(text);
    size_t begin = 0, end = s.size();
    while (begin < end && IsBuilderSpace(s[begin]))
        ++begin;
    while (end > begin && IsBuilderSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Raised while an element is placed, this ends in ElementPlacer::Run, which logs the message as
// the reason for skipping the element.
[[noreturn]] void RaiseBadNumber()
{
    mr::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
}

// The invariant float form: [sign] digits with ',' between them, an
// optional '.' and fraction, an optional exponent.
float ParseInvariantFloat(ManagedString* text)
{
    // The text is checked character by character and copied into clean in the form std::from_chars
    // takes, which does not depend on the locale.
    const std::string s = TrimmedNumber(text);
    std::string clean;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    {
        // A leading '+' is dropped, because std::from_chars accepts a plus sign only in the
        // exponent.
        if (s[i] == '-')
            clean.push_back('-');
        ++i;
    }
    bool digits = false;
    // Commas are skipped once a digit was seen and their spacing is not checked: "1,234.5" reads
    // as 1234.5 and "1,5" as 15, while ",5" is refused.
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == ',' && digits)))
    {
        if (s[i] != ',')
        {
            clean.push_back(s[i]);
            digits = true;
        }
        ++i;
    }
    if (i < s.size() && s[i] == '.')
    {
        clean.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        {
            clean.push_back(s[i++]);
            digits = true;
        }
    }
    // Digits on either side of the point are enough, so ".5" passes; a lone sign or point does
    // not.
    if (!digits)
        RaiseBadNumber();
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        clean.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            clean.push_back(s[i++]);
        bool exponentDigits = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        {
            clean.push_back(s[i++]);
            exponentDigits = true;
        }
        // "2e" or "2e+" is refused here rather than read as 2 with text left over.
        if (!exponentDigits)
            RaiseBadNumber();
    }
    // Anything left after the number, such as the unit in "3px", refuses the whole text.
    if (i != s.size())
        RaiseBadNumber();
    float value = 0.0f;
    const char* first = clean.c_str();
    const std::from_chars_result result = std::from_chars(first, first + clean.size(), value);
    // For example "1e39", as the largest float is about 3.4e38.
    if (result.ec == std::errc::result_out_of_range)
        mr::RaiseNamed("System", "OverflowException", "Value was either too large or too small for a Single.");
    if (result.ec != std::errc() || result.ptr != first + clean.size())
        RaiseBadNumber();
    return value;
}

// --- Elements ---

enum class ElementKind
{
    Hero,
    Tower,
    MapGate,
    SaveNode,
    Water,
    Destination,
    StoryPiece,
    StoryTeller,
    Footboard,
    Item
};

const char* ElementKindName(ElementKind kind)
{
    switch (kind)
    {
    case ElementKind::Hero: return "Hero";
    case ElementKind::Tower: return "Tower";
    case ElementKind::MapGate: return "MapGate";
    case ElementKind::SaveNode: return "SaveNode";
    case ElementKind::Water: return "Water";
    case ElementKind::Destination: return "Destination";
    case ElementKind::StoryPiece: return "StoryPiect";
    case ElementKind::StoryTeller: return "StoryTeller";
    case ElementKind::Footboard: return "Footboard";
    case ElementKind::Item: return "Item";
    }
    return "Item";
}

// The words used in the message about a prefab without its component. An item needs no component,
// so it has none.
const char* ElementComponentName(ElementKind kind)
{
    switch (kind)
    {
    case ElementKind::Hero: return "hero";
    case ElementKind::Tower: return "tower";
    case ElementKind::MapGate: return "map gate";
    case ElementKind::SaveNode: return "save node";
    case ElementKind::Water: return "level scroller";
    case ElementKind::Destination: return "destination";
    case ElementKind::StoryPiece: return "story piece";
    case ElementKind::StoryTeller: return "storyteller";
    case ElementKind::Footboard: return "footboard";
    case ElementKind::Item: return "";
    }
    return "";
}

// Gives for example "LevelBuilder: skipped the Tower at index 2: its prefab has no tower
// component". The index counts within the kind, from 0.
void ReportSkipped(ElementKind kind, int32_t index, const std::string& reason)
{
    BuilderError(std::string(kBuilderSkippedText) + ElementKindName(kind) + " at index " + std::to_string(index) + ": " +
                 reason);
}

// A prefab name is a key of the game's resources: not empty, no absolute
// path, no step out of the folder.
bool IsPlainPrefabName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // The test is <= so that a name ending in '/' gets one more round with an empty part and is
    // refused: "a/b" passes, while "a/", "a//b" and "a/../b" do not.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Gives a gate its own RequirementData objects, so a new levelID set on one does not reach the
// loaded level data. The ids are not copied: both objects point to the same ones. Null and empty
// arrays both give null.
ManagedObject* RequirementCopies(ManagedArrayOf<RequirementData*>* requirements)
{
    if (requirements == nullptr || mr::ArrayLength(requirements) == 0)
        return nullptr;
    const int32_t count = mr::ArrayLength(requirements);
    auto* copies = static_cast<ManagedArrayOf<RequirementData*>*>(mr::ArrayNew(mr::ClassOf<RequirementData>(), count));
    for (int32_t i = 0; i < count; ++i)
    {
        RequirementData* source = requirements->Data()[i];
        RequirementData* copy = mr::New<RequirementData>();
        // A null entry becomes a requirement with level 0 and no ids, so the copies keep the
        // length and the indexes of the source.
        copy->levelID = source != nullptr ? source->levelID : 0;
        copy->ids = source != nullptr ? source->ids : nullptr;
        copies->Set(i, copy);
    }
    return copies;
}

// A short-lived object whose transform carries a position and scale to the hero's placing
// function. The caller destroys it right after that call, so the transform must not be kept.
GameObject* MakeMarker(float x, float y, float z, float scaleX, float scaleY, float scaleZ)
{
    GameObject* marker = mr::New<GameObject>();
    marker->Construct(BuilderText("HeroMarker"));
    marker->get_transform()->set_position(Vector3(x, y, z));
    marker->get_transform()->set_localScale(Vector3(scaleX, scaleY, scaleZ));
    return marker;
}
}  // namespace

// --- Value readers ---

int32_t LevelBuilder::ReadInt(ManagedString* text)
{
    // An absent value is 0, but one that is present and blank raises a FormatException.
    if (text == nullptr)
        return 0;
    const std::string s = TrimmedNumber(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i == s.size())
        RaiseBadNumber();
    int64_t value = 0;
    for (; i < s.size(); ++i)
    {
        if (s[i] < '0' || s[i] > '9')
            RaiseBadNumber();
        value = value * 10 + (s[i] - '0');
        // Tested after each digit, so value stays far below the int64 limit however long the text
        // is. 2147483648 itself passes, because with a minus sign it is the smallest int32.
        if (value > 2147483648LL)
            mr::RaiseNamed("System", "OverflowException", "Value was either too large or too small for an Int32.");
    }
    if (negative)
        value = -value;
    // Catches the one value the loop lets through without a minus sign: "2147483648" raises,
    // "-2147483648" is returned.
    if (value > INT32_MAX || value < INT32_MIN)
        mr::RaiseNamed("System", "OverflowException", "Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(value);
}

float LevelBuilder::ReadFloat(ManagedString* text)
{
    return text == nullptr ? 0.0f : ParseInvariantFloat(text);
}

// An absent scale means the normal size 1, where ReadFloat would give 0 and flatten the object.
float LevelBuilder::ReadScale(ManagedString* text)
{
    return text == nullptr ? 1.0f : ParseInvariantFloat(text);
}

// --- The build ---

LevelBuilder* LevelBuilder::New()
{
    // EnsurePrefab uses prefabCache without a null check, so a builder needs this step before it
    // places its first element.
    LevelBuilder* builder = mr::New<LevelBuilder>();
    builder->prefabCache = mr::New<BuilderPrefabMap>();
    return builder;
}

// Builds the level from nothing, replacing the one that stands. The order matters: the scene's
// size must be known before the water is placed, and the elements must exist before their saved
// state is put back.
void LevelBuilder::Build(int32_t levelId)
{
    // 1. A new level root in place of the old one.
    if (GameObject* old = GameObject::Find(BuilderText(kLevelRootName)))
        QuarnEngine::Object::DestroyImmediate(old, Bool::From(false));
    // Made only after the old root is gone, as both have the same name and the look-up above goes
    // by name.
    GameObject* root = mr::New<GameObject>();
    root->Construct(BuilderText(kLevelRootName));

    // 2.-3. The level scene under it.
    ResourceCache* cache = ResourceCache::Instance();
    // Cleared before this level's prefab is loaded, so the cache is not emptied of what the new
    // level has just put in.
    cache->ClearLevelCache();
    ManagedString* levelName = GameFlow::LevelName(levelId);
    GameObject* scenePrefab = cache->LoadLevelPrefab(levelName);
    // Without a scene the build stops here: the empty new root stays, and no elements, state or
    // sounds follow.
    if (scenePrefab == nullptr)
        return;
    GameObject* scene = static_cast<GameObject*>(QuarnEngine::Object::Instantiate(scenePrefab));
    scene->set_name(levelName);
    scene->get_transform()->SetParent(root->get_transform());
    scene->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));

    // 4.-6.
    const GameWorldServices* world = BuilderWorld();
    float width = 0.0f, height = 0.0f;
    // Only whether the scene has a size is kept; the width and height are read again in
    // ApplyLevelSize.
    hasLevelSize = Bool::From(world != nullptr && world->levelSize != nullptr && world->levelSize(scene, &width, &height));
    // Called before BuildFromFile, so it comes ahead of every tower and gate registered for this
    // level.
    if (world != nullptr && world->beginLevel != nullptr)
        world->beginLevel();
    SelectArrivalVariant(LevelStateManager::Instance()->targetGate, scene);

    // 7.-8. The elements, then the hero and the saved states.
    BuildFromFile(root->get_transform(), levelId, BuilderText(kGameLevelFilePrefix));
    // Needs the elements in place: it asks the services for the hero, the gates and the level
    // objects.
    RestoreState(levelId);

    // 9. The level's sound effects.
    SoundPlayer* sounds = SoundPlayer::Instance();
    if (tweensupport::IsAlive(sounds))
        sounds->LoadLevelSounds(levelId);

    // 10.-11.
    ApplyLevelSize(scene);
    if (const GameUiServices* ui = GetGameUiServices())
    {
        if (ui->ensurePopupPanel != nullptr)
            ui->ensurePopupPanel();
        if (ui->clearTextBubbles != nullptr)
            ui->clearTextBubbles();
    }
}

// Shows the variants of the scene whose key is the gate the hero arrives by, or those with key 0
// when no variant has that gate. With keys 0, 3 and 5, gate 3 activates the second variant, and
// gate 4 activates the first.
void LevelBuilder::SelectArrivalVariant(int32_t gateId, GameObject* levelScene)
{
    const GameWorldServices* world = BuilderWorld();
    if (levelScene == nullptr || world == nullptr || world->variantCount == nullptr || world->variantKey == nullptr ||
        world->setVariantActive == nullptr)
        return;
    const int32_t count = world->variantCount(levelScene);
    // A negative count leaves the scene as it is.
    if (count < 0)
        return;
    int32_t selected = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (world->variantKey(levelScene, i) == gateId)
        {
            selected = gateId;
            break;
        }
    }
    // Every variant is set, on or off, so the result does not depend on which were active in the
    // prefab.
    for (int32_t i = 0; i < count; ++i)
        world->setVariantActive(levelScene, i, world->variantKey(levelScene, i) == selected);
}

// Makes sure the prefab is in prefabCache and logs the reason when it cannot be. Configure relies
// on this and reads the cache without a test of its own.
Bool LevelBuilder::EnsurePrefab(ManagedString* name)
{
    const std::string text = BuilderUtf8(name);
    // Comes before the cache look-up, so a null name, which turns into an empty text, never gets
    // there as a key.
    if (!IsPlainPrefabName(text))
    {
        BuilderError(std::string(kBuilderBadNameText) + "\"" + text + "\"");
        return Bool::From(false);
    }
    if (prefabCache->ContainsKey(name).IsTrue())
        return Bool::From(true);
    const std::string path = std::string(kGameLevelPrefabPrefix) + text;
    GameObject* prefab = QuarnEngine::Resources::Load<GameObject>(BuilderText(path.c_str()));
    // A failed load is not remembered, so each further element with this name tries again and logs
    // again.
    if (prefab == nullptr)
    {
        BuilderError(std::string(kGameMissingPrefabText) + text + kGameMissingAssetEnd);
        return Bool::From(false);
    }
    prefabCache->set_Item(name, prefab);
    return Bool::From(true);
}

// Moves an instance to its record's place. objectsGroup must be set, which BuildFromFile does
// before it runs any placer.
void LevelBuilder::Place(GameObject* object, ItemData* record)
{
    Transform* transform = object->get_transform();
    // All five numbers are read before the first write, so a bad text raises while the transform
    // is still untouched.
    const float x = ReadFloat(record->x);
    const float y = ReadFloat(record->y);
    const float rot = ReadFloat(record->rot);
    const float scaleX = ReadScale(record->scale_x);
    const float scaleY = ReadScale(record->scale_y);
    const Vector3 position = transform->get_position();
    // The file gives no depth: z stays as the prefab has it. In the same way only the z angle is
    // replaced below.
    transform->set_position(Vector3(x, y, position.z));
    const Vector3 euler = transform->GetLocalEulerAngles();
    transform->SetLocalEulerAngles(Vector3(euler.x, euler.y, rot));
    transform->set_localScale(Vector3(scaleX, scaleY, 1.0f));
    transform->SetParent(objectsGroup, Bool::From(true));
}

namespace
{
// One element: the prefab, the instance, its values, its place, its
// registration. Any fault is logged with the kind and index; the instance
// of a skipped element is destroyed.
struct ElementPlacer
{
    // Supplies hasLevelSize, the prefab cache and Place to the elements.
    LevelBuilder* builder;
    const GameWorldServices* world;

    // Places one record or leaves nothing of it behind. A null record is an absent element and is
    // passed over without a message.
    void Run(ElementKind kind, int32_t index, ItemData* record)
    {
        if (record == nullptr)
            return;
        GameObject* instance = nullptr;
        std::string reason;
        ManagedObject* raised = nullptr;
        // The instance is handed over by reference, so it is known here even when Configure raises
        // halfway and returns no reason.
        mr::CatchInto(&raised, [&] { reason = Configure(kind, record, instance); });
        if (raised != nullptr)
            reason = BuilderUtf8(mr::ExceptionGetMessage(raised));
        if (reason.empty())
            return;
        // There is no instance when the fault came before Instantiate, for example with a bad
        // number or an unknown prefab.
        if (tweensupport::IsAlive(instance))
            QuarnEngine::Object::DestroyImmediate(instance, Bool::From(false));
        // EnsurePrefab has already logged the cause for "-", and a second message would repeat it.
        if (reason != "-")
            ReportSkipped(kind, index, reason);
    }


    // "" when placed; "-" when skipped with the message already logged.
    std::string Configure(ElementKind kind, ItemData* record, GameObject*& instance)
    {
        // The transform's number texts first: a bad one skips the element
        // before anything is made or written.
        LevelBuilder::ReadFloat(record->x);
        LevelBuilder::ReadFloat(record->y);
        LevelBuilder::ReadFloat(record->rot);
        LevelBuilder::ReadScale(record->scale_x);
        LevelBuilder::ReadScale(record->scale_y);
        ManagedString* prefabName = record->prefab;
        // In a level with a size the record's prefab name is not used at all, not even checked.
        if (kind == ElementKind::Water && builder->hasLevelSize.IsTrue())
            prefabName = BuilderText(kLevelAltWaterPrefab);
        if (!builder->EnsurePrefab(prefabName).IsTrue())
            return "-";
        ManagedObject* prefab = nullptr;
        // Cannot miss, as EnsurePrefab has just returned true for the same name.
        builder->prefabCache->TryGetValue(prefabName, prefab);
        instance = static_cast<GameObject*>(QuarnEngine::Object::Instantiate(static_cast<GameObject*>(prefab)));
        const std::string missing = std::string("its prefab has no ") + ElementComponentName(kind) + " component";
        // The kinds share one pattern: set the values on the instance's component, place it, then
        // register it if the kind has a registry. A null service and a component that is not found
        // both give the missing text, and then Run destroys the instance before it was placed or
        // registered.
        switch (kind)
        {
        case ElementKind::Hero:
        {
            ManagedObject* hero = (world != nullptr && world->findHero != nullptr) ? world->findHero(instance) : nullptr;
            if (hero == nullptr)
                return missing;
            builder->Place(instance, record);
            if (world->setHero != nullptr)
                world->setHero(hero);
            return "";
        }
        case ElementKind::Tower:
        {
            auto* data = static_cast<TowerData*>(record);
            GameTowerValues values{};
            values.uid = data->towerUID;
            // Raises on a bad text after the instance was made; Run then destroys it. The services
            // have not seen it yet, since the values are passed on only when all are read.
            values.linkA = LevelBuilder::ReadInt(data->linkA);
            values.itemCount = data->lightCount;
            values.stateCode = LevelBuilder::ReadInt(data->stateCode);
            values.optionFlag = data->optionFlag.IsTrue();
            values.optionValue = data->optionValue;
            values.linkB = LevelBuilder::ReadInt(data->linkB);
            // Only the element's presence counts; what it contains is not read.
            values.markFlag = data->markFlag != nullptr;
            ManagedObject* tower = (world != nullptr && world->setTowerValues != nullptr) ? world->setTowerValues(instance, &values) : nullptr;
            if (tower == nullptr)
                return missing;
            builder->Place(instance, record);
            // The holder is set before the tower is registered, so the registry receives a tower
            // that is placed and has its holder.
            if (world->setTowerHolder != nullptr)
                world->setTowerHolder(tower, data->holderId);
            if (world->registerTower != nullptr)
                world->registerTower(tower);
            return "";
        }
        case ElementKind::MapGate:
        {
            auto* data = static_cast<MapGateData*>(record);
            GameGateValues values{};
            values.gateId = data->mapGateID;
            values.targetLevel = data->targetLevelID;
            values.targetGate = data->targetLevelGateID;
            values.triggered = data->isTriggered.IsTrue();
            values.showEnter = data->isShowXEnter.IsTrue();
            values.fadeInTime = LevelBuilder::ReadFloat(data->fadeInTime);
            values.fadeOutTime = LevelBuilder::ReadFloat(data->fadeOutTime);
            // Facing is kept as the sign of the x scale, the same form RestoreState uses for the
            // hero at a resume point.
            values.arrivalScaleX = data->facesRight.IsTrue() ? 1.0f : -1.0f;
            values.optionA = data->optionA.IsTrue();
            values.optionB = data->optionB.IsTrue();
            ManagedObject* gate = (world != nullptr && world->setGateValues != nullptr) ? world->setGateValues(instance, &values) : nullptr;
            if (gate == nullptr)
                return missing;
            // The gate gets copies, or null when it has no requirements.
            if (world->setGateRequirements != nullptr)
                world->setGateRequirements(gate, RequirementCopies(data->requirements));
            builder->Place(instance, record);
            if (world->registerGate != nullptr)
                world->registerGate(gate);
            return "";
        }
        case ElementKind::SaveNode:
        {
            auto* data = static_cast<SaveNodeData*>(record);
            if (!(world != nullptr && world->setSaveNodeValues != nullptr) ||
                !world->setSaveNodeValues(instance, data->saveNodeID, data->optionA.IsTrue(), data->optionB.IsTrue()))
                return missing;
            builder->Place(instance, record);
            return "";
        }
        case ElementKind::Water:
        {
            auto* data = static_cast<WaterData*>(record);
            if (!(world != nullptr && world->setWaterValues != nullptr) ||
                !world->setWaterValues(instance, data->fallingOffset, data->fallLevelId))
                return missing;
            builder->Place(instance, record);
            // Has to follow Place, which writes x from the record and would undo the shift. The
            // wide prefab is then moved by the same kLevelWideShift that ApplyLevelSize gives the
            // effects of a wide level.
            if (builder->hasLevelSize.IsTrue())
            {
                Transform* transform = instance->get_transform();
                const Vector3 at = transform->get_position();
                transform->set_position(Vector3(at.x + kLevelWideShift, at.y, at.z));
            }
            return "";
        }
        case ElementKind::Destination:
        {
            auto* data = static_cast<DestinationData*>(record);
            if (!(world != nullptr && world->setDestinationValue != nullptr) || !world->setDestinationValue(instance, data->value))
                return missing;
            builder->Place(instance, record);
            return "";
        }
        case ElementKind::StoryPiece:
        {
            auto* data = static_cast<StoryPieceData*>(record);
            if (!(world != nullptr && world->setStoryPieceKey != nullptr) || !world->setStoryPieceKey(instance, data->key))
                return missing;
            builder->Place(instance, record);
            return "";
        }
        case ElementKind::StoryTeller:
        {
            auto* data = static_cast<StoryTellerData*>(record);
            GameStoryTellerValues values{};
            values.value = data->value;
            values.optionB = data->optionB.IsTrue();
            values.triggerEvent = data->triggerEvent;
            values.controlFlag = data->controlFlag;
            values.storyId = data->storyPieceID;
            values.optionA = data->optionA.IsTrue();
            if (!(world != nullptr && world->setStoryTellerValues != nullptr) || !world->setStoryTellerValues(instance, &values))
                return missing;
            builder->Place(instance, record);
            return "";
        }
        case ElementKind::Footboard:
        {
            auto* data = static_cast<FootboardData*>(record);
            if (!(world != nullptr && world->setFootboardValue != nullptr) || !world->setFootboardValue(instance, data->value))
                return missing;
            builder->Place(instance, record);
            return "";
        }
        // A plain item has no values to set, so any prefab will do.
        case ElementKind::Item:
            builder->Place(instance, record);
            return "";
        }
        return "";
    }

    // Runs a whole array of one kind. The records are ItemData subclasses, so each is passed on as
    // its base, and Configure casts it back by kind: kind and array type must match. A null array
    // means no elements of the kind.
    template<class T>
    void RunAll(ElementKind kind, ManagedArrayOf<T*>* records)
    {
        if (records == nullptr)
            return;
        // Null slots are counted too, so a logged index is the position in the array.
        for (int32_t i = 0; i < mr::ArrayLength(records); ++i)
            Run(kind, i, records->Data()[i]);
    }
};
}  // namespace

// Loads the level's file and places its elements under a new group. The file's name is
// folderPrefix followed by the level's name, so the prefix must bring its own separator.
void LevelBuilder::BuildFromFile(Transform* parent, int32_t levelId, ManagedString* folderPrefix)
{
    GameObject* group = mr::New<GameObject>();
    group->Construct(BuilderText(kLevelObjectsGroupName));
    group->get_transform()->SetParent(parent);
    group->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    // Set even when the file turns out to be missing or refused; Place puts the instances under
    // it.
    objectsGroup = group->get_transform();

    const std::string levelName = BuilderUtf8(GameFlow::LevelName(levelId));
    const std::string path = BuilderUtf8(folderPrefix) + levelName;
    ManagedObject* raised = nullptr;
    ManagedObject* loaded = nullptr;
    // An error in the document is turned into a log line, so the build goes on with the bare
    // scene.
    mr::CatchInto(&raised, [&] {
        loaded = GameUtil::LoadXmlResource(BuilderText(path.c_str()), baselib::TypeOf(mr::ClassOf<LevelData>()));
    });
    if (raised != nullptr)
    {
        BuilderError(std::string(kBuilderFileText) + levelName + " is refused: " + BuilderUtf8(mr::ExceptionGetMessage(raised)));
        loaded = nullptr;
    }
    // Replaced on failure as well, so the data of an earlier level does not stay behind.
    levelData = static_cast<LevelData*>(loaded);
    if (levelData == nullptr)
        return;
    // A document of elements none of which is known builds nothing: say so.
    if (!levelData->HasElements() && levelData->firstUnknownKind != nullptr)
        QuarnEngine::ScriptDebug::ReportWarning(BuilderText(
            (std::string(kBuilderFileText) + levelName + " has no element of a known kind; the first is <" +
             BuilderUtf8(levelData->firstUnknownKind) + ">")
                .c_str()));

    // The calls below fix the order of registration: the hero is set before any tower, and the
    // towers come before the gates. Single elements are logged with index 0.
    ElementPlacer placer{this, BuilderWorld()};
    placer.Run(ElementKind::Hero, 0, levelData->hero);
    placer.RunAll(ElementKind::Tower, levelData->towers);
    placer.RunAll(ElementKind::MapGate, levelData->mapGates);
    placer.RunAll(ElementKind::SaveNode, levelData->saveNodes);
    placer.Run(ElementKind::Water, 0, levelData->water);
    placer.Run(ElementKind::Destination, 0, levelData->destination);
    placer.RunAll(ElementKind::StoryPiece, levelData->storyPieces);
    placer.RunAll(ElementKind::StoryTeller, levelData->storyTellers);
    placer.RunAll(ElementKind::Footboard, levelData->footboards);
    placer.RunAll(ElementKind::Item, levelData->items);
}

// Puts saved state over the freshly placed elements: first the hero's place, then the level's own
// record, then the holders' records, and last a snapshot if something may differ from what is
// stored. It needs the elements to be placed already.
void LevelBuilder::RestoreState(int32_t levelId)
{
    const GameWorldServices* world = BuilderWorld();
    LevelStateManager* state = LevelStateManager::Instance();
    ManagedObject* hero = world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr;

    // 1. The hero's place.
    auto placeHero = [&](Transform* at, bool flag) {
        // A hero can only have come from world, so world is not null when hero is set.
        if (hero != nullptr && world->heroPlaceAt != nullptr)
            world->heroPlaceAt(hero, at, flag);
    };
    // The three places are tried by rank: the save's resume point, the checkpoint, the target
    // gate. When one branch is taken the others are not, so a start from a save without a valid
    // resume point leaves the hero where the file put it.
    if (state->startFromSave.IsTrue())
    {
        SaveData* data = SaveManager::Instance()->GetData();
        ResumePoint* resume = data != nullptr ? data->resume : nullptr;
        if (hero != nullptr && resume != nullptr && resume->valid.IsTrue())
        {
            // The resume point holds no depth and only a facing: z is 0 and the x scale is 1 or
            // -1. A checkpoint stores all three of both.
            GameObject* marker = MakeMarker(resume->x, resume->y, 0.0f, resume->facesRight.IsTrue() ? 1.0f : -1.0f, 1.0f, 1.0f);
            placeHero(marker->get_transform(), false);
            QuarnEngine::Object::DestroyImmediate(marker, Bool::From(false));
        }
    }
    else if (state->resumeAtCheckpoint.IsTrue())
    {
        if (hero != nullptr)
        {
            GameObject* marker = MakeMarker(state->checkpointX, state->checkpointY, state->checkpointZ, state->checkpointScaleX,
                                            state->checkpointScaleY, state->checkpointScaleZ);
            placeHero(marker->get_transform(), false);
            QuarnEngine::Object::DestroyImmediate(marker, Bool::From(false));
        }
    }
    else if (state->targetGate > 0 && world != nullptr && world->gateCount != nullptr && world->gateAt != nullptr &&
             world->describeGate != nullptr)
    {
        // Reached only for a gate id above 0, so 0 leaves the hero at the place given in the file.
        const int32_t gates = world->gateCount();
        for (int32_t i = 0; i < gates; ++i)
        {
            ManagedObject* gate = world->gateAt(i);
            GameGateFacts facts{};
            if (gate == nullptr || !world->describeGate(gate, &facts) || facts.gateId != state->targetGate)
                continue;
            // A gate without an arrival place does not move the hero, but it is still told of the
            // arrival below.
            if (facts.arrival != nullptr)
                placeHero(facts.arrival, facts.optionA);
            if (world->gateArrive != nullptr)
                world->gateArrive(gate);
        }
    }

    // 2. The level's record.
    bool changed;
    // Both passes over the level objects need all three functions; without them the objects keep
    // the values from the file.
    const bool canList = world != nullptr && world->levelObjectCount != nullptr && world->levelObjectAt != nullptr &&
                         world->describeLevelObject != nullptr;
    // No record means the level was not visited before, which sets firstVisit and makes changed
    // true.
    LevelRecord* record = state->GetLevelRecord(levelId);
    if (record != nullptr)
    {
        state->firstVisit = Bool::From(false);
        if (record->doneFlag.IsTrue() && hero != nullptr && world->heroClearCarried != nullptr)
            world->heroClearCarried(hero);
        // Runs before the objects are counted, so the towers it registers are there when the saved
        // counts are applied.
        RestorePlacedTowers(record);
        if (canList && world->setLevelObjectState != nullptr)
        {
            const int32_t count = world->levelObjectCount();
            for (int32_t i = 0; i < count; ++i)
            {
                ManagedObject* object = world->levelObjectAt(i);
                GameLevelObjectFacts facts{};
                if (object == nullptr || !world->describeLevelObject(object, &facts))
                    continue;
                // An object without a saved entry keeps the values from the level's file.
                IdSet* saved = record->GetValue(facts.id);
                if (saved != nullptr && saved->counts != nullptr)
                    world->setLevelObjectState(object, saved->counts->itemCount, saved->counts->stateCode);
            }
        }
        changed = false;
    }
    else
    {
        state->firstVisit = Bool::From(true);
        // A first visit has no record yet, so it ends with a snapshot; a return visit takes one
        // only if a holder's record was applied.
        changed = true;
    }

    // 3. The holders' records.
    if (canList && world->setLevelObjectState != nullptr)
    {
        const int32_t count = world->levelObjectCount();
        for (int32_t i = 0; i < count; ++i)
        {
            ManagedObject* object = world->levelObjectAt(i);
            GameLevelObjectFacts facts{};
            // Holder id 0 means that no holder owns the object.
            if (object == nullptr || !world->describeLevelObject(object, &facts) || facts.holderId == 0)
                continue;
            IdSetWrapper* holder = state->GetHolderRecord(facts.holderId);
            if (holder == nullptr || holder->counts == nullptr)
                continue;
            // Comes after the level's record and so wins over it: with 2 items in the level's
            // record and 5 in the holder's, the object ends with 5. The stored level then differs,
            // which is why changed is set.
            world->setLevelObjectState(object, holder->counts->itemCount, holder->counts->stateCode);
            changed = true;
        }
    }

    // 4.
    if (changed)
        state->SnapshotLevel(Bool::From(true));
}

// Makes the towers again that the record holds by position; they come from the save and not from
// the level's file, so BuildFromFile does not make them.
void LevelBuilder::RestorePlacedTowers(LevelRecord* record)
{
    if (record == nullptr || record->positions == nullptr || record->positions->get_Count() == 0)
        return;
    const GameWorldServices* world = BuilderWorld();
    if (world == nullptr || world->createPlacedTower == nullptr)
        return;
    SaveMap* positions = record->positions;
    for (int32_t i = 0; i < positions->used; ++i)
    {
        // The loop goes over slots, not entries, and a negative hash marks a slot without one.
        // With used at 3 and one such slot, two towers are made.
        if (positions->hashes->Data()[i] < 0)
            continue;
        PlacedTower* placed = static_cast<PlacedTower*>(positions->values->Data()[i]);
        if (placed == nullptr)
            continue;
        ManagedObject* tower = world->createPlacedTower(placed->x, placed->y, placed->id);
        if (tower != nullptr && world->registerTower != nullptr)
            world->registerTower(tower);
    }
}

// Fits cameras and effects to the scene's size. The effects are set for a level without a size
// too, to not wide and offset 0, so nothing is carried over from the level before.
void LevelBuilder::ApplyLevelSize(GameObject* levelScene)
{
    const GameWorldServices* world = BuilderWorld();
    float width = 0.0f, height = 0.0f;
    const bool has = levelScene != nullptr && world != nullptr && world->levelSize != nullptr &&
                     world->levelSize(levelScene, &width, &height);
    const GameVisualServices* visuals = GetGameVisualServices();
    if (!has && visuals != nullptr && visuals->disableLevelSizeCameras != nullptr)
        visuals->disableLevelSizeCameras();
    // A width equal to kLevelWideWidth is not yet wide.
    const bool wide = has && width > kLevelWideWidth;
    const float horizontal = wide ? kLevelWideShift : 0.0f;
    // One unit for every 100 of height: a level 250 higher than kLevelBaseHeight gives 2.5, a
    // lower one a negative offset.
    const float vertical = has ? (height - kLevelBaseHeight) / 100.0f : 0.0f;
    if (visuals != nullptr && visuals->setEffectsWide != nullptr)
        visuals->setEffectsWide(wide);
    if (visuals != nullptr && visuals->setEffectsOffset != nullptr)
        visuals->setEffectsOffset(horizontal, vertical, 0.0f);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LevelBuilder)
{
    using namespace gamecore;
    typedef LevelBuilder C;
    builder.Name("", "LevelBuilder").Attributes(kGameSealedClass);
    builder.Field("levelData", &C::levelData).Field("prefabCache", &C::prefabCache);
    builder.Field("objectsGroup", &C::objectsGroup).Field("hasLevelSize", &C::hasLevelSize);
    // The names are plain texts and do not follow when a member is renamed in the class.
    builder.Method("Build", &C::Build, kGamePublic).Method("BuildFromFile", &C::BuildFromFile, kGamePublic);
    builder.Method("RestoreState", &C::RestoreState, kGamePublic).Method("EnsurePrefab", &C::EnsurePrefab, kGamePublic);
    builder.Method("Place", &C::Place, kGamePublic);
    builder.Method("SelectArrivalVariant", &C::SelectArrivalVariant, kGamePublic);
    builder.Method("ApplyLevelSize", &C::ApplyLevelSize, kGamePublic);
    builder.Method("RestorePlacedTowers", &C::RestorePlacedTowers, kGamePublic);
    builder.Method("ReadInt", &C::ReadInt, kGamePublic).Method("ReadFloat", &C::ReadFloat, kGamePublic);
    builder.Method("ReadScale", &C::ReadScale, kGamePublic);
}

namespace
{
void AddGameLevelClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelBuilder>();
    AddLevelExporterClasses(assembly);
    AddLevelSceneEntryClasses(assembly);
}
}  // namespace

// Only hands over the function; the classes are added when the game assembly calls it.
void RegisterGameLevel()
{
    AddGameAssemblyExtension(&AddGameLevelClasses);
}
