/*
 * Reads the bundle's property list into key and value pairs and answers lookups from a cached
 * copy. A small cursor walks the text tag by tag; ShellParseBundleInfoValues drives it over the
 * top-level dictionary, and ShellParseBundleInfo narrows the result to strings. Lookups go through
 * FindBundleInfoValue, which reads the file under a mutex when the bundle path differs from the
 * one last read, then searches the kept list.
 */
#include "Kits/Shell/ShellBundleInfo.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Kits/Shell/ShellPaths.h"

// The extern declaration in the header gives this external linkage; a const at namespace scope is
// otherwise private to its file.
const char* const kShellBundleInfoFileName = "Info.plist";

namespace
{
// A reading position in a property list's text: just enough XML for the
// records the platform writes (no attributes read, no CDATA).
struct XmlCursor
{
    // Held by reference, so the text must outlive the cursor.
    const std::string& text;
    // Stays within 0 to text.size(). std::string::compare throws for a position past the end, so
    // each step that finds no terminator must stop at size() and not beyond.
    size_t at;

    // Loops because spaces, comments, declarations and the document type can follow one another in
    // any order. One that is not terminated moves the cursor to the end of the text, where the
    // next Tag answers false.
    void SkipSpaceAndComments()
    {
        for (;;)
        {
            while (at < text.size() && std::strchr(" \t\r\n", text[at]) != nullptr)
                ++at;
            if (text.compare(at, 4, "<!--") == 0)
            {
                const size_t end = text.find("-->", at + 4);
                at = end == std::string::npos ? text.size() : end + 3;
            }
            else if (text.compare(at, 2, "<?") == 0)
            {
                const size_t end = text.find("?>", at + 2);
                at = end == std::string::npos ? text.size() : end + 2;
            }
            else if (text.compare(at, 9, "<!DOCTYPE") == 0)
            {
                const size_t end = text.find('>', at);
                at = end == std::string::npos ? text.size() : end + 1;
            }
            else
                return;
        }
    }

    // Reads "<name ...>" or "<name/>" or "</name>"; false at anything else.
    bool Tag(std::string& outName, bool& outClosing, bool& outEmpty)
    {
        // On false the cursor may already have moved, past spaces or past a tag without a name, so
        // callers give up and do not retry.
        SkipSpaceAndComments();
        if (at >= text.size() || text[at] != '<')
            return false;
        const size_t end = text.find('>', at);
        if (end == std::string::npos)
            return false;
        std::string inside = text.substr(at + 1, end - at - 1);
        at = end + 1;
        // "</>" is a closing slash and nothing else: after the slash is
        // taken there is no name left, so no second slash to take.
        outClosing = !inside.empty() && inside[0] == '/';
        if (outClosing)
            inside.erase(0, 1);
        outEmpty = !inside.empty() && inside.back() == '/';
        if (outEmpty)
            inside.pop_back();
        // Cuts off attributes and the space before a slash: "plist version=..." gives "plist", and
        // "<false />" has become "false " here and gives "false". With no space found, npos makes
        // substr take the whole text.
        const size_t nameEnd = inside.find_first_of(" \t\r\n");
        outName = inside.substr(0, nameEnd);
        return !outName.empty();
    }

    // The text up to "</name>", entities decoded, and the closing tag.
    bool TextUntilClose(const std::string& name, std::string& outText)
    {
        // Looks for the exact closing tag, so markup in between is taken as plain text. When it is
        // missing, neither the cursor nor outText changes.
        const std::string close = "</" + name + ">";
        const size_t end = text.find(close, at);
        if (end == std::string::npos)
            return false;
        outText = Decode(text.substr(at, end - at));
        at = end + close.size();
        return true;
    }

    // Skips the element whose opening tag was just read, nested ones too.
    bool SkipElement()
    {
        // Counts levels without comparing names. For "<dict><key>x</key><true/></dict>" the depth
        // starts at 1 for the dict, goes to 2 and back to 1 around the key, stays at 1 for
        // <true/>, and reaches 0 at </dict>.
        int depth = 1;
        while (depth > 0)
        {
            const size_t open = text.find('<', at);
            if (open == std::string::npos)
                return false;
            at = open;
            std::string tag;
            bool closing = false;
            bool empty = false;
            // Comments are passed here and the search for '<' starts again. Tag would skip the
            // comment too, but it then demands a '<' at once and would fail on text following the
            // comment.
            if (text.compare(at, 4, "<!--") == 0)
            {
                SkipSpaceAndComments();
                continue;
            }
            if (!Tag(tag, closing, empty))
                return false;
            if (closing)
                --depth;
            else if (!empty)
                ++depth;
        }
        return true;
    }

    // Works in one pass, and decoded characters are not looked at again: "&amp;lt;" becomes
    // "&lt;", not "<". An '&' that starts none of the listed entities is copied as it is.
    static std::string Decode(const std::string& raw)
    {
        static const struct
        {
            const char* entity;
            char value;
        } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        std::string out;
        out.reserve(raw.size());
        for (size_t i = 0; i < raw.size();)
        {
            bool replaced = false;
            if (raw[i] == '&')
            {
                for (const auto& entry : kEntities)
                {
                    const size_t length = std::strlen(entry.entity);
                    if (raw.compare(i, length, entry.entity) == 0)
                    {
                        out.push_back(entry.value);
                        i += length;
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                out.push_back(raw[i++]);
        }
        return out;
    }
};

struct BundleInfoCache
{
    std::mutex mutex;
    // Tells "nothing read yet" from "read for an empty path"; the bundle text alone is empty in
    // both cases.
    bool read = false;
    std::string bundle;
    std::vector<std::pair<std::string, ShellBundleInfoValue>> values;
};

BundleInfoCache& Cache()
{
    // Built on first use; the language makes this initialization safe when several threads arrive
    // together.
    static BundleInfoCache cache;
    return cache;
}
}  // namespace

// Expects plist, then dict, then pairs of a key and a value until the dictionary's closing tag;
// what follows that tag is not read. Duplicate keys are kept as separate entries. On false,
// outValues may hold the entries read before the failure, so callers must discard them.
bool ShellParseBundleInfoValues(const std::string& text,
                                std::vector<std::pair<std::string, ShellBundleInfoValue>>& outValues)
{
    outValues.clear();
    XmlCursor cursor{text, 0};
    std::string name;
    bool closing = false;
    bool empty = false;
    if (!cursor.Tag(name, closing, empty) || name != "plist" || closing || empty)
        return false;
    if (!cursor.Tag(name, closing, empty) || name != "dict" || closing)
        return false;
    // <dict/> is a valid dictionary with no entries, while an empty <plist/> was refused above.
    if (empty)
        return true;
    for (;;)
    {
        if (!cursor.Tag(name, closing, empty))
            return false;
        if (closing)
            return name == "dict";
        std::string key;
        if (name != "key" || empty || !cursor.TextUntilClose("key", key))
            return false;
        // A closing tag here means the key has no value, which refuses the whole text.
        if (!cursor.Tag(name, closing, empty) || closing)
            return false;
        // Made anew for each key, so no array items carry over. Its kind starts as kString, which
        // is why the string branch does not set it.
        ShellBundleInfoValue value;
        if (empty)
        {
            if (name == "true" || name == "false")
            {
                value.kind = ShellBundleInfoValue::kBoolean;
                value.boolean = name == "true";
                outValues.emplace_back(key, value);
            }
            else if (name == "array")
            {
                value.kind = ShellBundleInfoValue::kStringArray;
                outValues.emplace_back(key, value);
            }
            continue;
        }
        if (name == "string")
        {
            if (!cursor.TextUntilClose("string", value.text))
                return false;
            outValues.emplace_back(key, value);
        }
        else if (name == "integer")
        {
            std::string digits;
            if (!cursor.TextUntilClose("integer", digits))
                return false;
            char* end = nullptr;
            value.kind = ShellBundleInfoValue::kInteger;
            value.integer = std::strtoll(digits.c_str(), &end, 10);
            // strtoll leaves end at the start when it finds no number; the key is then left out
            // and reading goes on. "17" gives 17, and a number too large for long long is clamped
            // to the nearest limit.
            if (end != digits.c_str())
                outValues.emplace_back(key, value);
        }
        else if (name == "array")
        {
            value.kind = ShellBundleInfoValue::kStringArray;
            // Gathers the string items in order. Empty elements are passed over, and other
            // elements, such as a nested dict, are skipped with their contents.
            for (;;)
            {
                if (!cursor.Tag(name, closing, empty))
                    return false;
                if (closing)
                {
                    if (name != "array")
                        return false;
                    break;
                }
                if (empty)
                    continue;
                if (name == "string")
                {
                    std::string item;
                    if (!cursor.TextUntilClose("string", item))
                        return false;
                    value.strings.push_back(item);
                }
                else if (!cursor.SkipElement())
                    return false;
            }
            outValues.emplace_back(key, value);
        }
        else if (!cursor.SkipElement())
            return false;
    }
}

bool ShellParseBundleInfo(const std::string& text, std::vector<std::pair<std::string, std::string>>& outValues)
{
    outValues.clear();
    // Parsed into a local list first, so entries read before a failure do not reach the caller.
    std::vector<std::pair<std::string, ShellBundleInfoValue>> values;
    if (!ShellParseBundleInfoValues(text, values))
        return false;
    for (const auto& entry : values)
        if (entry.second.kind == ShellBundleInfoValue::kString)
            outValues.emplace_back(entry.first, entry.second.text);
    return true;
}

namespace
{
// Finds the key's value in the record, reading the record first when the
// bundle changed; false when absent.
bool FindBundleInfoValue(const char* key, ShellBundleInfoValue& outValue)
{
    if (key == nullptr)
        return false;
    const char* bundlePath = ShellGetBundlePath();
    // A std::string cannot be built from a null pointer, so a missing path is held as empty text.
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    BundleInfoCache& cache = Cache();
    // Held through the file reading as well, so a second thread waits for the finished list; the
    // value is also copied out under it.
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.read || cache.bundle != bundle)
    {
        // Set before the file is opened, so that a missing or refused file is remembered as having
        // no values and is not opened again for each lookup.
        cache.read = true;
        cache.bundle = bundle;
        cache.values.clear();
        std::ifstream file(bundle + "/" + kShellBundleInfoFileName, std::ios::binary);
        if (file)
        {
            std::ostringstream text;
            text << file.rdbuf();
            if (!ShellParseBundleInfoValues(text.str(), cache.values))
                cache.values.clear();
        }
    }
    // Searched in file order, so the first of two equal keys wins.
    for (const auto& entry : cache.values)
    {
        if (entry.first == key)
        {
            outValue = entry.second;
            return true;
        }
    }
    return false;
}
}  // namespace

bool ShellGetBundleInfoValue(const char* key, ShellBundleInfoValue& outValue)
{
    return FindBundleInfoValue(key, outValue);
}

bool ShellGetBundleInfoString(const char* key, std::string& outValue)
{
    ShellBundleInfoValue value;
    // A key holding another kind, such as <true/>, counts as absent here. outValue is written only
    // on success.
    if (!FindBundleInfoValue(key, value) || value.kind != ShellBundleInfoValue::kString)
        return false;
    outValue = value.text;
    return true;
}
