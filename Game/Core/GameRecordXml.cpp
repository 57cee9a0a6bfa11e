#include "Game/Core/GameRecordXml.h"

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
// Deeper documents are refused rather than walked recursively.
const int kXmlMaxDepth = 64;

std::mutex& XmlRecordMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<const ManagedClass* const*, const GameXmlRecord*>& XmlRecords()
{
    static std::map<const ManagedClass* const*, const GameXmlRecord*> records;
    return records;
}

// --- Reading ---

class XmlReader
{
public:
    XmlReader(const char* text, size_t length) : m_Text(text), m_End(text + length), m_At(text) {}

    bool Document(GameXmlElement& root, std::string& error)
    {
        SkipMisc();
        if (StartsWith("<?xml"))
        {
            const char* end = Find("?>");
            if (end == nullptr)
                return Fail(error, "unterminated declaration");
            m_At = end + 2;
        }
        SkipMisc();
        if (!Element(root, 0, error))
            return false;
        SkipMisc();
        if (m_At != m_End)
            return Fail(error, "text after the root element");
        return true;
    }

private:
    bool Fail(std::string& error, const char* what)
    {
        error = what;
        error += " at byte " + std::to_string(m_At - m_Text);
        return false;
    }

    bool StartsWith(const char* prefix) const
    {
        const size_t length = std::strlen(prefix);
        return static_cast<size_t>(m_End - m_At) >= length && std::memcmp(m_At, prefix, length) == 0;
    }

    const char* Find(const char* needle) const
    {
        const size_t length = std::strlen(needle);
        for (const char* p = m_At; static_cast<size_t>(m_End - p) >= length; ++p)
        {
            if (std::memcmp(p, needle, length) == 0)
                return p;
        }
        return nullptr;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsNameChar(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
               c == ':' || static_cast<unsigned char>(c) >= 0x80;
    }

    void SkipSpace()
    {
        while (m_At != m_End && IsSpace(*m_At))
            ++m_At;
    }

    // White space and comments.
    void SkipMisc()
    {
        for (;;)
        {
            SkipSpace();
            if (!StartsWith("<!--"))
                return;
            const char* end = Find("-->");
            m_At = end != nullptr ? end + 3 : m_End;
        }
    }

    bool Name(std::string& name)
    {
        const char* start = m_At;
        while (m_At != m_End && IsNameChar(*m_At))
            ++m_At;
        name.assign(start, m_At);
        return !name.empty();
    }

    bool Entity(std::string& out, std::string& error)
    {
        const char* end = static_cast<const char*>(std::memchr(m_At, ';', static_cast<size_t>(m_End - m_At)));
        if (end == nullptr || end - m_At > 12)
            return Fail(error, "bad entity");
        const std::string entity(m_At + 1, end);
        m_At = end + 1;
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#')
        {
            uint32_t code = 0;
            const bool hex = entity[1] == 'x';
            const char* first = entity.data() + (hex ? 2 : 1);
            const char* last = entity.data() + entity.size();
            const std::from_chars_result result = std::from_chars(first, last, code, hex ? 16 : 10);
            if (first == last || result.ec != std::errc() || result.ptr != last || code == 0 || code > 0x10ffff ||
                (code >= 0xd800 && code <= 0xdfff))
                return Fail(error, "bad character reference");
            AppendUtf8(out, code);
        }
        else
            return Fail(error, "unknown entity");
        return true;
    }

    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
        else
        {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    bool Attributes(std::string& error)
    {
        for (;;)
        {
            SkipSpace();
            if (m_At == m_End)
                return Fail(error, "unterminated start tag");
            if (*m_At == '>' || *m_At == '/')
                return true;
            std::string name, ignored;
            if (!Name(name))
                return Fail(error, "bad attribute");
            SkipSpace();
            if (m_At == m_End || *m_At != '=')
                return Fail(error, "attribute without a value");
            ++m_At;
            SkipSpace();
            if (m_At == m_End || (*m_At != '"' && *m_At != '\''))
                return Fail(error, "unquoted attribute value");
            const char quote = *m_At++;
            while (m_At != m_End && *m_At != quote)
            {
                if (*m_At == '<')
                    return Fail(error, "'<' in an attribute value");
                if (*m_At == '&')
                {
                    if (!Entity(ignored, error))
                        return false;
                }
                else
                    ++m_At;
            }
            if (m_At == m_End)
                return Fail(error, "unterminated attribute value");
            ++m_At;
        }
    }

    bool Element(GameXmlElement& element, int depth, std::string& error)
    {
        if (depth > kXmlMaxDepth)
            return Fail(error, "elements nested too deeply");
        if (m_At == m_End || *m_At != '<')
            return Fail(error, "an element was expected");
        ++m_At;
        if (!Name(element.name))
            return Fail(error, "bad element name");
        if (!Attributes(error))
            return false;
        if (*m_At == '/')
        {
            ++m_At;
            if (m_At == m_End || *m_At != '>')
                return Fail(error, "bad empty-element tag");
            ++m_At;
            return true;
        }
        ++m_At;
        for (;;)
        {
            if (m_At == m_End)
                return Fail(error, "unterminated element");
            if (StartsWith("<!--"))
            {
                const char* end = Find("-->");
                if (end == nullptr)
                    return Fail(error, "unterminated comment");
                m_At = end + 3;
            }
            else if (StartsWith("<![CDATA["))
            {
                const char* end = Find("]]>");
                if (end == nullptr)
                    return Fail(error, "unterminated character data");
                element.text.append(m_At + 9, end);
                m_At = end + 3;
            }
            else if (StartsWith("</"))
            {
                m_At += 2;
                std::string name;
                if (!Name(name) || name != element.name)
                    return Fail(error, "mismatched end tag");
                SkipSpace();
                if (m_At == m_End || *m_At != '>')
                    return Fail(error, "bad end tag");
                ++m_At;
                return true;
            }
            else if (*m_At == '<')
            {
                element.children.emplace_back();
                if (!Element(element.children.back(), depth + 1, error))
                    return false;
            }
            else if (*m_At == '&')
            {
                if (!Entity(element.text, error))
                    return false;
            }
            else
                element.text += *m_At++;
        }
    }

    const char* m_Text;
    const char* m_End;
    const char* m_At;
};

// --- Writing ---

void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text)
    {
        switch (c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '\r': out += "&#xD;"; break;
        default: out += c; break;
        }
    }
}

template<class T>
T& FieldAt(ManagedObject* record, uint32_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(record) + offset);
}

std::string FloatText(float value)
{
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr);
    if (text == "inf")
        return "INF";
    if (text == "-inf")
        return "-INF";
    if (text == "nan" || text == "-nan")
        return "NaN";
    return text;
}

[[noreturn]] void RaiseXmlError(const std::string& what)
{
    mr::RaiseNamedFormat("System", "InvalidOperationException", "There is an error in XML document: %s.", what.c_str());
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int32_t ReadXmlInt(const std::string& text, const char* field)
{
    const std::string value = Trimmed(text);
    int32_t number = 0;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    const std::from_chars_result result = std::from_chars(first, last, number);
    if (first == last || result.ec != std::errc() || result.ptr != last)
        RaiseXmlError(std::string("the value of ") + field + " is not a 32-bit integer");
    return number;
}

float ReadXmlFloat(const std::string& text, const char* field)
{
    const std::string value = Trimmed(text);
    if (value == "INF")
        return __builtin_inff();
    if (value == "-INF")
        return -__builtin_inff();
    if (value == "NaN")
        return __builtin_nanf("");
    float number = 0.0f;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    const std::from_chars_result result = std::from_chars(first, last, number);
    if (first == last || result.ec != std::errc() || result.ptr != last)
        RaiseXmlError(std::string("the value of ") + field + " is not a number");
    return number;
}

Bool ReadXmlBool(const std::string& text, const char* field)
{
    const std::string value = Trimmed(text);
    if (value == "true" || value == "1")
        return Bool::From(true);
    if (value == "false" || value == "0")
        return Bool::From(false);
    RaiseXmlError(std::string("the value of ") + field + " is not a boolean");
}
}  // namespace

void RegisterGameXmlRecord(const GameXmlRecord* record)
{
    std::lock_guard<std::mutex> guard(XmlRecordMutex());
    XmlRecords()[record->klass] = record;
}

const GameXmlRecord* FindGameXmlRecord(const ManagedClass* klass)
{
    std::lock_guard<std::mutex> guard(XmlRecordMutex());
    for (const auto& [slot, record] : XmlRecords())
    {
        if (*slot == klass)
            return record;
    }
    return nullptr;
}

bool GameXmlParse(const char* text, size_t length, GameXmlElement& root, std::string& error)
{
    root = GameXmlElement();
    XmlReader reader(text, length);
    return reader.Document(root, error);
}

ManagedString* GameRecordToXml(ManagedObject* record, const GameXmlRecord& table)
{
    if (record == nullptr)
        RaiseXmlError("the record is null");
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<";
    xml += table.element;
    xml += ">\n";
    for (size_t i = 0; i < table.fieldCount; ++i)
    {
        const GameXmlField& field = table.fields[i];
        std::string value;
        switch (field.kind)
        {
        case kGameXmlInt:
            value = std::to_string(FieldAt<int32_t>(record, field.offset));
            break;
        case kGameXmlFloat:
            value = FloatText(FieldAt<float>(record, field.offset));
            break;
        case kGameXmlBool:
            value = FieldAt<Bool>(record, field.offset).IsTrue() ? "true" : "false";
            break;
        case kGameXmlString:
        {
            ManagedString* text = FieldAt<ManagedString*>(record, field.offset);
            if (text == nullptr)
                continue;
            AppendEscaped(value, mr::StringToUtf8(text));
            break;
        }
        case kGameXmlIntList:
        {
            auto* list = FieldAt<System::Collections::Generic::List<int32_t>*>(record, field.offset);
            if (list == nullptr)
                continue;
            xml += std::string("  <") + field.name + ">\n";
            for (int32_t j = 0; j < list->get_Count(); ++j)
                xml += "    <int>" + std::to_string(list->get_Item(j)) + "</int>\n";
            xml += std::string("  </") + field.name + ">\n";
            continue;
        }
        }
        xml += std::string("  <") + field.name + ">" + value + "</" + field.name + ">\n";
    }
    xml += "</";
    xml += table.element;
    xml += ">";
    return mr::StringFromUtf8(xml.c_str(), xml.size());
}

ManagedObject* GameRecordFromXml(ManagedString* text, const GameXmlRecord& table)
{
    if (text == nullptr)
        RaiseXmlError("the text is null");
    const std::string xml = mr::StringToUtf8(text);
    GameXmlElement root;
    std::string error;
    if (!GameXmlParse(xml.data(), xml.size(), root, error))
        RaiseXmlError(error);
    if (root.name != table.element)
        RaiseXmlError("<" + root.name + "> was not expected");
    ManagedObject* record = mr::ObjectNew(*table.klass);
    for (const GameXmlElement& child : root.children)
    {
        for (size_t i = 0; i < table.fieldCount; ++i)
        {
            const GameXmlField& field = table.fields[i];
            if (child.name != field.name)
                continue;
            switch (field.kind)
            {
            case kGameXmlInt:
                FieldAt<int32_t>(record, field.offset) = ReadXmlInt(child.text, field.name);
                break;
            case kGameXmlFloat:
                FieldAt<float>(record, field.offset) = ReadXmlFloat(child.text, field.name);
                break;
            case kGameXmlBool:
                FieldAt<Bool>(record, field.offset) = ReadXmlBool(child.text, field.name);
                break;
            case kGameXmlString:
                FieldAt<ManagedString*>(record, field.offset) = mr::StringFromUtf8(child.text.c_str(), child.text.size());
                break;
            case kGameXmlIntList:
            {
                auto* list = mr::New<System::Collections::Generic::List<int32_t>>();
                for (const GameXmlElement& item : child.children)
                {
                    if (item.name == "int")
                        list->Add(ReadXmlInt(item.text, field.name));
                }
                FieldAt<System::Collections::Generic::List<int32_t>*>(record, field.offset) = list;
                break;
            }
            }
            break;
        }
    }
    return record;
}
