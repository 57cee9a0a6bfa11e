// libFuzzer target for the web layer's header text: response header blocks
// read into a header map, request headers set through the validated setter,
// and the charset a content type names. The first byte picks the reader: bit
// 0 set, the setter with the rest split at the first zero byte into a name
// and a value; bit 0 clear, the response parser, with bit 1 set the download
// object's charset parser, or with bit 2 set (bit 1 clear) the script class's
// reader of response headers.
//
// A charset is a piece of the content type with no ';' and no blank or quote
// at either end.
//
// The script class's header entries have distinct names without lower-case
// letters or line feeds and values without line feeds, and every name
// either is "STATUS" or comes before ": " in the text.
//
// A parsed map holds at most the parser's field bound, no name or value
// with a line break and no name with a colon, and its text form reads back
// into the same names. A header the setter accepts has a token name, is no
// system name in any case and has a value without control bytes, line
// breaks or bytes of 0x80 or more.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Network/WebRequest/HeaderHelper.h"
#include "ScriptingAPI/ManagedWWW.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
int WriteSeeds(const char* folder)
{
    const std::string response = std::string(1, '\0') +
                                 "Status: HTTP/1.1 200 no error\nContent-Type: text/html; charset=utf-8\n"
                                 "X-Twice: a\r\nx-twice: b\r\nX-Empty:   \nbroken line\n: nameless\n";
    const std::string request = std::string(1, '\1') + "X-Game" + std::string(1, '\0') + "\"quoted (text)\"";
    const std::string charset = std::string(1, '\2') + "text/html; Charset = \"ISO-8859-1\" ; q=1";
    const std::string entries = std::string(1, '\4') + "HTTP/1.1 200 OK\r\nX-Twice: a\nx-twice: b\nbroken\n: nameless\n";
    int written = WriteSeedFile(std::string(folder) + "/seed-response",
                                reinterpret_cast<const uint8_t*>(response.data()), response.size())
                      ? 1
                      : 0;
    written += WriteSeedFile(std::string(folder) + "/seed-request", reinterpret_cast<const uint8_t*>(request.data()),
                             request.size())
                   ? 1
                   : 0;
    written += WriteSeedFile(std::string(folder) + "/seed-charset", reinterpret_cast<const uint8_t*>(charset.data()),
                             charset.size())
                   ? 1
                   : 0;
    written += WriteSeedFile(std::string(folder) + "/seed-entries", reinterpret_cast<const uint8_t*>(entries.data()),
                             entries.size())
                   ? 1
                   : 0;
    return written;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(nullptr, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    if ((data[0] & 3) == 2)
    {
        const std::string contentType(body, length);
        const std::string charset = quarnapi::CharsetOfContentType(contentType);
        if (charset.empty())
            return 0;
        if (charset.find(';') != std::string::npos)
            Fail("a charset holds a ';'");
        for (const char end : {charset.front(), charset.back()})
        {
            if (end == ' ' || end == '\t' || end == '"' || end == '\'')
                Fail("a charset begins or ends with a blank or a quote");
        }
        if (contentType.find(charset) == std::string::npos)
            Fail("a charset is no piece of its content type");
        return 0;
    }
    if ((data[0] & 7) == 4)
    {
        const std::string text(body, length);
        const auto entries = quarnapi::ResponseHeaderEntries(text);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const std::string& name = entries[i].first;
            for (size_t j = 0; j < i; ++j)
            {
                if (entries[j].first == name)
                    Fail("a header name comes twice");
            }
            for (const char c : name)
            {
                if (c >= 'a' && c <= 'z')
                    Fail("a header name holds a lower-case letter");
            }
            if (name.find('\n') != std::string::npos || entries[i].second.find('\n') != std::string::npos)
                Fail("a header entry holds a line feed");
            if (name != "STATUS" && text.find(": ") == std::string::npos)
                Fail("a header entry without any \": \" in its text");
        }
        return 0;
    }
    if ((data[0] & 1) == 0)
    {
        HeaderMap map;
        HeaderHelper::ParseHeaders(map, body, length);
        if (map.size() > HeaderHelper::kMaxHeaderFields)
            Fail("more fields than the bound");
        for (const auto& entry : map)
        {
            if (entry.first.empty() || HasLineBreak(entry.first) || entry.first.find(':') != std::string::npos)
                Fail("a parsed name holds a line break or a colon");
            if (HasLineBreak(entry.second) || entry.second.size() > HeaderHelper::kMaxHeaderTextBytes)
                Fail("a parsed value holds a line break or passes the bound");
        }
        // Names that begin with a blank lose it as the first line of a block; a
        // text form past the bound is cut.
        bool blankName = false;
        for (const auto& entry : map)
            blankName = blankName || entry.first[0] == ' ' || entry.first[0] == '\t';
        const std::string text = HeaderHelper::ToString(map);
        if (!blankName && text.size() <= HeaderHelper::kMaxHeaderTextBytes)
        {
            HeaderMap again;
            HeaderHelper::ParseHeaders(again, text);
            if (again.size() != map.size())
                Fail("the text form reads back into other names");
            for (const auto& entry : map)
            {
                if (HeaderHelper::GetHeader(again, entry.first) == nullptr)
                    Fail("a name is missing after reading the text form back");
            }
        }
        return 0;
    }
    const void* zero = std::memchr(body, 0, length);
    const size_t nameLength = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - body) : length;
    const std::string name(body, nameLength);
    const std::string value = nameLength < length ? std::string(body + nameLength + 1, length - nameLength - 1) : "";
    HeaderMap map;
    const QuarnWebRequestError result = HeaderHelper::SetHeader(map, name, value, false);
    if (result != kWebErrorOK)
    {
        if (!map.empty())
            Fail("a refused header reached the map");
        return 0;
    }
    if (!HeaderHelper::IsValidHeaderName(name) || HeaderHelper::IsSystemHeaderName(name))
        Fail("an invalid or system name was accepted");
    for (unsigned char c : value)
    {
        if (c < 0x20 || c >= 0x7F)
            Fail("an accepted value holds a control byte, a line break or a byte of 0x80 or more");
    }
    if (map.size() != 1 || *HeaderHelper::GetHeader(map, name) != value)
        Fail("the accepted header is not in the map");
    return 0;
}
