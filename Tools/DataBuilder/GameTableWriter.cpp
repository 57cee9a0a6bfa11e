/*
 * Turns rows of table data into text held in memory: XML for most tables and JSON for the language
 * texts. The plain XML tables share one path: each row struct is flattened into a GameTableRow of
 * name and text pairs, and WriteGameXmlTable builds a pugixml document from those rows. The
 * sound-effect table builds its own document because its values are attributes, and the JSON table
 * streams straight into a buffer. Nothing is shared between calls, and the order of the calls
 * inside each writer is the order of members in the output.
 */
#include "Tools/DataBuilder/GameTableWriter.h"

#include <charconv>
#include <pugixml.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
struct TableTextWriter : pugi::xml_writer
{
    // pugixml may pass a document on in several chunks, so each write is appended to what has
    // already arrived.
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string TableXmlText(pugi::xml_document& xml)
{
    TableTextWriter writer;
    xml.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    return writer.text;
}

// Returns the root element, ready for its rows. The declaration is appended first because XML
// allows nothing before it.
pugi::xml_node TableDocument(pugi::xml_document& xml, const std::string& rootName)
{
    pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    return xml.append_child(rootName.c_str());
}

void TableAdd(GameTableRow& row, const char* member, int32_t value)
{
    row.emplace_back(member, std::to_string(value));
}

// An unset value adds no pair, so the row gets no element for it. A value that is set but empty
// still adds its pair and gets an element.
void TableAdd(GameTableRow& row, const char* member, const std::optional<std::string>& value)
{
    if (value)
        row.emplace_back(member, *value);
}

// Without a format argument, to_chars gives the shortest text that reads back as the same float,
// whatever the locale: 0.1f gives "0.1" and 1.0f gives "1". It writes no terminating zero, so the
// string is cut at result.ptr.
std::string TableFloat(float value)
{
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}
}  // namespace

// With entryElement "LocEntry" the root is "LocEntryList". An empty row list still gives a
// document with its declaration and an empty root.
std::string WriteGameXmlTable(const std::string& entryElement, const std::vector<GameTableRow>& rows)
{
    pugi::xml_document xml;
    pugi::xml_node root = TableDocument(xml, entryElement + "List");
    for (const GameTableRow& row : rows)
    {
        pugi::xml_node entry = root.append_child(entryElement.c_str());
        // Pairs are written as they come: a repeated name gives a repeated element. pugixml
        // escapes markup characters such as & and < when it saves, so texts are passed in raw.
        for (const auto& [member, text] : row)
            entry.append_child(member.c_str()).text().set(text.c_str());
    }
    return TableXmlText(xml);
}

std::string WriteLevelInfoTable(const std::vector<LevelInfoRow>& rows)
{
    std::vector<GameTableRow> table;
    for (const LevelInfoRow& r : rows)
    {
        // The reference holds only until the next emplace_back, which may move the rows, so each
        // row is filled completely before another is added.
        GameTableRow& row = table.emplace_back();
        TableAdd(row, "levelId", r.levelId);
        TableAdd(row, "infoA", r.infoA);
        TableAdd(row, "infoB", r.infoB);
        TableAdd(row, "infoC", r.infoC);
        TableAdd(row, "quietLoop", r.quietLoop);
        TableAdd(row, "infoD", r.infoD);
        TableAdd(row, "infoE", r.infoE);
        TableAdd(row, "groupId", r.groupId);
        // The outer test asks whether the value is set and the inner one reads it, so a value set
        // to false is still written, as "false".
        if (r.secondAction)
            row.emplace_back("secondAction", *r.secondAction ? "true" : "false");
    }
    return WriteGameXmlTable("LevelInfoEntry", table);
}

std::string WriteGroupInfoTable(const std::vector<GroupInfoRow>& rows)
{
    std::vector<GameTableRow> table;
    for (const GroupInfoRow& r : rows)
    {
        GameTableRow& row = table.emplace_back();
        TableAdd(row, "groupId", r.groupId);
        TableAdd(row, "totalCount", r.totalCount);
        TableAdd(row, "ambientClip", r.ambientClip);
        TableAdd(row, "firstLevelId", r.firstLevelId);
        TableAdd(row, "startGateId", r.startGateId);
    }
    return WriteGameXmlTable("GroupInfoEntry", table);
}

std::string WriteStoryTable(const std::vector<StoryRow>& rows)
{
    std::vector<GameTableRow> table;
    for (const StoryRow& r : rows)
    {
        GameTableRow& row = table.emplace_back();
        TableAdd(row, "storyId", r.storyId);
        TableAdd(row, "linePrefix", r.linePrefix);
        TableAdd(row, "note", r.note);
        TableAdd(row, "linePrefixMode1", r.linePrefixMode1);
        TableAdd(row, "linePrefixMode2", r.linePrefixMode2);
    }
    return WriteGameXmlTable("StoryEntry", table);
}

std::string WriteLocTable(const std::vector<LocRow>& rows)
{
    std::vector<GameTableRow> table;
    for (const LocRow& r : rows)
    {
        GameTableRow& row = table.emplace_back();
        // The key is a plain string, not an optional, so it is written even when empty; a missing
        // translation just leaves out its element.
        row.emplace_back("key", r.key);
        TableAdd(row, "textZhHans", r.textZhHans);
        TableAdd(row, "textEn", r.textEn);
        TableAdd(row, "textZhHant", r.textZhHant);
        TableAdd(row, "textJa", r.textJa);
    }
    return WriteGameXmlTable("LocEntry", table);
}

std::string WriteGroupedTable(const std::vector<GroupedRow>& rows)
{
    std::vector<GameTableRow> table;
    for (const GroupedRow& r : rows)
    {
        GameTableRow& row = table.emplace_back();
        TableAdd(row, "entryId", r.entryId);
        TableAdd(row, "setId", r.setId);
        TableAdd(row, "name", r.name);
        TableAdd(row, "title", r.title);
        TableAdd(row, "text", r.text);
        TableAdd(row, "detail", r.detail);
        TableAdd(row, "icon", r.icon);
        TableAdd(row, "image", r.image);
        TableAdd(row, "sound", r.sound);
        TableAdd(row, "link", r.link);
        TableAdd(row, "extra", r.extra);
    }
    return WriteGameXmlTable("GroupedTableEntry", table);
}

std::string WriteSfxTable(const std::vector<SfxRow>& rows)
{
    pugi::xml_document xml;
    pugi::xml_node root = TableDocument(xml, "HalvSfxData");
    for (const SfxRow& r : rows)
    {
        pugi::xml_node entry = root.append_child("HalvSfx");
        entry.append_attribute("name") = r.name.c_str();
        // The temporary string lives until the end of the statement, and pugixml copies the text
        // during the assignment, so no pointer to it is kept.
        entry.append_attribute("baseVolume") = TableFloat(r.baseVolume).c_str();
        entry.append_attribute("isPreload") = r.isPreload ? "true" : "false";
        entry.append_attribute("loadLevelID") = std::to_string(r.loadLevelID).c_str();
        entry.append_attribute("unloadLevelID") = std::to_string(r.unloadLevelID).c_str();
        entry.append_attribute("isShowDetail") = r.isShowDetail ? "true" : "false";
    }
    return TableXmlText(xml);
}

std::string WriteJsonTextTable(const JsonTextRows& languages)
{
    rapidjson::StringBuffer buffer;
    // The writer adds the commas, quotes and escapes itself, but each StartObject needs its
    // EndObject, and inside an object a key must come before each value.
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("texts");
    writer.StartObject();
    // The map is walked in string order, so the same content gives the same text each time. Keys
    // compare as text: "10" would come before "2".
    for (const auto& [language, texts] : languages)
    {
        // The length is passed explicitly, so a string is not cut at an embedded zero character.
        writer.Key(language.c_str(), static_cast<rapidjson::SizeType>(language.size()));
        writer.StartObject();
        for (const auto& [key, text] : texts)
        {
            writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
            writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
        }
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}
