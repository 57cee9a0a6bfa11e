// TextFontData: every font setting of a UI text in one serializable record
// (a new record per text): font, size 14, style normal, best fit off between
// 10 and 40, upper-left alignment, align by geometry off, rich text on, wrap
// and truncate, line spacing 1. The font, size, style, alignment and rich
// text flag are also read under their earlier keys ("font", "fontSize",
// "fontStyle", "alignment", "richText"). Plain getters and setters; the
// record marks nothing dirty itself.
//
// Stored records are outside data: after a load the size is clamped to
// 0..300, then the best-fit minimum to 0..size, then the maximum to
// size..300. Main thread.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedText.h"

namespace QuarnEngine::UI
{
struct TextFontData : ManagedObject
{
    static constexpr int32_t kLargestFontSize = 300;

    Font* font;
    int32_t fontSize;
    int32_t fontStyle;
    ::Bool bestFit;
    int32_t minSize;
    int32_t maxSize;
    int32_t alignment;
    ::Bool alignByGeometry;
    ::Bool richText;
    int32_t horizontalOverflow;
    int32_t verticalOverflow;
    float lineSpacing;

    // A record with the defaults.
    static TextFontData* NewDefault();
    static void Construct(ManagedObject* self);

    Font* GetFont() const { return font; }
    void SetFont(Font* value) { font = value; }
    int32_t GetFontSize() const { return fontSize; }
    void SetFontSize(int32_t value) { fontSize = value; }
    int32_t GetFontStyle() const { return fontStyle; }
    void SetFontStyle(int32_t value) { fontStyle = value; }
    ::Bool GetBestFit() const { return bestFit; }
    void SetBestFit(::Bool value) { bestFit = value; }
    int32_t GetMinSize() const { return minSize; }
    void SetMinSize(int32_t value) { minSize = value; }
    int32_t GetMaxSize() const { return maxSize; }
    void SetMaxSize(int32_t value) { maxSize = value; }
    int32_t GetAlignment() const { return alignment; }
    void SetAlignment(int32_t value) { alignment = value; }
    ::Bool GetAlignByGeometry() const { return alignByGeometry; }
    void SetAlignByGeometry(::Bool value) { alignByGeometry = value; }
    ::Bool GetRichText() const { return richText; }
    void SetRichText(::Bool value) { richText = value; }
    int32_t GetHorizontalOverflow() const { return horizontalOverflow; }
    void SetHorizontalOverflow(int32_t value) { horizontalOverflow = value; }
    int32_t GetVerticalOverflow() const { return verticalOverflow; }
    void SetVerticalOverflow(int32_t value) { verticalOverflow = value; }
    float GetLineSpacing() const { return lineSpacing; }
    void SetLineSpacing(float value) { lineSpacing = value; }

    void OnBeforeSerialize() {}
    // The clamps of a loaded record.
    void OnAfterDeserialize();
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::TextFontData);

namespace QuarnEngine::UI
{
void AddTextFontDataClasses(mr::AssemblyBuilder& assembly);
}
