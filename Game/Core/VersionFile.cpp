/*
 * Finds the build's value in a small XML document, held in memory or read from a file.
 * ReadVersionFile maps the file reader's outcome to a result and hands the bytes to
 * ReadVersionText, which checks size, form and document type before it looks for the attribute.
 * Both return at the first failure with value left empty.
 */
#include "Game/Core/VersionFile.h"

#include <pugixml.hpp>

#include "Game/Core/SaveFileIo.h"

const char* const kVersionFileName = "version.xml";
const char* const kVersionNodePath = "/Version";
const char* const kVersionElementName = "Build";
const char* const kVersionAttributeName = "duration";

VersionFileResult ReadVersionText(const char* data, size_t size, std::string& value, std::string& error)
{
    value.clear();
    if (size > kVersionFileMaxBytes)
    {
        error = "the version file is larger than " + std::to_string(kVersionFileMaxBytes) + " bytes";
        return kVersionFileTooLarge;
    }
    pugi::xml_document document;
    // pugixml expands no entities but the predefined and numeric ones and
    // skips a declaration; kept as a node here, a declaration is refused.
    const unsigned int options = pugi::parse_default | pugi::parse_doctype;
    // A null pointer is parsed as an empty buffer, which pugixml reports as an error, so it ends
    // as malformed.
    const pugi::xml_parse_result parsed = document.load_buffer(data != nullptr ? data : "", data != nullptr ? size : 0, options);
    if (!parsed)
    {
        error = std::string("the version file is not a well-formed document: ") + parsed.description() + " at offset " +
                std::to_string(parsed.offset);
        return kVersionFileMalformed;
    }
    for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_doctype)
        {
            error = "the version file declares a document type";
            return kVersionFileMalformed;
        }
    const pugi::xml_node node = document.select_node(kVersionNodePath).node();
    if (!node)
        return kVersionFileNoValue;
    // Only the first such element counts; if it lacks the attribute, a later one is not tried.
    const pugi::xml_node element = node.child(kVersionElementName);
    if (!element)
        return kVersionFileNoValue;
    const pugi::xml_attribute attribute = element.attribute(kVersionAttributeName);
    if (!attribute)
        return kVersionFileNoValue;
    value = attribute.value();
    return kVersionFileFound;
}

VersionFileResult ReadVersionFile(const std::string& path, std::string& value, std::string& error)
{
    value.clear();
    std::string text;
    switch (ReadSaveFile(path, text, error))
    {
    case kSaveFileRead:
        break;
    case kSaveFileMissing:
        error = "no version file at " + path;
        return kVersionFileMissing;
    // A file past the reader's bound is also past this smaller one, so the message names 65536
    // bytes.
    case kSaveFileTooLarge:
        error = "the version file " + path + " is larger than " + std::to_string(kVersionFileMaxBytes) + " bytes";
        return kVersionFileTooLarge;
    // The reader's own error text is passed on unchanged.
    default:
        return kVersionFileUnreadable;
    }
    const VersionFileResult result = ReadVersionText(text.data(), text.size(), value, error);
    // ReadVersionText knows no path, so it is added here; the other results leave error alone.
    if (result == kVersionFileTooLarge || result == kVersionFileMalformed)
        error += " (" + path + ")";
    return result;
}
