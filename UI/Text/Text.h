// Text: the UI graphic that shows a string in a font. Its font settings live
// in one TextFontData record; it turns them into the engine's generation
// settings, lets a TextGenerator lay the string out into glyph quads and
// copies the quads into the graphic's vertex builder (the last four
// vertices, the final line end, are not drawn), divided by the pixels per
// unit and moved by one offset that puts the alignment point on a pixel when
// the canvas is pixel perfect. Preferred sizes come from a second generator,
// so measuring never disturbs the drawn text.
//
// Marks: a new font marks everything (and moves the text's registration
// with the font rebuild watcher); a new string marks geometry, then layout,
// except that clearing a string marks geometry only; every setter of the
// font record marks geometry, then layout (align by geometry: geometry only)
// and an unchanged value (exact compare) marks nothing. Without a font the
// text builds no geometry at all.
//
// Enabled texts are registered with the watcher under their font. A font
// texture rebuild invalidates the text's generator and, for an active text,
// regenerates at once during a running rebuild pass (so this frame uses the
// new texture coordinates) or else marks everything; a text ignores the
// rebuild its own mesh build caused. A text whose engine object is gone
// leaves the watcher when the event finds it.
//
// FontRebuildWatcher: the texts of each font, in registration order. It is
// subscribed to the font class's texture-rebuilt event only while it tracks
// a font. The event walks a copy of the font's list: a text leaving during
// the walk makes no other miss it, and an exception of one text is logged
// while the others still get the event. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedText.h"
#include "UI/Graphics/MaskableCanvasGraphic.h"
#include "UI/Text/TextFontData.h"

namespace QuarnEngine::UI
{
struct Text;

struct TextGraphicVTable : MaskableCanvasGraphicVTable
{
    ManagedString* (*GetText)(Text* self);
    void (*SetText)(Text* self, ManagedString* value);
};

struct Text : MaskableCanvasGraphic
{
    // The generators' default capacity, in characters.
    static constexpr int32_t kDefaultCapacity = 50;
    // The built-in font UseDefaultFont loads.
    static const char* const kDefaultFontName;  // "Arial.ttf"

    TextFontData* fontData;
    ManagedString* text;
    TextGenerator* textGenerator;
    TextGenerator* layoutGenerator;
    ::Bool ignoreFontRebuild;
    ManagedArrayOf<UIVertex>* quad;

    static void Construct(ManagedObject* self);
    const TextGraphicVTable* TextTable() const { return static_cast<const TextGraphicVTable*>(klass->vtable); }

    TextGenerator* GetTextGenerator();
    TextGenerator* GetLayoutTextGenerator();

    Font* GetFont() const { return fontData->font; }
    void SetFont(Font* value);
    ManagedString* GetText() { return TextTable()->GetText(this); }
    void SetText(ManagedString* value) { TextTable()->SetText(this, value); }

    ::Bool GetRichText() const { return fontData->richText; }
    void SetRichText(::Bool value);
    ::Bool GetBestFit() const { return fontData->bestFit; }
    void SetBestFit(::Bool value);
    int32_t GetMinSize() const { return fontData->minSize; }
    void SetMinSize(int32_t value);
    int32_t GetMaxSize() const { return fontData->maxSize; }
    void SetMaxSize(int32_t value);
    int32_t GetAlignment() const { return fontData->alignment; }
    void SetAlignment(int32_t value);
    ::Bool GetAlignByGeometry() const { return fontData->alignByGeometry; }
    void SetAlignByGeometry(::Bool value);
    int32_t GetFontSize() const { return fontData->fontSize; }
    void SetFontSize(int32_t value);
    int32_t GetHorizontalOverflow() const { return fontData->horizontalOverflow; }
    void SetHorizontalOverflow(int32_t value);
    int32_t GetVerticalOverflow() const { return fontData->verticalOverflow; }
    void SetVerticalOverflow(int32_t value);
    float GetLineSpacing() const { return fontData->lineSpacing; }
    void SetLineSpacing(float value);
    int32_t GetFontStyle() const { return fontData->fontStyle; }
    void SetFontStyle(int32_t value);

    float GetPixelsPerUnit();
    // Runs the layout passes over the text's rect transform at once (its
    // layout refresh), so that what sizes it from the text (a size fitter,
    // a group above) reflects the current string before the next frame.
    void RefreshLayoutNow();
    void HandleFontRebuild();
    void UseDefaultFont();
    TextGenerationSettings BuildGenerationSettings(Vector2 extents);
    static Vector2 AnchorPivot(int32_t anchor);

    // What the text reports to the layout: no minimum, no flexible size,
    // priority 0, and the preferred sizes of the layout generator over the
    // stored string (the height at the rectangle's current width).
    void ComputeHorizontalInput() {}
    void ComputeVerticalInput() {}
    float GetMinWidth() { return 0.0f; }
    float GetPreferredWidth();
    float GetFlexibleWidth() { return -1.0f; }
    float GetMinHeight() { return 0.0f; }
    float GetPreferredHeight();
    float GetFlexibleHeight() { return -1.0f; }
    int32_t GetLayoutPriority() { return 0; }

    static ManagedString* GetTextBase(Text* self);
    static void SetTextBase(Text* self, ManagedString* value);
    static Texture* GetPrimaryTextureText(CanvasGraphic* self);
    static void RegenerateGeometryText(CanvasGraphic* self);
    static void OnPopulateMeshText(CanvasGraphic* self, VertexHelper* builder);
    static void OnEnableText(UIComponent* self);
    static void OnDisableText(UIComponent* self);

    // The table a derived class starts from.
    static TextGraphicVTable MakeTable();

private:
    // Geometry, then layout.
    void MarkSettingChanged();
};

struct FontRebuildWatcher : ManagedObject
{
    typedef System::Collections::Generic::List<Text*> TextList;
    typedef System::Collections::Generic::Dictionary<Font*, TextList*> TextsByFont;

    struct Statics
    {
        TextsByFont* textsByFont;
        // The one handler subscribed while a font is tracked.
        FontTextureRebuiltHandler* handler;
    };

    static void Register(Text* text);
    static void Unregister(Text* text);
    static void OnFontTextureRebuilt(Font* font);

    // Observers, for tests: the number of fonts tracked, the texts of a
    // font (0 when it has no list) and whether the handler is subscribed.
    static int32_t TrackedFontCount();
    static int32_t TextCount(Font* font);
    static bool IsSubscribed();
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Text);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::FontRebuildWatcher);

namespace QuarnEngine::UI
{
void AddTextClasses(mr::AssemblyBuilder& assembly);
}
