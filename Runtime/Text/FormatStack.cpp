/*
 * Resolves nested markup into complete style states, so the current style is a read of the top
 * entry and ending a tag is a single pop.
 */
#include "Runtime/Text/FormatStack.h"

namespace TextRenderingPrivate
{
void FormatStack::Init(uint32_t color, int32_t size, int32_t style)
{
    m_Entries.clear();
    FormatEntry first;
    first.style = style;
    first.color = color;
    first.size = size;
    m_Entries.push_back(first);
}

void FormatStack::Apply(const FormatChange& change)
{
    if ((change.flags & kFormatClosing) != 0)
    {
        // An unmatched closing change leaves the text's own entry.
        if (m_Entries.size() > 1)
            m_Entries.pop_back();
        return;
    }
    // Style bits only accumulate: italic inside bold gives 1 | 2 = 3. A change with none of the
    // tested flags still pushes, keeping pushes and pops paired.
    FormatEntry entry = m_Entries.back();
    if ((change.flags & kFormatBold) != 0)
        entry.style |= 1;
    if ((change.flags & kFormatItalic) != 0)
        entry.style |= 2;
    if ((change.flags & kFormatColor) != 0)
        entry.color = change.color;
    if ((change.flags & kFormatSize) != 0)
        entry.size = change.size;
    if ((change.flags & kFormatMaterial) != 0)
        entry.material = change.material;
    m_Entries.push_back(entry);
}
}  // namespace TextRenderingPrivate
