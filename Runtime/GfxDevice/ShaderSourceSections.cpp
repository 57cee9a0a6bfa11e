/*
 * Cuts named sections out of a shader source by plain text search, and recognises array uniforms
 * by name or size. The section search makes one forward pass: it finds an opening marker, counts
 * nested blocks up to the closing marker, then adds the body to the result and the text before the
 * section to the remainder. Nothing is parsed, so markers inside shader comments count too.
 */
#include "Runtime/GfxDevice/ShaderSourceSections.h"

#include <cstring>

namespace
{
const std::string_view kEndMarker = "#endif";
// Also the start of "#ifdef" and "#ifndef", so one search finds every kind of nested block;
// "#endif" does not contain it.
const std::string_view kIfMarker = "#if";

bool IsSectionSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

std::string ExtractShaderSection(std::string_view name, std::string_view source, std::string* remainder)
{
    std::string opening = "#ifdef ";
    opening.append(name);

    // The source is only a view, so remainder must not be the string it looks into: this clear
    // comes before the first search.
    if (remainder != nullptr)
        remainder->clear();
    std::string result;
    size_t searchFrom = 0;
    size_t previousEnd = 0;
    bool foundSection = false;

    for (;;)
    {
        const size_t marker = source.find(opening, searchFrom);
        if (marker == std::string_view::npos)
            break;
        const size_t bodyStart = marker + opening.size();
        if (bodyStart >= source.size() || !IsSectionSpace(source[bodyStart]))
        {
            searchFrom = bodyStart;
            continue;
        }

        // Find the "#endif" that closes this section, counting nested blocks.
        int depth = 1;
        size_t scan = bodyStart;
        size_t closing = std::string_view::npos;
        while (depth > 0)
        {
            const size_t nextIf = source.find(kIfMarker, scan);
            const size_t nextEnd = source.find(kEndMarker, scan);
            if (nextEnd == std::string_view::npos)
                break;
            if (nextIf != std::string_view::npos && nextIf < nextEnd)
            {
                ++depth;
                scan = nextIf + 1;
            }
            else
            {
                --depth;
                scan = nextEnd + 1;
                if (depth == 0)
                    closing = nextEnd;
            }
        }
        if (closing == std::string_view::npos)
            break;  // unterminated: ignored, and nothing after it is searched

        result.append(source.substr(bodyStart, closing - bodyStart));
        if (remainder != nullptr)
        {
            // With a section right after "#endif", previousEnd + 6 is one past marker; the
            // comparison then skips the append, whose unsigned length would wrap.
            if (!foundSection)
                remainder->append(source.substr(0, marker));
            else if (previousEnd + kEndMarker.size() < marker)
                remainder->append(source.substr(previousEnd + kEndMarker.size(),
                                                marker - (previousEnd + kEndMarker.size())));
        }
        foundSection = true;
        // One past the '#' of "#endif", so adding the marker's 6 characters also skips the
        // character after it. In "a\n#ifdef VERTEX\nv\n#endif\nb" closing is 18, previousEnd 19,
        // and the remainder resumes at 25, the "b".
        previousEnd = closing + 1;
        searchFrom = previousEnd;
    }

    if (remainder != nullptr)
    {
        // A body holds at least the white space that starts it, so an empty result means that no
        // section was found.
        if (result.empty())
            remainder->assign(source);
        else if (foundSection && previousEnd + kEndMarker.size() < source.size())
            remainder->append(source.substr(previousEnd + kEndMarker.size()));
    }
    return result;
}

bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool& endsWithIndexZero)
{
    // The length is tested first so that the three compared characters lie inside the name.
    endsWithIndexZero = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    return endsWithIndexZero || arraySize > 1;
}
