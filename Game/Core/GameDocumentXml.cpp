/*
 * Reads and writes the game's XML documents with pugixml and converts the text of typed members to
 * and from numbers and booleans. Loading fills a document owned by the caller and reports failure
 * through the return value and an error text; saving works on a copy, so the caller's document
 * stays as it was. The typed readers share one pattern: trim the white space, settle the sign,
 * then accept the text only if the whole of it was consumed. No state is kept between calls.
 */
#include "Game/Core/GameDocumentXml.h"

#include <charconv>
#include <pugixml.hpp>

namespace
{
bool DocXmlIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view DocXmlTrimmed(std::string_view text)
{
    while (!text.empty() && DocXmlIsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && DocXmlIsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// An optional sign, the sign's text dropped when it is '+' (from_chars reads
// only '-'); false for a second sign.
bool DocXmlSigned(std::string_view& text)
{
    // "+5" becomes "5" and "-5" stays as it is, while "+-5" and a lone "+" are refused. "--5"
    // passes here and fails later in from_chars.
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return false;
    }
    return !text.empty();
}

struct DocXmlStringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};
}  // namespace

bool GameXmlLoad(const char* text, size_t length, size_t limit, pugi::xml_document& document, std::string& error)
{
    document.reset();
    // The size is checked before parsing, so an oversized text costs no parse. The document was
    // already reset and is empty on this path.
    if (length > limit)
    {
        // Shifting by 20 turns bytes into whole MiB: a limit of 4 << 20 is reported as 4.
        error = "the document is larger than " + std::to_string(limit >> 20) + " MiB";
        return false;
    }
    // The type declaration is kept as a node only to refuse it: pugixml
    // expands no entity of its own, but a document that declares some is
    // not one of the game's. White space that is an element's whole text is
    // its text; white space between elements is layout.
    const pugi::xml_parse_result result = document.load_buffer(
        text, length, pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!result)
    {
        error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
        document.reset();
        return false;
    }
    // XML allows a type declaration only beside the root element, so looking through the top-level
    // nodes is enough.
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
    {
        if (node.type() == pugi::node_doctype)
        {
            error = "a document type declaration is not accepted";
            document.reset();
            return false;
        }
    }
    if (!document.document_element())
    {
        error = "the document has no root element";
        return false;
    }
    return true;
}

std::string GameXmlText(const pugi::xml_document& document)
{
    // The copy gets its own declaration first, because it must precede all other nodes and must
    // name the encoding.
    pugi::xml_document copy;
    pugi::xml_node declaration = copy.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
    {
        // A declaration already in the source is left out, or the output would carry two.
        if (node.type() != pugi::node_declaration)
            copy.append_copy(node);
    }
    DocXmlStringWriter writer;
    copy.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    return writer.text;
}

// Only direct children count: for an element holding a, a child element with b, then c, the result
// is "ac". Comments between pieces of text are passed over.
std::string GameXmlElementText(const pugi::xml_node& element)
{
    std::string text;
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling())
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
    }
    return text;
}

// Use the value only when the result is true: "12x" stores 12 and still returns false, because the
// parse stopped before the end.
bool GameReadInt(std::string_view text, int32_t& value)
{
    text = DocXmlTrimmed(text);
    if (!DocXmlSigned(text))
        return false;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool GameReadFloat(std::string_view text, float& value)
{
    text = DocXmlTrimmed(text);
    if (text == "INF")
        return value = __builtin_inff(), true;
    if (text == "-INF")
        return value = -__builtin_inff(), true;
    if (text == "NaN")
        return value = __builtin_nanf(""), true;
    if (!DocXmlSigned(text))
        return false;
    // from_chars also reads "inf" and "nan": only digits and a point start a number here.
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!((first >= '0' && first <= '9') || first == '.'))
        return false;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A value too large for a float is not one; one too small reads as 0.
    if (result.ec == std::errc::result_out_of_range && result.ptr == text.data() + text.size())
    {
        // The second read as a double tells the two range errors apart: "1e39" is beyond the
        // largest float and is refused, while "1e-50" is narrowed to 0.
        double wide = 0.0;
        const std::from_chars_result again = std::from_chars(text.data(), text.data() + text.size(), wide, std::chars_format::general);
        if (again.ec != std::errc())
            return false;
        if (wide > 3.4028235e38 || wide < -3.4028235e38)
            return false;
        value = static_cast<float>(wide);
        return true;
    }
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The comparison is case-sensitive, so "True" is refused and the value stays untouched.
bool GameReadBool(std::string_view text, bool& value)
{
    text = DocXmlTrimmed(text);
    if (text == "true" || text == "1")
        return value = true, true;
    if (text == "false" || text == "0")
        return value = false, true;
    return false;
}

std::string GameFloatText(float value)
{
    // NaN is the one value that differs from itself.
    if (value != value)
        return "NaN";
    if (value == __builtin_inff())
        return "INF";
    if (value == -__builtin_inff())
        return "-INF";
    char buffer[32];
    // Without a precision, to_chars writes the shortest form that reads back exactly, such as
    // "0.1" for 0.1f. That form fits the buffer easily, and the string is built from the end
    // pointer because no terminating zero is written.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}
