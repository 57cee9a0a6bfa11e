// XML forms of the game's records, by explicit field tables: each record
// class describes its element name and, per field, the child element's name,
// its kind and its offset. Written as
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <Record>
//     <count>3</count>
//     <name>text</name>
//     <ids>
//       <int>1</int>
//     </ids>
//   </Record>
//
// (null strings and lists are left out; floats in their shortest round-trip
// text, booleans "true" and "false"). Reading takes the root element of the
// record's name; unknown elements and attributes are skipped, fields without
// an element keep their defaults; a value that does not read as its kind, or
// text that is not well-formed XML, is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedTypes.h"

enum GameXmlFieldKind : uint8_t
{
    kGameXmlInt = 0,  // int32_t
    kGameXmlFloat,    // float
    kGameXmlBool,     // Bool
    kGameXmlString,   // ManagedString*
    kGameXmlIntList,  // System.Collections.Generic.List<int32_t>*
};

struct GameXmlField
{
    const char* name;
    GameXmlFieldKind kind;
    uint32_t offset;
};

struct GameXmlRecord
{
    const char* element;
    ManagedClass* const* klass;
    const GameXmlField* fields;
    size_t fieldCount;
};

// Tables are not copied; a class registered again takes the new table.
void RegisterGameXmlRecord(const GameXmlRecord* record);
const GameXmlRecord* FindGameXmlRecord(const ManagedClass* klass);

// Raise InvalidOperationException for a null record or text, and for text
// that is not the record's XML.
ManagedString* GameRecordToXml(ManagedObject* record, const GameXmlRecord& table);
ManagedObject* GameRecordFromXml(ManagedString* text, const GameXmlRecord& table);

// The element tree the reader builds (natively, for the fuzz target too).
struct GameXmlElement
{
    std::string name;
    std::string text;
    std::vector<GameXmlElement> children;
};
// False, with a message, for text that is not one well-formed element
// (after an optional declaration, comments and white space).
bool GameXmlParse(const char* text, size_t length, GameXmlElement& root, std::string& error);
