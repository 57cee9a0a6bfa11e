/*
 * Composes and takes apart paths purely as text: nothing here asks the file system or resolves "."
 * and "..". The functions that return strings look for a separator or a dot and copy the wanted
 * part, so their arguments need to live only for the call. ConvertBackslashesToSlashes instead
 * edits its argument in place, and SkipPathPrefix returns a pointer into the caller's text.
 * Splitting knows only "/", so text with backslashes has to be converted first.
 */
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>

namespace
{
    const char kPathSeparator = '/';

    bool IsSeparator(char c) { return c == kPathSeparator; }

    // Works backwards in three steps: drop trailing separators, drop the last component, then drop
    // the separators before it. "a//b/" shrinks to "a//b", then "a//", then "a".
    template<class IsSep>
    std::string DeleteLastComponentImpl(std::string_view path, IsSep isSeparator)
    {
        size_t end = path.size();
        while (end > 0 && isSeparator(path[end - 1]))
            --end;
        if (end == 0)
            return std::string();

        size_t separator = end;
        while (separator > 0 && !isSeparator(path[separator - 1]))
            --separator;
        if (separator == 0)
            return std::string();

        // separator is one past the last "/" of the remaining text; walk back
        // over the whole run so that "a//b" gives "a" and not "a/".
        size_t runStart = separator - 1;
        while (runStart > 0 && isSeparator(path[runStart - 1]))
            --runStart;
        // The run of separators reaches the start of the path, so what remains is the root. For
        // "//a", separator is 2 and runStart is 0, and a plain substr would give "".
        if (runStart == 0)
            return std::string(1, kPathSeparator);
        return std::string(path.substr(0, runStart));
    }
}

std::string JoinPath(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);

    // back() and front() need non-empty views, which the two early returns ensure.
    const bool aEnds = a.back() == kPathSeparator;
    const bool bStarts = b.front() == kPathSeparator;

    std::string result;
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    if (aEnds && bStarts)
        result.append(b.substr(1));
    else if (aEnds || bStarts)
        result.append(b);
    else
    {
        result.push_back(kPathSeparator);
        result.append(b);
    }
    return result;
}

std::string AppendExtension(std::string_view path, std::string_view extension)
{
    std::string result;
    result.reserve(path.size() + 1 + extension.size());
    result.append(path);
    if (!extension.empty())
    {
        result.push_back('.');
        result.append(extension);
    }
    return result;
}

std::string GetPathExtension(std::string_view path)
{
    // i is one past the character being looked at, so substr(i) starts just after the dot. For
    // "file." i equals the size and the result is "".
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '.')
            return std::string(path.substr(i));
        if (c == kPathSeparator)
            break;
    }
    return std::string();
}

std::string RemoveExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    // A dot before the last slash belongs to a directory name: in "dir.x/file" the dot is at 3 and
    // the slash at 5, so the path comes back whole.
    const size_t slash = path.rfind(kPathSeparator);
    if (slash != std::string_view::npos && slash > dot)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string DeleteLastPathComponent(std::string_view path)
{
    return DeleteLastComponentImpl(path, IsSeparator);
}

std::string DeleteLastPathComponentAnySeparator(std::string_view path)
{
    // The platform's separator set has one member.
    return DeleteLastComponentImpl(path, [](char c) { return c == '/'; });
}

std::string GetLastPathComponent(std::string_view path)
{
    // Trailing slashes are not skipped here as they are in DeleteLastPathComponent, so "a/b/"
    // gives "".
    const size_t slash = path.rfind(kPathSeparator);
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string SkipFirstPathComponent(std::string_view path)
{
    const size_t slash = path.find(kPathSeparator);
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(slash + 1));
}

std::string RemoveLeadingSlash(std::string_view path)
{
    if (path.size() > 1 && path[0] == kPathSeparator && path[1] != kPathSeparator)
        return std::string(path.substr(1));
    return std::string(path);
}

void ConvertBackslashesToSlashes(std::string& text)
{
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
}

void ConvertBackslashesToSlashes(char* text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
    {
        if (*text == '\\')
            *text = '/';
    }
}

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool atStart)
{
    if (text == nullptr)
        return nullptr;

    const char* position = text;
    // A prefix shorter than prefixLength is matched by what it holds.
    const size_t length = prefix != nullptr ? strnlen(prefix, prefixLength) : 0;
    // With a null or empty prefix only the leading "/" characters are skipped.
    if (length > 0)
    {
        const std::string_view wanted(prefix, length);
        if (atStart)
        {
            // strncmp stops at the terminator of text, so a text shorter than the prefix is not
            // read past its end.
            if (std::strncmp(text, prefix, length) == 0)
                position = text + length;
        }
        else
        {
            // A match may begin inside a component: "data" is found at 1 in "xdata/level0", which
            // moves position to 5, and the loop below then steps over the "/".
            const size_t found = std::string_view(text).find(wanted);
            if (found != std::string_view::npos)
                position = text + found + length;
        }
    }
    while (*position == kPathSeparator)
        ++position;
    return position;
}
