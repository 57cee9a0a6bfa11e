/*
 * Backs the script download object: its three constructors end in one native init call, and its
 * getters fetch the native object's state, header text and body bytes, which are parsed and
 * decoded here. Managed strings and arrays are converted at the edges, so the header, charset, URL
 * encoding and redirect helpers work on plain UTF-8 strings. The form builder gathers fields and
 * joins them into a post body through the same encoder. Response headers and text can be read only
 * once the download is done, and both check that first. The registration code at the end ties
 * managed names to these functions.
 */
#include "ScriptingAPI/ManagedWWW.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ScriptDebug.h"

using namespace QuarnEngine;
using System::Collections::Generic::List;

namespace
{
// Native signatures of the WWW internal calls. The object comes first here, while the signature
// text given to InternalCall lists only the managed parameters, so a change to one has to be made
// in the other.
typedef void InitCall(WWW* self, ManagedString* url, ManagedArrayOf<uint8_t>* postData,
                      ManagedArrayOf<ManagedString*>* headers);
typedef void DestroyCall(WWW* self, Bool cancel);
typedef Bool FlagCall(WWW* self);
typedef ManagedString* TextCall(WWW* self);
typedef ManagedArrayOf<uint8_t>* BytesCall(WWW* self);

// Allocates a managed byte array of the same length and copies the bytes in. An empty string gives
// an array of length 0, not null, and the copy is skipped.
ManagedArrayOf<uint8_t>* NewBytes(const std::string& bytes)
{
    ManagedArrayOf<uint8_t>* array =
        static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size())));
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

// The reverse of NewBytes: the bytes are copied, so the result does not depend on the array
// afterwards. Null and zero length both give the empty string, so a caller that must tell them
// apart has to check for null first.
std::string BytesOf(const ManagedArrayOf<uint8_t>* array)
{
    if (array == nullptr || array->length == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(array->Data()), static_cast<size_t>(array->length));
}

// Strips the listed characters from both ends and leaves those inside, so " a b " trimmed of
// spaces is "a b".
std::string Trim(const std::string& text, const char* characters)
{
    const size_t first = text.find_first_not_of(characters);
    // Empty text, or text made up wholly of the listed characters, has nothing to keep; without
    // this exit the substr below would start at npos and throw.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, so a byte above 0x7F goes through unsigned char
    // first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The bytes decoded from the charset into UTF-8; false when the system does
// not know the charset.
bool DecodeCharset(const std::string& charset, const std::string& bytes, std::string& text)
{
    // The lower-cased name serves only the UTF-8 test; iconv_open gets the charset as the response
    // spelled it.
    const std::string name = Lower(charset);
    if (name.empty() || name == "utf-8" || name == "utf8")
    {
        // UTF-8 needs no conversion, so the bytes are handed on as they came. An empty name copies
        // them too but reports false.
        text = bytes;
        return !name.empty();
    }
    iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    // WWWText passes a text already filled with the raw bytes, so it is emptied before converted
    // pieces are appended. This waits until the converter is open, so an unknown charset leaves
    // the text as it was.
    text.clear();
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[4096];
    // Each pass converts what fits in the 4096-byte buffer; iconv itself advances both pointers
    // and lowers both counts. A full buffer (E2BIG) is no error here: the next pass goes on where
    // the input pointer stopped.
    while (inLeft > 0)
    {
        char* out = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        // Output made before the stop is kept first, so a replacement mark lands after the good
        // characters that came before the bad byte.
        text.append(buffer, sizeof(buffer) - outLeft);
        if (result == static_cast<size_t>(-1) && errno != E2BIG)
        {
            // A byte the charset does not hold: U+FFFD, then the next byte.
            text += "\xEF\xBF\xBD";
            // Stepping over one byte is what lets the loop end on bad input, since iconv does not
            // move past a byte it refuses.
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return true;
}

// Raises the exception that WWWResponseHeaders and WWWText give before the download is done. It
// does not return, so the code after either check runs only on a finished download.
[[noreturn]] void RaiseNotDone()
{
    QuarnEngine::QuarnException* exception = mr::New<QuarnEngine::QuarnException>();
    exception->Construct(mr::StringFromUtf8("WWW is not finished downloading yet"));
    mr::Raise(exception);
}

// Decides which bytes URLEncodeBytes writes as %xx: control bytes, those above 0x7E and the listed
// marks, quotes, angle brackets and backslash among them. The space is not in the set because the
// encoder turns it into '+' before asking. The range tests come first, as strchr would find the
// terminator for a zero byte.
bool IsURLEscaped(unsigned char c)
{
    return c < 0x20 || c > 0x7E || std::strchr("%+&=;#?/:\"'<>\\", c) != nullptr;
}

// The pieces of an absolute URL, cut so that scheme, ':', authority, path and rest joined again
// give the same URL but for the scheme's case. ResolveRedirectLocation replaces some pieces and
// joins the others unchanged.
struct ParsedURL
{
    std::string scheme;     // lower case
    std::string authority;  // "//host:port" or empty
    std::string path;
    std::string rest;       // "?query#fragment"
};

bool ParseAbsolute(const std::string& url, ParsedURL& parsed)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    // A character outside the scheme set before the colon means the colon belongs to something
    // else, as in the relative path "a/b:c".
    for (size_t i = 0; i < colon; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    parsed.scheme = Lower(url.substr(0, colon));
    size_t at = colon + 1;
    if (url.compare(at, 2, "//") == 0)
    {
        const size_t end = url.find_first_of("/?#", at + 2);
        parsed.authority = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? url.size() : end;
    }
    const size_t restStart = url.find_first_of("?#", at);
    parsed.path = url.substr(at, restStart == std::string::npos ? std::string::npos : restStart - at);
    parsed.rest = restStart == std::string::npos ? std::string() : url.substr(restStart);
    return true;
}

// Dot segments removed from an absolute path.
std::string RemoveDotSegments(const std::string& path)
{
    // Works through the path one "/segment" at a time and expects a leading '/'. For "/a/b/../c/."
    // the output grows to "/a/b", is cut back to "/a", becomes "/a/c" and ends as "/a/c/".
    std::string output;
    size_t at = 0;
    while (at < path.size())
    {
        // The search starts one past the segment's own slash; starting on it would find that same
        // slash again and the loop would not advance.
        size_t end = path.find('/', at + 1);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(at, end - at);  // begins with '/'
        if (segment == "/.")
        {
            // A dot segment at the very end names a directory, so the closing slash is kept.
            if (end == path.size())
                output += '/';
        }
        else if (segment == "/..")
        {
            // Drops the last segment written. At the root there is none to drop, so "/../x" gives
            // "/x".
            const size_t cut = output.rfind('/');
            output.erase(cut == std::string::npos ? 0 : cut);
            if (end == path.size())
                output += '/';
        }
        else
            output += segment;
        at = end;
    }
    return output.empty() ? "/" : output;
}
}  // namespace

// --- WWW ---

namespace quarnapi
{
void WWWConstruct(WWW* self, ManagedString* url) { WWWInit(self, url, nullptr, nullptr); }

void WWWConstructPost(WWW* self, ManagedString* url, ManagedArrayOf<uint8_t>* postData)
{
    WWWInit(self, url, postData, nullptr);
}

void WWWConstructPostWithHeaders(WWW* self, ManagedString* url, ManagedArrayOf<uint8_t>* postData,
                                 WWWHeaderDictionary* headers)
{
    // WWWInit takes the headers as one flat array of alternating names and values; a null
    // dictionary stays a null array.
    ManagedArrayOf<ManagedString*>* flat = nullptr;
    if (headers != nullptr)
    {
        const int32_t count = headers->get_Count();
        flat = static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), count * 2));
        int32_t next = 0;
        // Walks the dictionary's slots directly. A slot with a negative hash holds no entry and is
        // skipped, so two entries spread over three slots give an array of 4: name, value, name,
        // value. The second condition keeps the writes inside an array sized from get_Count.
        for (int32_t i = 0; i < headers->used && next < count * 2; ++i)
        {
            if (headers->hashes->Data()[i] < 0)
                continue;
            flat->Data()[next++] = static_cast<ManagedString*>(headers->keys->Data()[i]);
            flat->Data()[next++] = static_cast<ManagedString*>(headers->values->Data()[i]);
        }
    }
    WWWInit(self, url, postData, flat);
}

void WWWDispose(WWW* self) { WWWDestroy(self, Bool::From(true)); }

void WWWInit(WWW* self, ManagedString* url, ManagedArrayOf<uint8_t>* postData, ManagedArrayOf<ManagedString*>* headers)
{
    InternalCall<"QuarnEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])", InitCall>()(self, url, postData,
                                                                                                     headers);
}

// The cancel flag is what separates the two callers: WWWDispose passes true, WWWFinalize false.
void WWWDestroy(WWW* self, Bool cancel)
{
    InternalCall<"QuarnEngine.WWW::DestroyWWW(System.Boolean)", DestroyCall>()(self, cancel);
}

Bool WWWIsDone(WWW* self) { return InternalCall<"QuarnEngine.WWW::get_isDone()", FlagCall>()(self); }

ManagedString* WWWError(WWW* self) { return InternalCall<"QuarnEngine.WWW::get_error()", TextCall>()(self); }

ManagedArrayOf<uint8_t>* WWWBytes(WWW* self) { return InternalCall<"QuarnEngine.WWW::get_bytes()", BytesCall>()(self); }

ManagedString* WWWResponseHeadersString(WWW* self)
{
    return InternalCall<"QuarnEngine.WWW::get_responseHeadersString()", TextCall>()(self);
}

// Splits on '\n' and drops a '\r' before it. "HTTP/1.1 200 OK", "Set-Cookie: a" and "set-cookie:
// b" on three lines give STATUS with the whole first line and SET-COOKIE with "a, b".
std::vector<std::pair<std::string, std::string>> ResponseHeaderEntries(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> entries;
    size_t at = 0;
    bool first = true;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // Steps over the line break. After a last line without one this lies past the end of the
        // text, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string key;
        std::string value;
        // Only the very first line can be the status line, so the flag is cleared on each path
        // below, the skipped line's included.
        if (first && line.rfind("HTTP/", 0) == 0)
        {
            key = "STATUS";
            value = line;
        }
        else
        {
            // The first ": " splits the line, so "X: a: b" keeps the value "a: b".
            const size_t separator = line.find(": ");
            if (separator == std::string::npos)
            {
                first = false;
                continue;
            }
            key = line.substr(0, separator);
            for (char& c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            value = line.substr(separator + 2);
        }
        first = false;
        // Keys are upper-cased by now, so an exact comparison finds a repeat whatever case the
        // server sent. The vector is searched in order to keep the entries in order of first
        // appearance.
        auto stored = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; });
        if (stored != entries.end())
            stored->second += ", " + value;
        else
            entries.emplace_back(std::move(key), std::move(value));
    }
    return entries;
}

WWWHeaderDictionary* WWWResponseHeaders(WWW* self)
{
    if (!WWWIsDone(self).IsTrue())
        RaiseNotDone();
    const std::string text = mr::StringToUtf8(WWWResponseHeadersString(self));
    WWWHeaderDictionary* headers = mr::New<WWWHeaderDictionary>();
    // ResponseHeaderEntries has already merged repeated names, so Add meets each key once.
    for (const auto& [key, value] : ResponseHeaderEntries(text))
        headers->Add(mr::StringFromUtf8(key.data(), key.size()), mr::StringFromUtf8(value.data(), value.size()));
    return headers;
}

ManagedString* WWWText(WWW* self)
{
    if (!WWWIsDone(self).IsTrue())
        RaiseNotDone();
    const std::string bytes = BytesOf(WWWBytes(self));
    std::string charset;
    ManagedObject* contentType = nullptr;
    // The key is looked up in upper case because WWWResponseHeaders stores names that way. Without
    // a content type, or with one that names no charset, charset stays empty and the bytes are
    // read as UTF-8.
    if (WWWResponseHeaders(self)->TryGetValue(mr::StringFromUtf8("CONTENT-TYPE"), contentType).IsTrue())
        charset = CharsetOfContentType(mr::StringToUtf8(static_cast<ManagedString*>(contentType)));
    std::string text = bytes;
    if (!charset.empty() && !DecodeCharset(charset, bytes, text))
    {
        ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(("Unsupported encoding: '" + charset + "'").c_str()));
        text = bytes;
    }
    return mr::StringFromUtf8(text.data(), text.size());
}
}  // namespace quarnapi

namespace
{
// Lets go of the native object without cancelling. A managed exception raised on the way is held
// back until the base finalizer has run, then raised again, so a failure here does not skip the
// base's part.
void WWWFinalize(ManagedObject* self)
{
    ManagedObject* raised = nullptr;
    try
    {
        quarnapi::WWWDestroy(static_cast<WWW*>(self), Bool::From(false));
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}

void WWWDisposeEntry(ManagedObject* self) { quarnapi::WWWDispose(static_cast<WWW*>(self)); }
// The class description hands out this table's address, so it has to outlive every use and is a
// constant of static storage.
const System::IDisposableVTable kWWWDisposable = {&WWWDisposeEntry};
}  // namespace

// --- WWWTextCoder ---

ManagedArrayOf<uint8_t>* WWWTextCoder::URLEncode(ManagedArrayOf<uint8_t>* bytes)
{
    // The null check comes first because BytesOf would turn a null array into an empty one.
    return NewBytes(quarnapi::URLEncodeBytes(BytesOf(mr::CheckNull(bytes))));
}

ManagedString* WWWTextCoder::URLEncodeText(ManagedString* text)
{
    // The encoded text holds no zero byte, as one would have become "%00", so passing it as a C
    // string cuts nothing off.
    const std::string encoded = quarnapi::URLEncodeBytes(mr::StringToUtf8(mr::CheckNull(text)));
    return mr::StringFromUtf8(encoded.c_str());
}

// --- WWWFormBuilder ---

void WWWFormBuilder::Construct()
{
    // The three lists run in parallel: index i in each belongs to one field, and get_data relies
    // on that for names and data.
    fieldNames = mr::New<List<ManagedObject*>>();
    formData = mr::New<List<ManagedObject*>>();
    fileNames = mr::New<List<ManagedObject*>>();
    boundary = quarnapi::MakeFormBoundary();
}

void WWWFormBuilder::AddField(ManagedString* fieldName, ManagedString* value)
{
    // Adds one entry to each list to keep them the same length; the null file name marks a plain
    // field.
    fieldNames->Add(fieldName);
    fileNames->Add(nullptr);
    formData->Add(NewBytes(mr::StringToUtf8(value)));
}

WWWHeaderDictionary* WWWFormBuilder::get_headers()
{
    // A new dictionary is built on each call, so a caller may change it without affecting the next
    // one.
    WWWHeaderDictionary* headers = mr::New<WWWHeaderDictionary>();
    headers->set_Item(mr::StringFromUtf8("Content-Type"), mr::StringFromUtf8("application/x-www-form-urlencoded"));
    return headers;
}

ManagedArrayOf<uint8_t>* WWWFormBuilder::get_data()
{
    // Pairs follow the order of AddField, and a name added twice appears twice. Fields "a b" =
    // "1&2" and "c" = "d" give "a+b=1%262&c=d"; no fields give an empty array.
    std::string body;
    for (int32_t i = 0; i < fieldNames->get_Count(); ++i)
    {
        if (i > 0)
            body += '&';
        body += quarnapi::URLEncodeBytes(mr::StringToUtf8(static_cast<ManagedString*>(fieldNames->items->Data()[i])));
        body += '=';
        body += quarnapi::URLEncodeBytes(BytesOf(static_cast<ManagedArrayOf<uint8_t>*>(formData->items->Data()[i])));
    }
    return NewBytes(body);
}

// --- WebRequestUtils ---

ManagedString* QuarnEngineInternal::WebRequestUtils::RedirectTo(ManagedString* baseUri, ManagedString* location)
{
    std::string resolved;
    const std::string target = mr::StringToUtf8(location);
    // The resolved text is filled only on success, so the line after the raise must not be reached
    // for a refused location.
    if (!quarnapi::ResolveRedirectLocation(mr::StringToUtf8(baseUri), target, resolved))
        mr::RaiseNamed("System", "ArgumentException", ("Invalid redirect location: " + target).c_str());
    return mr::StringFromUtf8(resolved.c_str());
}

namespace quarnapi
{
// Builds the boundary from letters and digits alone. That keeps it within
// IsValidMultipartBoundary's set and length, and lets MultipartFormContentType write it without
// quotes.
ManagedArrayOf<uint8_t>* MakeFormBoundary()
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string boundary;
    for (int i = 0; i < 40; ++i)
    {
        // The draw is shifted down by 48 to an index from 0 to 61: 48 gives '0', 58 gives 'A', 84
        // gives 'a' and 109 gives 'z'.
        const int32_t draw = QuarnEngine::Random::RandomRangeInt(48, 110);
        boundary += kDigits[(draw - 48) % 62];
    }
    return NewBytes(boundary);
}

// Finds the parameter in a lower-cased copy but cuts the value from the original, so its case is
// kept. The offsets agree because lower-casing does not change the length.
std::string CharsetOfContentType(const std::string& contentType)
{
    const std::string lower = Lower(contentType);
    const size_t name = lower.find("charset");
    if (name == std::string::npos)
        return std::string();
    const size_t equals = contentType.find('=', name);
    if (equals == std::string::npos)
        return std::string();
    // For a value of "ISO-8859-1" in quotes followed by "; x=y", the first trims remove only the
    // opening quote, as the text ends in "y". The cut at ';' then exposes the closing quote, which
    // the last trim takes off.
    std::string value = Trim(contentType.substr(equals + 1), " \t\r\n");
    value = Trim(value, "'\"");
    value = Trim(value, " \t\r\n");
    const size_t semicolon = value.find(';');
    if (semicolon != std::string::npos)
        value = value.substr(0, semicolon);
    return Trim(Trim(value, " \t'\""), " \t");
}

// Encodes byte by byte with lower-case hex digits, so a character of several UTF-8 bytes becomes
// several escapes: "a b/" gives "a+b%2f" and U+00E9 gives "%c3%a9".
std::string URLEncodeBytes(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
    {
        if (c == ' ')
            out += '+';
        else if (IsURLEscaped(c))
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

bool ResolveRedirectLocation(const std::string& base, const std::string& location, std::string& resolved)
{
    if (location.empty())
        return false;
    ParsedURL from;
    if (!ParseAbsolute(base, from) || (from.scheme != "http" && from.scheme != "https"))
        return false;
    ParsedURL to;
    if (location[0] != '/' && ParseAbsolute(location, to))
    {
        if (to.scheme != "http" && to.scheme != "https")
            return false;
        // A step from https down to http is refused, while http to https is let through.
        if (from.scheme == "https" && to.scheme == "http")
            return false;
        resolved = location;
        return true;
    }
    if (location.compare(0, 2, "//") == 0)
    {
        // Another host on the base's scheme.
        resolved = from.scheme + ":" + location;
        return true;
    }
    std::string path;
    std::string rest;
    const size_t restStart = location.find_first_of("?#");
    const std::string locationPath = location.substr(0, restStart);
    rest = restStart == std::string::npos ? std::string() : location.substr(restStart);
    if (locationPath.empty())
    {
        path = from.path;
        // A location that is only a fragment keeps the base's query and replaces its fragment:
        // "?x=1#old" with "#new" becomes "?x=1#new". One that begins with '?' replaces both.
        if (rest.empty() || rest[0] == '#')
            rest = from.rest.substr(0, from.rest.find('#')) + rest;
    }
    else if (locationPath[0] == '/')
        path = locationPath;
    else
    {
        // A relative path replaces whatever follows the base path's last slash; a base with no
        // path counts as "/".
        const size_t slash = from.path.rfind('/');
        path = (slash == std::string::npos ? std::string("/") : from.path.substr(0, slash + 1)) + locationPath;
    }
    // Only the path goes through dot removal, so dots in a query are left alone. The authority
    // already carries its "//".
    resolved = from.scheme + ":" + from.authority + RemoveDotSegments(path.empty() ? "/" : path) + rest;
    return true;
}

// Describes WWW to the managed runtime: its native pointer field, finalizer, IDisposable table and
// members. The overloads of ".ctor" share one name and are told apart by their parameters.
void DescribeWWW(mr::ClassBuilderOf<WWW>& builder)
{
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Field("m_Ptr", &WWW::m_Ptr);
    builder.Finalizer(&WWWFinalize);
    builder.Implements<System::IDisposable>(&kWWWDisposable);
    builder.InstanceMethod(".ctor", &WWWConstruct, kAccessor);
    builder.InstanceMethod(".ctor", &WWWConstructPost, kAccessor);
    builder.InstanceMethod(".ctor", &WWWConstructPostWithHeaders, kAccessor);
    builder.InstanceMethod("Dispose", &WWWDispose, kPublic);
    builder.InstanceMethod("get_responseHeaders", &WWWResponseHeaders, kAccessor);
    builder.InstanceMethod("get_text", &WWWText, kAccessor);
    // From here on the methods are marked as internal calls. Their names must agree with the
    // signature texts used in the InternalCall wrappers above.
    builder.InstanceMethod("InitWWW", &WWWInit, kMethodAttrPrivate).Attribute<InternalCallMarkerAttribute>();
    builder.InstanceMethod("DestroyWWW", &WWWDestroy, kMethodAttrPrivate).Attribute<InternalCallMarkerAttribute>();
    builder.InstanceMethod("get_isDone", &WWWIsDone, kAccessor).Attribute<InternalCallMarkerAttribute>();
    builder.InstanceMethod("get_error", &WWWError, kAccessor).Attribute<InternalCallMarkerAttribute>();
    builder.InstanceMethod("get_bytes", &WWWBytes, kAccessor).Attribute<InternalCallMarkerAttribute>();
    builder.InstanceMethod("get_responseHeadersString", &WWWResponseHeadersString, kAccessor)
        .Attribute<InternalCallMarkerAttribute>();
}

// Adds the helper classes of this API; WWW itself is described through DescribeWWW instead.
void AddWWWClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<WWWTextCoder>();
    assembly.Add<WWWFormBuilder>();
    assembly.Add<QuarnEngineInternal::WebRequestUtils>();
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::WWWTextCoder)
{
    builder.Name("QuarnEngine", "WWWTextCoder").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("URLEncode", &WWWTextCoder::URLEncode, kMethodAttrPublic);
    // Scripts see two overloads of URLEncode; the C++ names differ, so each can be given here
    // without a cast.
    builder.Method("URLEncode", &WWWTextCoder::URLEncodeText, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::WWWFormBuilder)
{
    typedef WWWFormBuilder F;
    builder.Name("QuarnEngine", "WWWFormBuilder").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("fieldNames", &F::fieldNames);
    builder.Field("formData", &F::formData);
    builder.Field("fileNames", &F::fileNames);
    builder.Field("boundary", &F::boundary);
    builder.Method(".ctor", &F::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("AddField", &F::AddField, kMethodAttrPublic);
    builder.Method("get_headers", &F::get_headers, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("get_data", &F::get_data, kMethodAttrPublic | kMethodAttrSpecialName);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngineInternal::WebRequestUtils)
{
    builder.Name("QuarnEngineInternal", "WebRequestUtils").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("RedirectTo", &QuarnEngineInternal::WebRequestUtils::RedirectTo, kMethodAttrPublic);
}
