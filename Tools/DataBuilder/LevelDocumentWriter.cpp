/*
 * Turns a level description into XML text in two stages. The first checks every element kind and
 * member name against one static table, so a bad description fails before the output text is
 * touched. The second walks the same table to build a pugixml tree: the row order gives the order
 * of the elements, and each row's member order gives the order of its attributes and children. The
 * finished tree is then saved through a small writer that appends to the caller's string.
 */
#include "Tools/DataBuilder/LevelDocumentWriter.h"

#include <charconv>
#include <cstring>
#include <pugixml.hpp>

namespace
{
// How a member gets its text. The first four kinds take it from the description's values; a point
// and a requirement list are built from fields of the description instead.
enum LevelDescKind
{
    kDescInt,
    kDescBool,
    kDescFloat,
    kDescText,
    kDescPoint,
    kDescRequirements,
};

// One member of an element: an attribute when the flag is set, otherwise a child element. A null
// fallback means the member is left out unless it is given.
struct LevelDescMember
{
    const char* name;
    LevelDescKind kind;
    bool attribute;
    const char* fallback;  // the record's default, for integers, booleans and floats
};

struct LevelDescElement
{
    const char* element;
    std::vector<LevelDescMember> members;
};

// The table drives both the checks and the writing, so a new member needs only a new entry here.
// Moving a row or an entry changes the layout of the written text.
const std::vector<LevelDescElement>& LevelDescElements()
{
    static const std::vector<LevelDescElement> elements = {
        {"Hero", {{"lightCount", kDescInt, true, "0"}}},
        {"Tower",
         {{"lightCount", kDescInt, true, "0"},
          {"towerUID", kDescInt, true, "-1"},
          {"optionFlag", kDescBool, false, "false"},
          {"optionValue", kDescInt, false, "0"},
          {"linkA", kDescText, false, nullptr},
          {"linkB", kDescText, false, nullptr},
          {"stateCode", kDescText, false, nullptr},
          {"markFlag", kDescText, false, nullptr},
          {"holderId", kDescInt, false, "0"}}},
        {"MapGate",
         {{"mapGateID", kDescInt, true, "0"},
          {"targetLevelID", kDescInt, true, "0"},
          {"targetLevelGateID", kDescInt, true, "0"},
          {"isTriggered", kDescBool, true, "false"},
          {"isShowXEnter", kDescBool, true, "false"},
          {"fadeInTime", kDescText, true, nullptr},
          {"fadeOutTime", kDescText, true, nullptr},
          {"spawnPoint", kDescPoint, false, nullptr},
          {"facesRight", kDescBool, false, "false"},
          {"optionA", kDescBool, false, "false"},
          {"optionB", kDescBool, false, "false"},
          {"requirements", kDescRequirements, false, nullptr}}},
        {"SaveNode", {{"saveNodeID", kDescInt, true, "0"}, {"optionA", kDescBool, false, "false"}, {"optionB", kDescBool, false, "false"}}},
        {"Water", {{"fallingOffset", kDescFloat, true, "0"}, {"fallLevelId", kDescInt, false, "0"}}},
        {"Destination", {{"value", kDescInt, false, "0"}}},
        {"Footboard", {{"value", kDescInt, false, "0"}}},
        {"StoryPiect", {{"key", kDescText, false, nullptr}}},
        {"StoryTeller",
         {{"value", kDescInt, false, "0"},
          {"triggerEvent", kDescInt, true, "-1"},
          {"controlFlag", kDescInt, true, "1"},
          {"storyPieceID", kDescInt, true, "0"},
          {"optionA", kDescBool, false, "true"},
          {"optionB", kDescBool, false, "false"}}},
        {"Item", {}},
    };
    return elements;
}

// Attributes that every element kind accepts, "Item" among them, whose own member list is empty.
// They have no defaults and are written only when given.
const char* const kLevelDescItemAttributes[] = {"prefab", "x", "y", "rot", "scale_x", "scale_y"};

struct LevelDescStringWriter : pugi::xml_writer
{
    std::string* text;
    void write(const void* data, size_t size) override { text->append(static_cast<const char*>(data), size); }
};

// std::to_chars gives the shortest text that reads back as the same float, whatever the locale:
// 0.5 gives "0.5" and 0 gives "0". It adds no terminating zero, so the string is cut at
// result.ptr.
std::string LevelDescFloat(float value)
{
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Returns null when the member is not given. The search runs to the end, so of two values with the
// same name the last one wins. The pointer refers into desc and lasts only as long as it does.
const std::string* LevelDescValue(const LevelElementDesc& desc, const char* name)
{
    const std::string* found = nullptr;
    for (const auto& [member, text] : desc.values)
    {
        if (member == name)
            found = &text;
    }
    return found;
}

bool LevelDescKnows(const LevelDescElement& element, const std::string& name)
{
    for (const char* attribute : kLevelDescItemAttributes)
    {
        if (name == attribute)
            return true;
    }
    for (const LevelDescMember& member : element.members)
    {
        // Points and requirement lists are refused as named values, because their content comes
        // from spawnX, spawnY and requirements; a text given under "spawnPoint" would otherwise be
        // dropped silently.
        if (name == member.name && member.kind != kDescPoint && member.kind != kDescRequirements)
            return true;
    }
    return false;
}

void LevelDescWriteElement(pugi::xml_node& root, const LevelDescElement& element, const LevelElementDesc& desc)
{
    pugi::xml_node node = root.append_child(element.element);
    for (const char* attribute : kLevelDescItemAttributes)
    {
        if (const std::string* value = LevelDescValue(desc, attribute))
            node.append_attribute(attribute).set_value(value->c_str());
    }
    // Pass 0 handles the attributes and pass 1 the child elements, each in table order.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const LevelDescMember& member : element.members)
        {
            if (member.attribute != (pass == 0))
                continue;
            if (member.kind == kDescPoint)
            {
                pugi::xml_node point = node.append_child(member.name);
                point.append_attribute("x").set_value(LevelDescFloat(desc.spawnX).c_str());
                point.append_attribute("y").set_value(LevelDescFloat(desc.spawnY).c_str());
                continue;
            }
            if (member.kind == kDescRequirements)
            {
                // The flag decides, not the size of the list: with the flag set and no
                // requirements an empty list element is still written.
                if (!desc.hasRequirements)
                    continue;
                pugi::xml_node list = node.append_child(member.name);
                for (const LevelRequirementDesc& requirement : desc.requirements)
                {
                    pugi::xml_node entry = list.append_child("RequirementData");
                    entry.append_attribute("levelID").set_value(std::to_string(requirement.levelId).c_str());
                    pugi::xml_node ids = entry.append_child("ids");
                    for (int32_t id : requirement.ids)
                        ids.append_child("int").text().set(std::to_string(id).c_str());
                }
                continue;
            }
            const std::string* given = LevelDescValue(desc, member.name);
            // A text member that is not given is skipped here, while a number or boolean goes on
            // to its fallback. A "Tower" without values thus gets lightCount="0" and towerUID="-1"
            // but no linkA.
            if (given == nullptr && member.fallback == nullptr)
                continue;
            const char* text = given != nullptr ? given->c_str() : member.fallback;
            if (member.attribute)
                node.append_attribute(member.name).set_value(text);
            else
                node.append_child(member.name).text().set(text);
        }
    }
}
}  // namespace

bool WriteLevelDocumentText(const LevelDocumentDesc& document, std::string& text, std::string& error)
{
    const std::vector<LevelDescElement>& elements = LevelDescElements();
    // All elements are checked before anything is built, so on failure only error has changed and
    // text keeps its old content.
    for (const LevelElementDesc& desc : document.elements)
    {
        const LevelDescElement* element = nullptr;
        for (const LevelDescElement& known : elements)
        {
            if (desc.element == known.element)
                element = &known;
        }
        if (element == nullptr)
        {
            error = "a level document has no element " + desc.element;
            return false;
        }
        for (const auto& [member, value] : desc.values)
        {
            if (!LevelDescKnows(*element, member))
            {
                error = "<" + desc.element + "> has no member " + member;
                return false;
            }
        }
    }

    pugi::xml_document xml;
    // The declaration is added by hand; pugixml then writes this one and does not put its default
    // declaration in front.
    pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = xml.append_child("Level");
    if (document.schemaNamespaces)
    {
        root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
        root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    }
    // The outer loop runs over the table and the inner one over the description, which groups the
    // kinds but keeps the given order within each: Item 1, Hero, Item 2 comes out as Hero, Item 1,
    // Item 2.
    for (const LevelDescElement& element : elements)
    {
        for (const LevelElementDesc& desc : document.elements)
        {
            if (desc.element == element.element)
                LevelDescWriteElement(root, element, desc);
        }
    }
    // The writer only appends, so earlier content has to be cleared first.
    text.clear();
    LevelDescStringWriter writer;
    writer.text = &text;
    xml.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    return true;
}
