// QuarnEngine.Font, GUIElement, GUIText, TextGenerator and its settings
// record as scripts see them, and the value records a text generator fills:
// UIVertex (60 bytes: position, normal, colour, two texture coordinates,
// tangent), UICharInfo (cursor position, width) and UILineInfo (first
// character, height, top).
//
// TextGenerator keeps the last text and settings it generated with and skips
// the native layout when Populate is asked again with an equal text and
// equal settings (TextGenerationSettings.Equals: colours, scale factor, line
// spacing, extents and pivot approximately, the font by the engine-object
// rule last, generateOutOfBounds not at all). A font that cannot scale
// (missing or not dynamic) generates with size and style 0 and without best
// fit, each change warned about once per generation; the settings it keeps
// are the caller's. Each result list is copied out of the native record on
// its first read after a generation. Main thread, except the finalizer.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Material;

struct Font;
// A font's own texture-rebuilt callback (no arguments).
struct FontTextureRebuildCallback : mr::DelegateOf<void> {};
// The handlers of Font.textureRebuilt, given the font.
struct FontTextureRebuiltHandler : mr::DelegateOf<void, Font*> {};

struct Font : Object
{
    FontTextureRebuildCallback* textureRebuildCallback;

    struct Statics
    {
        FontTextureRebuiltHandler* textureRebuilt;
    };
    static void add_textureRebuilt(FontTextureRebuiltHandler* handler);
    static void remove_textureRebuilt(FontTextureRebuiltHandler* handler);
    // The engine's notification after it rebuilt a font's texture: the
    // static event with the font first, then NullReferenceException for a
    // null font, else the font's own callback when it has one.
    static void InvokeTextureRebuilt_Internal(Font* font);

    // Internal calls.
    Material* get_material();
    Bool HasCharacter(char16_t c);
    Bool get_dynamic();
    int32_t get_fontSize();
};

struct GUIElement : Behaviour
{
};

struct GUIText : GUIElement
{
    // Internal call: the text's own material, made its own copy first.
    Material* get_material();
};

struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;
};

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
};

struct TextGenerationSettings
{
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    Bool richText;
    float scaleFactor;
    int32_t fontStyle;
    int32_t textAnchor;
    Bool alignByGeometry;
    Bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    Bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    Bool generateOutOfBounds;

    static Bool CompareColors(Color left, Color right);
    static Bool CompareVector2(Vector2 left, Vector2 right);
    Bool Equals(TextGenerationSettings other);
};

struct TextGenerator : ManagedObject
{
    template<class T>
    using List = System::Collections::Generic::List<T>;

    // The native record; first, as in every handle object.
    void* m_Ptr;
    ManagedString* m_LastString;
    TextGenerationSettings m_LastSettings;
    Bool m_HasGenerated;
    Bool m_LastValid;
    List<UIVertex>* m_Verts;
    List<UICharInfo>* m_Characters;
    List<UILineInfo>* m_Lines;
    Bool m_CachedVerts;
    Bool m_CachedCharacters;
    Bool m_CachedLines;

    // new TextGenerator(): an initial capacity of 50.
    void Construct();
    void Construct(int32_t initialCapacity);
    void Dispose();
    void Invalidate();
    Bool Populate(ManagedString* text, TextGenerationSettings settings);
    float GetPreferredWidth(ManagedString* text, TextGenerationSettings settings);
    float GetPreferredHeight(ManagedString* text, TextGenerationSettings settings);
    List<UIVertex>* get_verts();
    List<UICharInfo>* get_characters();
    List<UILineInfo>* get_lines();
    void GetVertices(List<UIVertex>* vertices);
    void GetCharacters(List<UICharInfo>* characters);
    void GetLines(List<UILineInfo>* lines);
    Rect get_rectExtents();
    int32_t get_characterCountVisible();

    // Internal calls.
    void Init();
    void Dispose_cpp();
    static Bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator* self, ManagedString* text, Font* font, Color& color,
                                                    int32_t fontSize, float scaleFactor, float lineSpacing,
                                                    int32_t style, Bool richText, Bool resizeTextForBestFit,
                                                    int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                                    int32_t verticalOverflow, int32_t horizontalOverflow,
                                                    Bool updateBounds, int32_t anchor, float extentsX, float extentsY,
                                                    float pivotX, float pivotY, Bool generateOutOfBounds,
                                                    Bool alignByGeometry);
    void INTERNAL_get_rectExtents(Rect& value);
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    void GetVerticesInternal(ManagedObject* vertices);
    void GetCharactersInternal(ManagedObject* characters);
    void GetLinesInternal(ManagedObject* lines);

private:
    Bool PopulateWithErrors(ManagedString* text, TextGenerationSettings settings);
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Font);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::FontTextureRebuildCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::FontTextureRebuiltHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIElement);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIText);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UIVertex);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UICharInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UILineInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TextGenerationSettings);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TextGenerator);

namespace quarnapi
{
// new TextGenerator(), as scripts write it.
QuarnEngine::TextGenerator* NewTextGenerator();
// Dispose, then the base finalizer; an exception Dispose raised is raised
// again afterwards.
void TextGeneratorFinalize(ManagedObject* self);
void AddTextClasses(mr::AssemblyBuilder& assembly);
}
