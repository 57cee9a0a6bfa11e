/*
 * Draws the textures of a GUI skin from a table of colours, fills a script object with its
 * built-in styles from a second table, and hands the lot to a serialized file builder under fixed
 * identifiers. The style table refers to textures by name, and the names become instance IDs when
 * a style is made, so the textures have to exist first. A host installed for the lifetime of the
 * skin object tells the script field code which class is the style class. What AddTo creates is
 * recorded in one list, which the destructor empties from the back.
 */
#include "Tools/SampleData/SampleSkin.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGUISkin.h"
#include "ScriptingAPI/ManagedText.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
namespace qe = QuarnEngine;

const int64_t kSkinIdentifier = 11000;
const int64_t kSkinScriptIdentifier = 12001;
// With a frame of 2 texels on each side, the fill is a 12 x 12 square in the middle.
const int kTextureSize = 16;
const int kFrameWidth = 2;

struct SkinTexture
{
    int64_t identifier;
    // This is also the key by which the style table finds the texture. The comparison is exact,
    // spaces included, so a name must be spelt the same in both tables.
    const char* name;  // The catalog's name less "GameSkin/" and ".png".
    // Red, green, blue and alpha from 0 to 255; an alpha of 217 comes out as about 0.85.
    unsigned char fill[4];
    unsigned char frame[4];
};

// In the catalog's order (11001 to 11026).
const SkinTexture kTextures[] = {
    {11001, "box", {51, 51, 51, 217}, {128, 128, 128, 255}},
    {11002, "button active", {64, 64, 77, 255}, {179, 179, 179, 255}},
    {11003, "button hover", {115, 115, 128, 255}, {179, 179, 179, 255}},
    {11004, "button on hover", {102, 140, 179, 255}, {179, 179, 179, 255}},
    {11005, "button on", {77, 115, 153, 255}, {153, 153, 153, 255}},
    {11006, "button", {89, 89, 97, 255}, {153, 153, 153, 255}},
    {11007, "horizontal scrollbar thumb", {140, 140, 140, 255}, {89, 89, 89, 255}},
    {11008, "horizontal scrollbar", {38, 38, 38, 255}, {89, 89, 89, 255}},
    {11009, "horizontalslider", {38, 38, 38, 255}, {89, 89, 89, 255}},
    {11010, "slider thumb active", {115, 115, 115, 255}, {204, 204, 204, 255}},
    {11011, "slider thumb", {140, 140, 140, 255}, {204, 204, 204, 255}},
    {11012, "slidert humb hover", {166, 166, 166, 255}, {230, 230, 230, 255}},
    {11013, "toggle active", {64, 64, 77, 255}, {179, 179, 179, 255}},
    {11014, "toggle hover", {115, 115, 128, 255}, {179, 179, 179, 255}},
    {11015, "toggle on hover", {128, 179, 230, 255}, {179, 179, 179, 255}},
    {11016, "toggle on", {102, 153, 204, 255}, {153, 153, 153, 255}},
    {11017, "toggle on active", {77, 128, 179, 255}, {179, 179, 179, 255}},
    {11018, "toggle", {89, 89, 97, 255}, {153, 153, 153, 255}},
    {11019, "vertical scrollbar thumb", {140, 140, 140, 255}, {89, 89, 89, 255}},
    {11020, "vertical scrollbar", {38, 38, 38, 255}, {89, 89, 89, 255}},
    {11021, "verticalslider", {38, 38, 38, 255}, {89, 89, 89, 255}},
    {11022, "window on", {46, 46, 56, 242}, {153, 153, 179, 255}},
    {11023, "window", {38, 38, 46, 242}, {115, 115, 128, 255}},
    {11024, "textfield", {26, 26, 26, 255}, {115, 115, 115, 255}},
    {11025, "textfield on", {26, 26, 26, 255}, {204, 204, 230, 255}},
    {11026, "textfield hover", {26, 26, 26, 255}, {153, 153, 153, 255}},
};
// Taken from the table itself, so the loops over the textures follow when a row is added.
const int kTextureCount = sizeof(kTextures) / sizeof(kTextures[0]);

// A style slot's look: the textures of its eight states (by their names
// here, null for none), its four offsets (left, right, top, bottom), text
// colour, alignment, flags and fixed sizes.
struct SkinStyle
{
    // The button and toggle rows show the order: plain, hover and active at 0 to 2, then "on", "on
    // hover" and "on active" at 4 to 6. A row that lists fewer names leaves the rest null, which
    // means no background for those states.
    const char* states[GUIStyle::kStateCount];
    int border[4];
    int margin[4];
    int padding[4];
    int overflow[4];
    float text;  // Grey level of every state's text.
    int alignment;
    bool wordWrap;
    int clipping;
    // The window is the one row that sets this: -18, against a top padding of 20.
    float contentOffsetY;
    // Zero where a row sets no size. Horizontal and vertical controls swap the two: the horizontal
    // slider's thumb is 10 x 12 and the vertical one's is 12 x 10.
    float fixedWidth;
    float fixedHeight;
    // The horizontal slider and scroll bar stretch in width and the vertical ones in height; the
    // slider thumbs and the scroll bar buttons stretch in neither.
    bool stretchWidth;
    bool stretchHeight;
};

// Alignments: 0 upper left, 1 upper centre, 3 middle left, 4 middle centre.
const SkinStyle kStyles[qe::GUISkin::kBuiltinStyleCount] = {
    // box
    {{"box"}, {6, 6, 6, 6}, {4, 4, 4, 4}, {4, 4, 4, 4}, {}, 0.8f, 1, false, 0, 0, 0, 0, true, false},
    // button
    {{"button", "button hover", "button active", nullptr, "button on", "button on hover", "button active"},
     {6, 6, 4, 4}, {4, 4, 4, 4}, {6, 6, 3, 3}, {}, 0.9f, 4, false, 0, 0, 0, 0, true, false},
    // toggle
    {{"toggle", "toggle hover", "toggle active", nullptr, "toggle on", "toggle on hover", "toggle on active"},
     {14, 0, 14, 0}, {4, 4, 4, 4}, {15, 0, 3, 0}, {-1, 0, -4, 0}, 0.9f, 0, false, 0, 0, 0, 0, true, false},
    // label
    {{}, {}, {4, 4, 4, 4}, {3, 3, 3, 3}, {}, 0.9f, 0, true, 0, 0, 0, 0, true, false},
    // textfield
    {{"textfield", "textfield hover", nullptr, "textfield on", "textfield on"},
     {3, 3, 3, 3}, {4, 4, 4, 4}, {3, 3, 3, 3}, {}, 0.8f, 0, false, 1, 0, 0, 0, true, false},
    // textarea
    {{"textfield", "textfield hover", nullptr, "textfield on", "textfield on"},
     {3, 3, 3, 3}, {4, 4, 4, 4}, {3, 3, 3, 3}, {}, 0.8f, 0, true, 1, 0, 0, 0, true, false},
    // window
    {{"window", nullptr, nullptr, nullptr, "window on"},
     {8, 8, 18, 8}, {}, {8, 8, 20, 8}, {}, 0.9f, 1, false, 0, -18, 0, 0, true, false},
    // horizontalslider
    {{"horizontalslider"}, {3, 3, 0, 0}, {4, 4, 4, 4}, {-1, -1, 0, 0}, {0, 0, -4, -4}, 0.9f, 0, false, 1, 0, 0, 12, true, false},
    // horizontalsliderthumb
    {{"slider thumb", "slidert humb hover", "slider thumb active"},
     {4, 4, 0, 0}, {}, {7, 7, 0, 0}, {}, 0.9f, 0, false, 1, 0, 10, 12, false, false},
    // verticalslider
    {{"verticalslider"}, {0, 0, 3, 3}, {4, 4, 4, 4}, {0, 0, -1, -1}, {-4, -4, 0, 0}, 0.9f, 0, false, 1, 0, 12, 0, false, true},
    // verticalsliderthumb
    {{"slider thumb", "slidert humb hover", "slider thumb active"},
     {0, 0, 4, 4}, {}, {0, 0, 7, 7}, {}, 0.9f, 0, false, 1, 0, 12, 10, false, false},
    // horizontalscrollbar
    {{"horizontal scrollbar"}, {9, 9, 0, 0}, {4, 4, 1, 4}, {}, {}, 0.9f, 0, false, 1, 0, 0, 15, true, false},
    // horizontalscrollbarthumb
    {{"horizontal scrollbar thumb"}, {6, 6, 0, 0}, {}, {8, 8, 0, 0}, {0, 0, -1, 1}, 0.9f, 0, false, 1, 0, 0, 13, true, false},
    // horizontalscrollbarleftbutton
    {{}, {}, {}, {}, {}, 0.9f, 0, false, 0, 0, 0, 0, false, false},
    // horizontalscrollbarrightbutton
    {{}, {}, {}, {}, {}, 0.9f, 0, false, 0, 0, 0, 0, false, false},
    // verticalscrollbar
    {{"vertical scrollbar"}, {0, 0, 9, 9}, {1, 4, 4, 4}, {0, 0, 1, 1}, {}, 0.9f, 0, false, 1, 0, 15, 0, false, true},
    // verticalscrollbarthumb
    {{"vertical scrollbar thumb"}, {0, 0, 6, 6}, {}, {0, 0, 6, 6}, {-1, -1, 0, 0}, 0.9f, 0, false, 1, 0, 13, 0, false, true},
    // verticalscrollbarupbutton
    {{}, {}, {}, {}, {}, 0.9f, 0, false, 0, 0, 0, 0, false, false},
    // verticalscrollbardownbutton
    {{}, {}, {}, {}, {}, 0.9f, 0, false, 0, 0, 0, 0, false, false},
    // scrollview
    {{}, {}, {}, {}, {}, 0.9f, 0, false, 0, 0, 0, 0, true, false},
};

// Returns null when the registry cannot make the object. Callers cast the result to a class of
// their choice, so that class must be the one the ID stands for.
Object* Create(int32_t classID, const char* name)
{
    Object* object =
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->SetName(name);
    return object;
}

// Takes a reference to exactly four bytes, so an array of another length does not compile. 51
// becomes 0.2 and 255 becomes 1.
ColorRGBAf Colour(const unsigned char (&bytes)[4])
{
    return ColorRGBAf(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}

// Null means that the object could not be created. When its storage cannot be set up, the texture
// is still returned, undrawn, so that AddTo can record it for deletion; AddTo tells this case by
// the width.
Texture2D* MakeSkinTexture(const SkinTexture& entry)
{
    Texture2D* texture = static_cast<Texture2D*>(Create(CLASS_Texture2D, entry.name));
    if (texture == nullptr || !texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32, 0, 1, 1, nullptr))
        return texture;
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(kTextureSize * kTextureSize));
    for (int y = 0; y < kTextureSize; ++y)
    {
        for (int x = 0; x < kTextureSize; ++x)
        {
            // The frame covers columns and rows 0, 1, 14 and 15. The picture is the same upside
            // down, so the direction of the rows does not matter here.
            const bool frame = x < kFrameWidth || y < kFrameWidth || x >= kTextureSize - kFrameWidth ||
                               y >= kTextureSize - kFrameWidth;
            pixels[static_cast<size_t>(y * kTextureSize + x)] = Colour(frame ? entry.frame : entry.fill);
        }
    }
    texture->SetPixels(0, 0, kTextureSize, kTextureSize, kTextureSize * kTextureSize, pixels.data(), 0, 0);
    return texture;
}

// The values go in by position: left, right, top, bottom, the order used in the style table.
RectOffset Offset(const int (&values)[4])
{
    return RectOffset{values[0], values[1], values[2], values[3]};
}

// A new style holding the slot's look; textures by the names above.
qe::GUIStyle* MakeStyle(const SkinStyle& look, const std::vector<Texture2D*>& textures, InstanceID font)
{
    // Construct has to run before the next line, which reads the native record through m_Ptr. The
    // unqualified GUIStyle is that record, while qe::GUIStyle is the script object around it.
    qe::GUIStyle* style = mr::New<qe::GUIStyle>();
    style->Construct();
    GUIStyle& record = *static_cast<GUIStyle*>(style->m_Ptr);
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        // Set before the test for a texture, so that states without a background get their text
        // colour too.
        record.m_States[i].m_TextColor = ColorRGBAf(look.text, look.text, look.text, 1.0f);
        if (look.states[i] == nullptr)
            continue;
        // The position in kTextures is also the position in the textures list, so the list must be
        // complete and in table order. For example, "button on hover" is found at index 3 and
        // gives the ID of the texture stored as 11004.
        for (int t = 0; t < kTextureCount; ++t)
        {
            // Comparing as a std::string compares the characters; two plain char pointers would
            // compare addresses.
            if (std::string(kTextures[t].name) == look.states[i])
                record.m_States[i].m_Background = textures[static_cast<size_t>(t)]->GetInstanceID();
        }
    }
    // The four slots hold border, margin, padding and overflow, in that order.
    record.m_Offsets[0] = Offset(look.border);
    record.m_Offsets[1] = Offset(look.margin);
    record.m_Offsets[2] = Offset(look.padding);
    record.m_Offsets[3] = Offset(look.overflow);
    record.m_Font = font;
    record.m_Alignment = look.alignment;
    record.m_WordWrap = look.wordWrap ? 1 : 0;
    record.m_TextClipping = look.clipping;
    // Just y is written; x keeps the value the new record came with.
    record.m_ContentOffset.y = look.contentOffsetY;
    record.m_FixedWidth = look.fixedWidth;
    record.m_FixedHeight = look.fixedHeight;
    record.m_StretchWidth = look.stretchWidth ? 1 : 0;
    record.m_StretchHeight = look.stretchHeight ? 1 : 0;
    return style;
}
}  // namespace

// The GUI module as far as writing script fields needs it: it names the
// style class, so that the skin's style fields are stored as styles.
class SampleBuiltinSkin::StyleFieldsHost : public ScriptGUIHost
{
public:
    // Installs itself and keeps the host that was there before, so that the destructor can put it
    // back. Where several such hosts overlap, they have to go in the reverse order of their
    // making, or an older host would be put back too early.
    StyleFieldsHost() : m_Previous(SetScriptGUIHost(this)) {}
    ~StyleFieldsHost() override { SetScriptGUIHost(m_Previous); }
    // A copy would put the previous host back when it is destroyed, while the first object still
    // counts on being installed.
    StyleFieldsHost(const StyleFieldsHost&) = delete;
    StyleFieldsHost& operator=(const StyleFieldsHost&) = delete;
    int32_t GetGUITargetMask(ManagedClass*) override { return 1; }
    // The GUI calls from here on do nothing, as no GUI pass is run through this host.
    void RegisterGUINode(BehaviourListNode&) override {}
    void RunGUIPass(MonoBehaviour&, MonoBehaviourGUIState*&, ManagedMethod*, InstanceID, void*) override {}
    void DestroyGUIState(MonoBehaviourGUIState*) override {}
    // The one answer that writing the skin depends on: fields of this class are stored as styles.
    ManagedClass* GetGUIStyleClass() override { return mr::ClassOf<qe::GUIStyle>(); }

private:
    ScriptGUIHost* m_Previous;
};

SampleBuiltinSkin::SampleBuiltinSkin() : m_Host(new StyleFieldsHost()) {}

// Deletes in reverse order of creation: the skin, its script, then the textures from last to
// first. The entries are recorded before they are checked, so some can be null. The host is a
// member and is destroyed after this body, so it is still installed during the deletions.
SampleBuiltinSkin::~SampleBuiltinSkin()
{
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
    {
        if (*it != nullptr)
            DeleteObject(*it);
    }
}

// Creates the objects, then fills the styles, then adds to the builder. Both failure returns come
// before the first call on the builder, so a failed call adds nothing to it; what was created by
// then waits for the destructor.
bool SampleBuiltinSkin::AddTo(SerializedFileBuilder& builder, Object& builtinFont)
{
    if (mr::ClassOf<qe::GUISkin>() == nullptr)
    {
        std::fprintf(stderr, "SampleData: the built-in skin needs the engine's API assembly\n");
        return false;
    }
    // Kept in the order of kTextures, which MakeStyle and the last loop below rely on.
    std::vector<Texture2D*> textures;
    bool made = true;
    for (const SkinTexture& entry : kTextures)
    {
        textures.push_back(MakeSkinTexture(entry));
        m_Made.push_back(textures.back());
        // A texture whose setup failed is not null, so its width is checked as well. One bad
        // texture is enough to fail the whole skin, but the loop still runs to its end.
        made = made && textures.back() != nullptr && textures.back()->GetWidth() == kTextureSize;
    }
    MonoScript* script = static_cast<MonoScript*>(Create(CLASS_MonoScript, "GUISkin"));
    MonoBehaviour* skin = static_cast<MonoBehaviour*>(Create(CLASS_MonoBehaviour, "GameSkin"));
    m_Made.push_back(script);
    m_Made.push_back(skin);
    qe::GUISkin* instance = nullptr;
    // The steps build on each other: the script is told which class it stands for, its cache is
    // rebuilt, the behaviour is given the script, and then the behaviour is asked for its
    // instance.
    if (made && script != nullptr && skin != nullptr)
    {
        script->Init("", "GUISkin", "QuarnEngine", "QuarnEngine.dll", false);
        script->RebuildScriptCache();
        skin->SetScript(script->GetInstanceID());
        instance = static_cast<qe::GUISkin*>(skin->GetInstance());
    }
    // This single test covers the earlier failures too: with a bad texture or a missing object,
    // the block above is skipped and the instance stays null.
    if (instance == nullptr)
    {
        std::fprintf(stderr, "SampleData: the built-in skin's objects cannot be made\n");
        return false;
    }
    instance->m_Font = static_cast<qe::Font*>(ManagedWrapperForObject(&builtinFont));
    // The slot number picks the row of kStyles, the style's name and the field of the skin, so the
    // rows must stay in the order of the skin's slots.
    for (int slot = 0; slot < qe::GUISkin::kBuiltinStyleCount; ++slot)
    {
        qe::GUIStyle* style = MakeStyle(kStyles[slot], textures, builtinFont.GetInstanceID());
        style->set_name(mr::StringFromUtf8(qe::GUISkin::BuiltinStyleName(slot)));
        instance->StyleSlot(slot) = style;
    }
    // An array of length 0 rather than null: the skin has a list of custom styles, and it is
    // empty.
    instance->m_CustomStyles = static_cast<ManagedArrayOf<qe::GUIStyle*>*>(mr::ArrayNew(mr::ClassOf<qe::GUIStyle>(), 0));
    // The script type is registered by the script's identifier, which is why it can be named here
    // before the script object itself is added on the next line.
    builder.AddObject(kSkinIdentifier, *skin, builder.AddScriptType(0, kSkinScriptIdentifier));
    builder.AddObject(kSkinScriptIdentifier, *script);
    // Each texture goes in under the identifier of its own table row, 11001 for "box" up to 11026
    // for "textfield hover".
    for (int t = 0; t < kTextureCount; ++t)
        builder.AddObject(kTextures[t].identifier, *textures[static_cast<size_t>(t)]);
    return true;
}
