// LevelDocumentWriter: the text of a level file (an XML document, root
// "Level") from plain descriptions of its elements, for the game's test
// fixtures, the sample data and the fuzz target's seeds. The game reads it
// back into its LevelData records.
//
// Each element names its kind ("Hero", "Tower", "MapGate", "SaveNode",
// "Water", "Destination", "Footboard", "StoryPiect", "StoryTeller", "Item")
// and gives member texts by member name. The writer knows which members are
// attributes and which child elements, and their order; elements are
// written in the document's kind order (keeping their order within a kind).
// A member that is not given takes the record's default: integers and
// booleans are always written ("towerUID" -1, "triggerEvent" -1,
// "controlFlag" 1, a story teller's "optionA" true, everything else 0 or
// false), a map gate always gets its spawn point (0, 0 unless given), and
// text members are written only when given. Given texts are written as they
// stand (a fixture may give a value the game refuses).
//
// The layout: UTF-8, an XML declaration, two-space indentation, "/>" after
// a space for empty elements, a line break after the root.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LevelRequirementDesc
{
    int32_t levelId = 0;
    std::vector<int32_t> ids;
};

struct LevelElementDesc
{
    LevelElementDesc() = default;
    LevelElementDesc(std::string kind, std::vector<std::pair<std::string, std::string>> memberTexts = {})
        : element(std::move(kind)), values(std::move(memberTexts))
    {
    }

    std::string element;
    // Member name and its text ("prefab", "x", "towerUID", "optionFlag", ...).
    std::vector<std::pair<std::string, std::string>> values;
    // Map gates: the spawn point and the requirement list (written when
    // hasRequirements, even empty).
    float spawnX = 0.0f;
    float spawnY = 0.0f;
    bool hasRequirements = false;
    std::vector<LevelRequirementDesc> requirements;
};

struct LevelDocumentDesc
{
    std::vector<LevelElementDesc> elements;
    // The XML Schema namespace declarations on the root, as some editors write them.
    bool schemaNamespaces = false;
};

// False, with a message, for an element kind or a member name the document
// does not have.
bool WriteLevelDocumentText(const LevelDocumentDesc& document, std::string& text, std::string& error);
