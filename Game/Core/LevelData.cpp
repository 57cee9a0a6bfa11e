/*
 * Turns a level's XML document into a LevelData with its records, and back. One set of tables
 * drives both directions: kLevelKinds maps an element name to a record class and a LevelData
 * member, and the member tables map attributes and child elements to byte offsets inside a record.
 * ReadLevelDocument goes over the root's children twice, first to count them and size the arrays,
 * then to make and fill the records. WriteLevelDocument walks the same tables in their own order.
 * The definitions at the end register the classes, which must have happened before a record can be
 * made.
 */
#include "Game/Core/LevelData.h"

#include <cstring>
#include <unordered_map>
#include <vector>
#include <pugixml.hpp>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameDocumentXml.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"

const char* const kGameLevelFilePrefix = "LevelFiles/";
// Not the document's root element, which is kLevelDocumentRootName further down.
const char* const kLevelRootName = "LevelRoot";
const char* const kLevelObjectsGroupName = "LevelObjects";
const char* const kLevelMarkFlagText = "1";

namespace
{
// LevelReadScalar and LevelWriteScalar handle the first four kinds. The last two are held as
// objects of their own and are handled in LevelReadElement and LevelWriteElement, so a new kind
// needs a branch on both the reading and the writing side.
enum LevelMemberKind : uint8_t
{
    kLevelInt,
    kLevelBool,
    kLevelFloat,
    kLevelText,
    kLevelPoint,         // PositionData*: @x, @y
    kLevelRequirements,  // RequirementData[]
};

struct LevelMember
{
    const char* name;
    LevelMemberKind kind;
    // True for an XML attribute, false for a child element. The reader matches on this as well as
    // on the name, so a member in the other form counts as unknown.
    bool attribute;
    // Bytes from the start of the record, for LevelField.
    uint32_t offset;
};

// One element of the document: its record class, its members in writing
// order after ItemData's, and the LevelData member that holds it.
struct LevelElementKind
{
    const char* element;
    // The address of the type's class slot. It is followed when a record or array is made, so the
    // table itself does not need the class to be loaded.
    ManagedClass* const* klass;
    const LevelMember* members;
    size_t memberCount;
    uint32_t levelOffset;
    // True when the LevelData member points to the one record itself, false when it points to an
    // array of records.
    bool single;
};

template<class C, class F>
uint32_t LevelOffset(F C::*member)
{
    return mr::detail::MemberOffset(member);
}

// The member's own name becomes the name in the document, so renaming a field changes the file
// format. LEVEL_MEMBER(HeroData, lightCount, kLevelInt, true) gives {"lightCount", kLevelInt,
// true, offset of lightCount}.
#define LEVEL_MEMBER(Record, member, kind, attribute) {#member, kind, attribute, LevelOffset(&Record::member)}

// Shared by all the element kinds. The offsets are taken in ItemData and hold for the other
// records because ItemData is their base. The coordinates are kept as text and not parsed, so
// "1.50" is written back as "1.50" and a position that is no number is not refused here.
const LevelMember kItemMembers[] = {
    LEVEL_MEMBER(ItemData, prefab, kLevelText, true),  LEVEL_MEMBER(ItemData, x, kLevelText, true),
    LEVEL_MEMBER(ItemData, y, kLevelText, true),       LEVEL_MEMBER(ItemData, rot, kLevelText, true),
    LEVEL_MEMBER(ItemData, scale_x, kLevelText, true), LEVEL_MEMBER(ItemData, scale_y, kLevelText, true),
};
const LevelMember kHeroMembers[] = {LEVEL_MEMBER(HeroData, lightCount, kLevelInt, true)};
// The order of the rows is the writing order within each form: first the attributes from top to
// bottom, then the child elements.
const LevelMember kTowerMembers[] = {
    LEVEL_MEMBER(TowerData, lightCount, kLevelInt, true),   LEVEL_MEMBER(TowerData, towerUID, kLevelInt, true),
    LEVEL_MEMBER(TowerData, optionFlag, kLevelBool, false), LEVEL_MEMBER(TowerData, optionValue, kLevelInt, false),
    LEVEL_MEMBER(TowerData, linkA, kLevelText, false),      LEVEL_MEMBER(TowerData, linkB, kLevelText, false),
    LEVEL_MEMBER(TowerData, stateCode, kLevelText, false),  LEVEL_MEMBER(TowerData, markFlag, kLevelText, false),
    LEVEL_MEMBER(TowerData, holderId, kLevelInt, false),
};
const LevelMember kMapGateMembers[] = {
    LEVEL_MEMBER(MapGateData, mapGateID, kLevelInt, true),
    LEVEL_MEMBER(MapGateData, targetLevelID, kLevelInt, true),
    LEVEL_MEMBER(MapGateData, targetLevelGateID, kLevelInt, true),
    LEVEL_MEMBER(MapGateData, isTriggered, kLevelBool, true),
    LEVEL_MEMBER(MapGateData, isShowXEnter, kLevelBool, true),
    LEVEL_MEMBER(MapGateData, fadeInTime, kLevelText, true),
    LEVEL_MEMBER(MapGateData, fadeOutTime, kLevelText, true),
    LEVEL_MEMBER(MapGateData, spawnPoint, kLevelPoint, false),
    LEVEL_MEMBER(MapGateData, facesRight, kLevelBool, false),
    LEVEL_MEMBER(MapGateData, optionA, kLevelBool, false),
    LEVEL_MEMBER(MapGateData, optionB, kLevelBool, false),
    LEVEL_MEMBER(MapGateData, requirements, kLevelRequirements, false),
};
const LevelMember kSaveNodeMembers[] = {
    LEVEL_MEMBER(SaveNodeData, saveNodeID, kLevelInt, true),
    LEVEL_MEMBER(SaveNodeData, optionA, kLevelBool, false),
    LEVEL_MEMBER(SaveNodeData, optionB, kLevelBool, false),
};
const LevelMember kWaterMembers[] = {
    LEVEL_MEMBER(WaterData, fallingOffset, kLevelFloat, true),
    LEVEL_MEMBER(WaterData, fallLevelId, kLevelInt, false),
};
const LevelMember kDestinationMembers[] = {LEVEL_MEMBER(DestinationData, value, kLevelInt, false)};
const LevelMember kFootboardMembers[] = {LEVEL_MEMBER(FootboardData, value, kLevelInt, false)};
const LevelMember kStoryPieceMembers[] = {LEVEL_MEMBER(StoryPieceData, key, kLevelText, false)};
// The child element value stands before attributes here, which does no harm, as the writer takes
// attributes and child elements in separate passes.
const LevelMember kStoryTellerMembers[] = {
    LEVEL_MEMBER(StoryTellerData, value, kLevelInt, false),
    LEVEL_MEMBER(StoryTellerData, triggerEvent, kLevelInt, true),
    LEVEL_MEMBER(StoryTellerData, controlFlag, kLevelInt, true),
    LEVEL_MEMBER(StoryTellerData, storyPieceID, kLevelInt, true),
    LEVEL_MEMBER(StoryTellerData, optionA, kLevelBool, false),
    LEVEL_MEMBER(StoryTellerData, optionB, kLevelBool, false),
};
#undef LEVEL_MEMBER

// The row count comes from sizeof, so members must name an array and not a pointer. This is why
// the Item row, which has no members beyond ItemData's, is written out by hand with nullptr and 0.
#define LEVEL_KIND(name, Record, members, member, single)                                                                         \
    {name, &mr::ManagedTypeInfo<Record>::klass, members, sizeof(members) / sizeof(members[0]), LevelOffset(&LevelData::member), single}

// A name here is what the reader matches, letter for letter, and what the writer puts out;
// StoryPieceData goes by "StoryPiect". The row order is the order of the written document, so
// elements that were mixed when read come out grouped by kind. A row's position is also its index
// in the counters of ReadLevelDocument.
const LevelElementKind kLevelKinds[] = {
    LEVEL_KIND("Hero", HeroData, kHeroMembers, hero, true),
    LEVEL_KIND("Tower", TowerData, kTowerMembers, towers, false),
    LEVEL_KIND("MapGate", MapGateData, kMapGateMembers, mapGates, false),
    LEVEL_KIND("SaveNode", SaveNodeData, kSaveNodeMembers, saveNodes, false),
    LEVEL_KIND("Water", WaterData, kWaterMembers, water, true),
    LEVEL_KIND("Destination", DestinationData, kDestinationMembers, destination, true),
    LEVEL_KIND("Footboard", FootboardData, kFootboardMembers, footboards, false),
    LEVEL_KIND("StoryPiect", StoryPieceData, kStoryPieceMembers, storyPieces, false),
    LEVEL_KIND("StoryTeller", StoryTellerData, kStoryTellerMembers, storyTellers, false),
    {"Item", &mr::ManagedTypeInfo<ItemData>::klass, nullptr, 0, LevelOffset(&LevelData::items), false},
};
#undef LEVEL_KIND
const size_t kLevelKindCount = sizeof(kLevelKinds) / sizeof(kLevelKinds[0]);

const char* const kLevelDocumentRootName = "Level";
const char* const kLevelRequirementName = "RequirementData";
const char* const kLevelIdsName = "ids";
const char* const kLevelIdName = "int";

// Nothing checks that T is the member's real type; it must agree with the kind and offset of the
// table row. The step through char* makes the offset count bytes.
template<class T>
T& LevelField(ManagedObject* record, uint32_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(record) + offset);
}

[[noreturn]] void LevelRaise(const std::string& what)
{
    mr::RaiseNamedFormat("System", "InvalidOperationException", "There is an error in XML document: %s.", what.c_str());
}

// For a bad towerUID the text reads: the value of towerUID in <Tower> is not a 32-bit integer.
[[noreturn]] void LevelRaiseValue(const char* element, const char* member, const char* kind)
{
    LevelRaise(std::string("the value of ") + member + " in <" + element + "> is not " + kind);
}

// Allocates the record and then runs Construct for the three classes that set defaults of their
// own here. Members missing from the document keep those values, so a Tower without towerUID has
// -1. Another class that gains defaults needs a branch, or its records will start without them.
ManagedObject* LevelNewRecord(const LevelElementKind& kind)
{
    ManagedObject* record = mr::ObjectNew(*kind.klass);
    if (*kind.klass == mr::ClassOf<TowerData>())
        static_cast<TowerData*>(record)->Construct();
    else if (*kind.klass == mr::ClassOf<MapGateData>())
        static_cast<MapGateData*>(record)->Construct();
    else if (*kind.klass == mr::ClassOf<StoryTellerData>())
        static_cast<StoryTellerData*>(record)->Construct();
    return record;
}

// --- Reading ---

// Text members repeat within a level (prefab names, common positions):
// equal texts share one managed string, which is immutable. Every string
// made is stored into a record of the level at once, so the map's
// references stay reachable.
struct LevelTexts
{
    std::unordered_map<std::string, ManagedString*> made;

    ManagedString* Get(const std::string& text)
    {
        // For a new text, operator[] inserts a null entry, and the reference lets the new string
        // be stored there without a second lookup.
        ManagedString*& string = made[text];
        if (string == nullptr)
            string = mr::StringFromUtf8(text.data(), text.size());
        return string;
    }
};

// Parses one attribute value or element text into the member. A value that does not parse raises,
// which gives up the whole document; there is no fallback to the default.
void LevelReadScalar(ManagedObject* record, const LevelMember& member, const char* element, const std::string& text, LevelTexts& texts)
{
    switch (member.kind)
    {
    case kLevelInt:
        if (!GameReadInt(text, LevelField<int32_t>(record, member.offset)))
            LevelRaiseValue(element, member.name, "a 32-bit integer");
        break;
    case kLevelBool:
    {
        // Parsed into a plain bool first, because the field is the managed Bool type and needs the
        // conversion.
        bool value = false;
        if (!GameReadBool(text, value))
            LevelRaiseValue(element, member.name, "a boolean");
        LevelField<Bool>(record, member.offset) = Bool::From(value);
        break;
    }
    case kLevelFloat:
        if (!GameReadFloat(text, LevelField<float>(record, member.offset)))
            LevelRaiseValue(element, member.name, "a number");
        break;
    case kLevelText:
        LevelField<ManagedString*>(record, member.offset) = texts.Get(text);
        break;
    // Points and requirement lists do not arrive here: LevelReadElement takes them first, and no
    // table lists them as attributes.
    default:
        break;
    }
}

PositionData* LevelReadPoint(const pugi::xml_node& node, const char* element)
{
    PositionData* point = mr::New<PositionData>();
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        // Attributes other than x and y give no target and are passed over. A missing coordinate
        // keeps the value of the new point.
        float* target = std::strcmp(attribute.name(), "x") == 0 ? &point->x : std::strcmp(attribute.name(), "y") == 0 ? &point->y : nullptr;
        if (target != nullptr && !GameReadFloat(attribute.value(), *target))
            LevelRaiseValue(element, "spawnPoint", "a point of two numbers");
    }
    return point;
}

ManagedArrayOf<RequirementData*>* LevelReadRequirements(const pugi::xml_node& node, const char* element)
{
    // Managed arrays have a fixed length, so the entries are counted first and read in a second
    // pass over the same siblings. Children with other names are left out of both passes, which
    // keeps count and index in step.
    int32_t count = 0;
    for (pugi::xml_node entry = node.child(kLevelRequirementName); entry; entry = entry.next_sibling(kLevelRequirementName))
        ++count;
    auto* requirements =
        static_cast<ManagedArrayOf<RequirementData*>*>(mr::ArrayNew(mr::ClassOf<RequirementData>(), count));
    int32_t index = 0;
    for (pugi::xml_node entry = node.child(kLevelRequirementName); entry; entry = entry.next_sibling(kLevelRequirementName))
    {
        RequirementData* requirement = mr::New<RequirementData>();
        mr::ArraySetReference(requirements, index++, requirement);
        if (pugi::xml_attribute levelId = entry.attribute("levelID"))
        {
            if (!GameReadInt(levelId.value(), requirement->levelID))
                LevelRaiseValue(element, "levelID", "a 32-bit integer");
        }
        pugi::xml_node ids = entry.child(kLevelIdsName);
        // Without an <ids> element the member stays null, while an empty <ids/> gives an array of
        // length 0. The writer keeps the two apart.
        if (!ids)
            continue;
        int32_t idCount = 0;
        for (pugi::xml_node id = ids.child(kLevelIdName); id; id = id.next_sibling(kLevelIdName))
            ++idCount;
        // For <ids><int>4</int><int>9</int></ids> the count is 2 and the array becomes 4, 9.
        requirement->ids = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), idCount));
        int32_t idIndex = 0;
        for (pugi::xml_node id = ids.child(kLevelIdName); id; id = id.next_sibling(kLevelIdName))
        {
            if (!GameReadInt(GameXmlElementText(id), requirement->ids->Data()[idIndex++]))
                LevelRaiseValue(element, kLevelIdsName, "a list of 32-bit integers");
        }
    }
    return requirements;
}

// Finds the table row for a name in the given form, or null for an unknown name, which the reader
// skips. ItemData's members are tried first, and only for attributes, since they are all
// attributes.
const LevelMember* LevelFindMember(const LevelElementKind& kind, const char* name, bool attribute)
{
    if (attribute)
    {
        for (const LevelMember& member : kItemMembers)
        {
            if (std::strcmp(member.name, name) == 0)
                return &member;
        }
    }
    for (size_t i = 0; i < kind.memberCount; ++i)
    {
        if (kind.members[i].attribute == attribute && std::strcmp(kind.members[i].name, name) == 0)
            return &kind.members[i];
    }
    return nullptr;
}

void LevelReadElement(ManagedObject* record, const LevelElementKind& kind, const pugi::xml_node& node, LevelTexts& texts)
{
    // Unknown attributes and child elements are ignored without a report; just the unknown
    // elements directly under the root leave a trace, in firstUnknownKind.
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        if (const LevelMember* member = LevelFindMember(kind, attribute.name(), true))
            LevelReadScalar(record, *member, kind.element, attribute.value(), texts);
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    {
        // Passes over comments and loose text between the child elements.
        if (child.type() != pugi::node_element)
            continue;
        const LevelMember* member = LevelFindMember(kind, child.name(), false);
        if (member == nullptr)
            continue;
        // Replaces the point that MapGateData::Construct made. If a child element is repeated, the
        // last one counts.
        if (member->kind == kLevelPoint)
            LevelField<PositionData*>(record, member->offset) = LevelReadPoint(child, kind.element);
        else if (member->kind == kLevelRequirements)
            LevelField<ManagedArrayOf<RequirementData*>*>(record, member->offset) = LevelReadRequirements(child, kind.element);
        else
            LevelReadScalar(record, *member, kind.element, GameXmlElementText(child), texts);
    }
}

const LevelElementKind* LevelFindKind(const char* element)
{
    for (const LevelElementKind& kind : kLevelKinds)
    {
        if (std::strcmp(kind.element, element) == 0)
            return &kind;
    }
    return nullptr;
}

// --- Writing ---

void LevelWriteScalar(pugi::xml_node& node, ManagedObject* record, const LevelMember& member)
{
    std::string text;
    switch (member.kind)
    {
    case kLevelInt: text = std::to_string(LevelField<int32_t>(record, member.offset)); break;
    case kLevelBool: text = GameBoolText(LevelField<Bool>(record, member.offset).IsTrue()); break;
    case kLevelFloat: text = GameFloatText(LevelField<float>(record, member.offset)); break;
    case kLevelText:
    {
        ManagedString* value = LevelField<ManagedString*>(record, member.offset);
        // A null text is left out of the document, so it reads back as null and not as empty text.
        if (value == nullptr)
            return;
        text = mr::StringToUtf8(value);
        break;
    }
    default: return;
    }
    if (member.attribute)
        node.append_attribute(member.name).set_value(text.c_str());
    else
        node.append_child(member.name).text().set(text.c_str());
}

void LevelWriteRequirements(pugi::xml_node& node, ManagedArrayOf<RequirementData*>* requirements)
{
    // Made even when the array has no entries, so an empty list reads back as an empty array and a
    // missing one as null.
    pugi::xml_node list = node.append_child("requirements");
    for (int32_t i = 0; i < requirements->length; ++i)
    {
        RequirementData* requirement = requirements->Data()[i];
        // Null entries are skipped, so the array read back can be shorter than the one written.
        if (requirement == nullptr)
            continue;
        pugi::xml_node entry = list.append_child(kLevelRequirementName);
        entry.append_attribute("levelID").set_value(std::to_string(requirement->levelID).c_str());
        if (requirement->ids == nullptr)
            continue;
        pugi::xml_node ids = entry.append_child(kLevelIdsName);
        for (int32_t j = 0; j < requirement->ids->length; ++j)
            ids.append_child(kLevelIdName).text().set(std::to_string(requirement->ids->Data()[j]).c_str());
    }
}

void LevelWriteElement(pugi::xml_node& root, const LevelElementKind& kind, ManagedObject* record)
{
    pugi::xml_node node = root.append_child(kind.element);
    for (const LevelMember& member : kItemMembers)
        LevelWriteScalar(node, record, member);
    // Two passes over the same rows keep the attributes in table order after the common ones,
    // whatever child elements stand between them in the table.
    for (size_t i = 0; i < kind.memberCount; ++i)
    {
        if (kind.members[i].attribute)
            LevelWriteScalar(node, record, kind.members[i]);
    }
    for (size_t i = 0; i < kind.memberCount; ++i)
    {
        const LevelMember& member = kind.members[i];
        if (member.attribute)
            continue;
        if (member.kind == kLevelPoint)
        {
            // A null point writes no element. On reading, MapGateData::Construct supplies a point,
            // so the member does not come back as null.
            if (PositionData* point = LevelField<PositionData*>(record, member.offset))
            {
                pugi::xml_node child = node.append_child(member.name);
                child.append_attribute("x").set_value(GameFloatText(point->x).c_str());
                child.append_attribute("y").set_value(GameFloatText(point->y).c_str());
            }
        }
        else if (member.kind == kLevelRequirements)
        {
            if (auto* requirements = LevelField<ManagedArrayOf<RequirementData*>*>(record, member.offset))
                LevelWriteRequirements(node, requirements);
        }
        else
            LevelWriteScalar(node, record, member);
    }
}
}  // namespace

// The Construct methods serve both LevelNewRecord and the registered .ctor, so a record gets the
// same defaults from the reader and from managed code.
void TowerData::Construct()
{
    towerUID = -1;
}

void MapGateData::Construct()
{
    spawnPoint = mr::New<PositionData>();
}

void StoryTellerData::Construct()
{
    triggerEvent = -1;
    controlFlag = 1;
    optionA = Bool::From(true);
}

// Whether the level holds at least one known element. An array of length 0 does not count, and
// neither does firstUnknownKind, so a document with nothing but unknown elements gives false.
bool LevelData::HasElements() const
{
    for (const LevelElementKind& kind : kLevelKinds)
    {
        // Spelled out instead of using LevelField, which takes a non-const record.
        ManagedObject* held = *reinterpret_cast<ManagedObject* const*>(reinterpret_cast<const char*>(this) + kind.levelOffset);
        if (held != nullptr && (kind.single || mr::ArrayLength(static_cast<ManagedArray*>(held)) > 0))
            return true;
    }
    return false;
}

// Gives a single record with the defaults the reader would start from, not attached to a level, or
// null for a name that is not in kLevelKinds.
ManagedObject* NewLevelElement(const char* elementName)
{
    const LevelElementKind* kind = LevelFindKind(elementName);
    return kind != nullptr ? LevelNewRecord(*kind) : nullptr;
}

LevelData* ReadLevelDocument(const char* text, size_t length)
{
    pugi::xml_document document;
    std::string error;
    if (!GameXmlLoad(text, length, kGameLevelDocumentLimit, document, error))
        LevelRaise(error);
    const pugi::xml_node root = document.document_element();
    // The comparison is exact, so <level> is refused. A document without a root element would fail
    // here too, since pugixml returns an empty name for a missing node.
    if (std::strcmp(root.name(), kLevelDocumentRootName) != 0)
        LevelRaise(std::string("<") + root.name() + "> was not expected");

    // Arrays are made at their final size before any entry, so every record
    // is reachable from the level while the next is made.
    int32_t counts[kLevelKindCount] = {};
    // One entry for each child node of the root, null for comments, text and unknown elements. The
    // second loop steps through it in parallel, so both loops must visit the same nodes in the
    // same order.
    std::vector<const LevelElementKind*> kinds;
    const char* firstUnknown = nullptr;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    {
        const LevelElementKind* kind = child.type() == pugi::node_element ? LevelFindKind(child.name()) : nullptr;
        kinds.push_back(kind);
        // The distance from the table's start is the kind's index: Hero is 0, Tower 1 and Item 9.
        // For <Level><Item/><Tower/><Item/></Level> the counts end as Tower 1 and Item 2.
        if (kind != nullptr)
            ++counts[kind - kLevelKinds];
        else if (child.type() == pugi::node_element && firstUnknown == nullptr)
            firstUnknown = child.name();
    }
    LevelData* level = mr::New<LevelData>();
    // The name points into the pugixml document, which ends with this function, so it is copied
    // into a managed string. Just the first unknown name is kept.
    if (firstUnknown != nullptr)
        level->firstUnknownKind = mr::StringFromUtf8(firstUnknown);
    for (size_t i = 0; i < kLevelKindCount; ++i)
    {
        // A kind that does not occur gets no array, so its member stays null. Code that reads a
        // level must allow for that.
        if (!kLevelKinds[i].single && counts[i] > 0)
            LevelField<ManagedArray*>(level, kLevelKinds[i].levelOffset) = mr::ArrayNew(*kLevelKinds[i].klass, counts[i]);
    }
    // The next free index for each kind. As every counted child fills one place, the arrays end up
    // full, in document order within the kind.
    int32_t filled[kLevelKindCount] = {};
    LevelTexts texts;
    size_t at = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    {
        const LevelElementKind* kind = kinds[at++];
        if (kind == nullptr)
            continue;
        const size_t index = static_cast<size_t>(kind - kLevelKinds);
        ManagedObject* record = LevelNewRecord(*kind);
        // Single kinds are not checked for repeats: a second Hero takes the place of the first.
        if (kind->single)
            LevelField<ManagedObject*>(level, kind->levelOffset) = record;
        else
            mr::ArraySetReference(LevelField<ManagedArray*>(level, kind->levelOffset), filled[index]++, record);
        // The record is linked into the level before it is read, because reading allocates
        // strings, points and arrays while the record must stay reachable.
        LevelReadElement(record, *kind, child, texts);
    }
    return level;
}

std::string WriteLevelDocument(LevelData* level)
{
    mr::CheckNull(level);
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kLevelDocumentRootName);
    // Follows the table and not the order of a document read earlier. Elements whose kind was
    // unknown on reading have no record and are not written.
    for (const LevelElementKind& kind : kLevelKinds)
    {
        ManagedObject* held = LevelField<ManagedObject*>(level, kind.levelOffset);
        if (held == nullptr)
            continue;
        if (kind.single)
        {
            LevelWriteElement(root, kind, held);
            continue;
        }
        ManagedArray* entries = static_cast<ManagedArray*>(held);
        for (int32_t i = 0; i < entries->length; ++i)
        {
            // Empty places in an array are skipped, so a level built by hand may have gaps.
            if (ManagedObject* record = mr::ArrayGetReference(entries, i))
                LevelWriteElement(root, kind, record);
        }
    }
    return GameXmlText(document);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ItemData)
{
    using namespace gamecore;
    typedef ItemData R;
    builder.Name("", "ItemData").Attributes(kGameClass);
    // These names serve the class registration; the XML code uses the names in the member tables.
    // A new field that the document should carry needs an entry in both.
    builder.Field("prefab", &R::prefab).Field("x", &R::x).Field("y", &R::y).Field("rot", &R::rot);
    builder.Field("scale_x", &R::scale_x).Field("scale_y", &R::scale_y);
    builder.Method(".ctor", &R::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(HeroData)
{
    using namespace gamecore;
    // The base supplies ItemData's fields, so only the added ones are listed.
    builder.Name("", "HeroData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("lightCount", &HeroData::lightCount);
    // HeroData has no defaults of its own and uses ItemData's constructor. Should it gain some,
    // both this line and LevelNewRecord have to change.
    builder.Method(".ctor", &ItemData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(TowerData)
{
    using namespace gamecore;
    typedef TowerData R;
    builder.Name("", "TowerData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("lightCount", &R::lightCount).Field("towerUID", &R::towerUID).Field("optionFlag", &R::optionFlag);
    builder.Field("optionValue", &R::optionValue).Field("linkA", &R::linkA).Field("linkB", &R::linkB);
    builder.Field("stateCode", &R::stateCode).Field("markFlag", &R::markFlag).Field("holderId", &R::holderId);
    // TowerData's own Construct, which gives towerUID its -1 here as well.
    builder.Method(".ctor", &R::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(PositionData)
{
    using namespace gamecore;
    builder.Name("", "PositionData").Attributes(kGameClass);
    builder.Field("x", &PositionData::x).Field("y", &PositionData::y);
    builder.Method(".ctor", &PositionData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(RequirementData)
{
    using namespace gamecore;
    builder.Name("", "RequirementData").Attributes(kGameClass);
    // ids may be null, when the document's entry had no <ids> element.
    builder.Field("levelID", &RequirementData::levelID).Field("ids", &RequirementData::ids);
    builder.Method(".ctor", &RequirementData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(MapGateData)
{
    using namespace gamecore;
    typedef MapGateData R;
    builder.Name("", "MapGateData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("mapGateID", &R::mapGateID).Field("targetLevelID", &R::targetLevelID);
    builder.Field("targetLevelGateID", &R::targetLevelGateID).Field("isTriggered", &R::isTriggered);
    builder.Field("isShowXEnter", &R::isShowXEnter).Field("fadeInTime", &R::fadeInTime).Field("fadeOutTime", &R::fadeOutTime);
    builder.Field("spawnPoint", &R::spawnPoint).Field("facesRight", &R::facesRight).Field("optionA", &R::optionA);
    builder.Field("optionB", &R::optionB).Field("requirements", &R::requirements);
    // This constructor allocates the spawn point, so a gate made through it does not start with a
    // null one.
    builder.Method(".ctor", &R::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(SaveNodeData)
{
    using namespace gamecore;
    typedef SaveNodeData R;
    builder.Name("", "SaveNodeData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("saveNodeID", &R::saveNodeID).Field("optionA", &R::optionA).Field("optionB", &R::optionB);
    builder.Method(".ctor", &ItemData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(WaterData)
{
    using namespace gamecore;
    builder.Name("", "WaterData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("fallingOffset", &WaterData::fallingOffset).Field("fallLevelId", &WaterData::fallLevelId);
    builder.Method(".ctor", &ItemData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(DestinationData)
{
    using namespace gamecore;
    builder.Name("", "DestinationData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("value", &DestinationData::value);
    builder.Method(".ctor", &ItemData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(FootboardData)
{
    using namespace gamecore;
    builder.Name("", "FootboardData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("value", &FootboardData::value);
    builder.Method(".ctor", &ItemData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(StoryPieceData)
{
    using namespace gamecore;
    builder.Name("", "StoryPieceData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("key", &StoryPieceData::key);
    builder.Method(".ctor", &ItemData::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(StoryTellerData)
{
    using namespace gamecore;
    typedef StoryTellerData R;
    builder.Name("", "StoryTellerData").Base<ItemData>().Attributes(kGameClass);
    builder.Field("value", &R::value).Field("triggerEvent", &R::triggerEvent).Field("controlFlag", &R::controlFlag);
    builder.Field("storyPieceID", &R::storyPieceID).Field("optionA", &R::optionA).Field("optionB", &R::optionB);
    // Managed construction also starts with triggerEvent -1, controlFlag 1 and optionA true, the
    // values LevelNewRecord gives.
    builder.Method(".ctor", &R::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(LevelData)
{
    using namespace gamecore;
    typedef LevelData R;
    builder.Name("", "LevelData").Attributes(kGameClass);
    // hero here, and water and destination below, are single records that may be null. The other
    // element members are arrays, null when the document has no such element.
    builder.Field("hero", &R::hero).Field("towers", &R::towers).Field("mapGates", &R::mapGates).Field("saveNodes", &R::saveNodes);
    builder.Field("water", &R::water).Field("destination", &R::destination).Field("footboards", &R::footboards);
    builder.Field("storyPieces", &R::storyPieces).Field("storyTellers", &R::storyTellers).Field("items", &R::items);
    // Filled by the reader for information; it has no row in kLevelKinds and is therefore not
    // written back.
    builder.Field("firstUnknownKind", &R::firstUnknownKind);
    builder.Method(".ctor", &R::Construct, kGameConstructor);
}

void AddLevelDataClasses(mr::AssemblyBuilder& assembly)
{
    // The base class is added ahead of the classes derived from it, and LevelData, whose fields
    // refer to the others, comes last. A new record class needs a line here besides its row in
    // kLevelKinds.
    assembly.Add<ItemData>();
    assembly.Add<HeroData>();
    assembly.Add<TowerData>();
    assembly.Add<PositionData>();
    assembly.Add<RequirementData>();
    assembly.Add<MapGateData>();
    assembly.Add<SaveNodeData>();
    assembly.Add<WaterData>();
    assembly.Add<DestinationData>();
    assembly.Add<FootboardData>();
    assembly.Add<StoryPieceData>();
    assembly.Add<StoryTellerData>();
    assembly.Add<LevelData>();
}
