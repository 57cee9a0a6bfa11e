// The game's XML documents over pugixml: reading text that comes from the
// game's resources (untrusted: a size limit, no document type declaration,
// only the predefined entities and character references), the value forms
// of typed members (read with std::from_chars, never through the process
// locale), and writing a document in the one layout the game and its data
// tools share:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <Root>
//     <Entry attribute="value">
//       <member>text</member>
//     </Entry>
//   </Root>
//
// (two-space indentation, "/>" closes an empty element after a space, a
// line break after the root). Native code only; used by the level document,
// the data tables and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ManagedClass;
struct ManagedObject;

namespace pugi
{
class xml_document;
class xml_node;
}

// The largest level document and the largest data table, in UTF-8 bytes.
inline constexpr size_t kGameLevelDocumentLimit = size_t(1) << 20;
inline constexpr size_t kGameTableDocumentLimit = size_t(4) << 20;

// Parses the text into the document. False, with a message, for text over
// the limit, text that is not well-formed XML and a document type
// declaration.
bool GameXmlLoad(const char* text, size_t length, size_t limit, pugi::xml_document& document, std::string& error);
// The document's text in the shared layout (an XML declaration is added).
std::string GameXmlText(const pugi::xml_document& document);
// An element's own text (its character data, concatenated).
std::string GameXmlElementText(const pugi::xml_node& element);

// Typed values. Integers: white space around an optional sign and decimal
// digits that fit 32 bits. Floats: white space around an optional sign,
// digits with a point and an exponent, or "INF", "-INF", "NaN". Booleans:
// "true", "false", "1", "0" (white space around them allowed).
bool GameReadInt(std::string_view text, int32_t& value);
bool GameReadFloat(std::string_view text, float& value);
bool GameReadBool(std::string_view text, bool& value);
// The shortest text that reads back as the same float ("INF", "-INF", "NaN"
// for the special values).
std::string GameFloatText(float value);
inline const char* GameBoolText(bool value) { return value ? "true" : "false"; }

// The documents GameUtil::LoadXmlResource and GameUtil::SaveXmlFile read
// and write, by record class: the read raises the reader's error, the write
// gives the document's UTF-8 text. The level document is built in; a class
// registered again takes the new functions.
struct GameXmlDocumentType
{
    ManagedClass* const* klass;
    ManagedObject* (*read)(const char* text, size_t length);
    std::string (*write)(ManagedObject* record);
};
void RegisterGameXmlDocument(const GameXmlDocumentType& type);
const GameXmlDocumentType* FindGameXmlDocument(const ManagedClass* klass);
