/*
 * Answers the GUI's text questions by way of the text module. Generate gets a generator from the
 * module and hands it out as an opaque pointer, and the cursor, offset and mesh methods take that
 * pointer back and cast it to the generator again. The methods that call the module look it up
 * each time and give a zero or null answer while there is none. GetGUITextLayout chooses between
 * this layout and an installed one.
 */
#include "Runtime/IMGUI/GUITextGenerator.h"

#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Text/TextRenderingModule.h"

namespace
{
using TextRenderingPrivate::TextMeshGenerator;

const float kTabSize = 16.0f;
const float kLineSpacing = 1.0f;
// Horizontal alignment taken from the anchor's column.
const int32_t kAlignmentFromAnchor = 3;

// The cast is unchecked, so text must be a pointer that ModuleTextLayout::Generate returned, not
// one that another installed layout made.
TextMeshGenerator* AsGenerator(const void* text)
{
    return const_cast<TextMeshGenerator*>(static_cast<const TextMeshGenerator*>(text));
}

class ModuleTextLayout final : public GUITextLayout
{
public:
    bool IsAvailable() const override { return GetITextRendering() != nullptr; }

    const void* Generate(const GUITextSettings& settings, Vector2f& outSize) override
    {
        // Set before the first return, so a caller that gets null also reads a size of (0, 0) and
        // not what it passed in.
        outSize = Vector2f(0.0f, 0.0f);
        TextRendering::ITextRendering* module = GetITextRendering();
        if (module == nullptr || settings.text == nullptr)
            return nullptr;
        TextMeshGenerator* generator = module->GetGenerator(
            *settings.text, settings.font, settings.anchor, kAlignmentFromAnchor, settings.richText, true, settings.color,
            settings.fontSize, settings.wrapWidth, kTabSize, kLineSpacing, settings.pixelsPerPoint, settings.fontStyle);
        if (generator != nullptr)
            outSize = Vector2f(generator->GetRect().width, generator->GetRect().height);
        return generator;
    }

    Vector2f GetCursorPosition(const void* text, const Rectf& rect, int32_t index) override
    {
        TextRendering::ITextRendering* module = GetITextRendering();
        if (module == nullptr || text == nullptr)
            return Vector2f(0.0f, 0.0f);
        return module->GetCursorPosition(*AsGenerator(text), rect, index);
    }

    int32_t GetCursorIndex(const void* text, const Rectf& rect, const Vector2f& point) override
    {
        TextRendering::ITextRendering* module = GetITextRendering();
        if (module == nullptr || text == nullptr)
            return 0;
        return module->GetCursorIndex(*AsGenerator(text), rect, point);
    }

    Vector2f GetDrawOffset(const void* text, const Rectf& rect) override
    {
        // The generator answers this itself, so the module is not looked up; a null text gives the
        // rectangle's own x and y.
        return text != nullptr ? AsGenerator(text)->GetAnchorPoint(rect) : Vector2f(rect.x, rect.y);
    }

    Mesh* GetMesh(const void* text) override { return text != nullptr ? AsGenerator(text)->GetMesh() : nullptr; }

    int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font* font, const std::u16string& text, int32_t size,
                                     int32_t style, float width) override
    {
        TextRendering::ITextRendering* module = GetITextRendering();
        if (module == nullptr || font == nullptr)
            return 0;
        return module->GetCharacterIndexAtWidth(*font, text, size, style, width);
    }
};

ModuleTextLayout s_ModuleLayout;
GUITextLayout* s_InstalledLayout = nullptr;
}  // namespace

GUITextLayout& GetGUITextLayout()
{
    return s_InstalledLayout != nullptr ? *s_InstalledLayout : s_ModuleLayout;
}

GUITextLayout* SetGUITextLayout(GUITextLayout* layout)
{
    // A null previous is returned as it is, so handing the result back to this function restores
    // the earlier choice. The layout is not owned here and must stay alive while it is installed.
    GUITextLayout* previous = s_InstalledLayout;
    s_InstalledLayout = layout;
    return previous;
}
