#pragma once

// Rich-text markup changes and the stack of style states they build.
//
// A FormatChange is one tag of a text's markup (RichTextMarkup.h parses
// them): where it starts, how many code units it occupies, and what it
// changes. A FormatStack starts with one entry (the text's own style, colour
// and size) and applies changes in order: a closing change pops the top, any
// other pushes a copy of the top with the change's values. The first entry
// is never popped.

#include <cstdint>
#include <vector>

namespace TextRenderingPrivate
{
enum FormatChangeFlags : int32_t
{
    kFormatBold = 1 << 0,
    kFormatItalic = 1 << 1,
    kFormatColor = 1 << 2,
    kFormatSize = 1 << 3,
    kFormatMaterial = 1 << 4,
    kFormatQuad = 1 << 5,
    kFormatClosing = 0x8000,
};

struct FormatChange
{
    int32_t position = 0;  // index of the '<'
    int32_t length = 0;    // code units of the tag; 0 for a quad's closing record
    uint32_t color = 0xFFFFFFFFu;  // bytes r, g, b, a from the low byte up
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f;
    float quadY = 0.0f;
    float quadWidth = 1.0f;
    float quadHeight = 1.0f;
    int32_t flags = 0;
};

struct FormatEntry
{
    int32_t style = 0;
    uint32_t color = 0xFFFFFFFFu;
    int32_t size = 0;
    int32_t material = 0;
    uint32_t reserved[2] = {0, 0};
    float factors[2] = {1.0f, 1.0f};
};

class FormatStack
{
public:
    FormatStack() { Init(0xFFFFFFFFu, 0, 0); }
    // One entry (style, colour, size, material 0).
    void Init(uint32_t color, int32_t size, int32_t style);
    void Apply(const FormatChange& change);
    const FormatEntry& Top() const { return m_Entries.back(); }
    size_t Depth() const { return m_Entries.size(); }

private:
    std::vector<FormatEntry> m_Entries;
};
}  // namespace TextRenderingPrivate
