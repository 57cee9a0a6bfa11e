/*
 * Lays out a string through the text module and either draws the resulting mesh or reports the
 * pixels it covers. Drawing and measuring both start from RequestGenerator, which resolves font
 * and material and yields the block's anchor offset, and both then read the transform for position
 * and scale. Each has a pixel-correct branch and a viewport-scaled branch, and the placement
 * arithmetic in the two methods must stay in step or the reported rectangle drifts from the drawn
 * text. The class also stores its fields, with small wrappers shaping the colour and the offset.
 */
#include "Runtime/Text/GUIText.h"

#include <cmath>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/OSFallbackFonts.h"
#include "Runtime/Text/TextRenderingModule.h"

namespace TextRenderingPrivate
{
namespace
{
const TransferMetaFlags kGUITextHintFlags = 0x800;
const TransferMetaFlags kGUITextOffsetFlags = 0x200000;
const TransferMetaFlags kGUITextHiddenFlags = 0x1;
const float kGUITextUnitScale = 0.05f;

// The element's colour as stored: a "ColorRGBA" whose word is hidden from
// the inspector; its bytes keep the order r, g, b, a in either byte order.
struct GUITextStoredColor
{
    ColorRGBA32& color;

    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // On a read that swaps bytes, the word arrives reversed and has to be turned back. Stored
        // bytes 10, 20, 30, 40 come in as 0x0A141E28, and the second swap gives 0x281E140A, which
        // is again r = 10 in the low byte. Without it red and alpha would trade places, as would
        // green and blue.
        transfer.SetVersion(2);
        uint32_t rgba = color.GetUInt32();
        transfer.Transfer(rgba, "rgba", kGUITextHiddenFlags);
        if (transfer.ConvertEndianess())
            rgba = (rgba >> 24) | ((rgba >> 8) & 0xFF00u) | ((rgba << 8) & 0xFF0000u) | (rgba << 24);
        color.SetUInt32(rgba);
    }
};

// The pixel offset as stored: a "Vector2f" of "x" and "y".
struct GUITextStoredVector2
{
    Vector2f& value;

    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};

// Halves round upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2. std::round would send
// -2.5 to -3, so text crossing zero would step unevenly.
float SnapToPixel(float value)
{
    return std::floor(value + 0.5f);
}

void GetTransformValues(GUIElement& element, Vector3f& outPosition, Vector3f& outScale)
{
    // The defaults stand when there is no game object or no transform, so such an element is
    // placed at the viewport origin at unit scale.
    outPosition = Vector3f(0.0f, 0.0f, 0.0f);
    outScale = Vector3f(1.0f, 1.0f, 1.0f);
    const GameObject* gameObject = element.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (const Component* transform = gameObject->GetTransform())
    {
        outPosition = static_cast<const Transform*>(transform)->GetPosition();
        outScale = static_cast<const Transform*>(transform)->GetWorldScaleLossy();
    }
}

float PixelScaleOf(const Font& font)
{
    return font.m_PixelScale;
}
}  // namespace

GUIText::GUIText(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode),
      m_Anchor(0),
      m_Alignment(0),
      m_PixelOffset(0.0f, 0.0f),
      m_LineSpacing(1.0f),
      m_TabSize(4.0f),
      m_FontSize(0),
      m_FontStyle(0),
      m_Color(255, 255, 255, 255),
      m_PixelCorrect(true),
      m_RichText(true)
{
}

GUIText::~GUIText() = default;

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the byte layout of the stored object, base fields first, so
    // moving one changes how existing data is read. The two 16-bit fields sit together and fill
    // four bytes, which keeps the floats after them aligned.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kGUITextHintFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kGUITextHintFlags);
    transfer.Transfer(m_Alignment, "m_Alignment", kGUITextHintFlags);
    // The wrappers hold references, so a read through them lands directly in the members.
    GUITextStoredVector2 offset{m_PixelOffset};
    transfer.Transfer(offset, "m_PixelOffset", kGUITextOffsetFlags);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    GUITextStoredColor color{m_Color};
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(GUIText)

void GUIText::Reset()
{
    // Text, font, material, font size, font style, colour and the rich text switch keep their
    // current values.
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelCorrect = true;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

Material* GUIText::GetMaterial() const
{
    // Resolved anew on each call and possibly a fallback. Passing the result to SetMaterial would
    // turn that fallback into the element's own reference; GetMaterialReference gives what is
    // really stored.
    Font* font = nullptr;
    Material* material = nullptr;
    GetDefaultFontAndMaterial(m_Font, m_Material, font, material);
    return material;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

Font* GUIText::GetFont() const
{
    Font* font = nullptr;
    Material* material = nullptr;
    GetDefaultFontAndMaterial(m_Font, m_Material, font, material);
    return font;
}

void GUIText::SetFont(Font* font)
{
    m_Font = PPtr<Font>(font);
}

TextMeshGenerator* GUIText::RequestGenerator(Font*& outFont, Material*& outMaterial, Vector2f& outOffset) const
{
    // The outputs are cleared first so that every early return leaves them defined. Font and
    // material may already be filled in when a later step returns null, so callers must test the
    // returned generator too.
    outFont = nullptr;
    outMaterial = nullptr;
    outOffset = Vector2f(0.0f, 0.0f);
    if (m_Text.empty())
        return nullptr;
    if (!GetDefaultFontAndMaterial(m_Font, m_Material, outFont, outMaterial))
        return nullptr;
    TextRendering::ITextRendering* module = GetITextRendering();
    if (module == nullptr)
        return nullptr;
    std::u16string text;
    ConvertUTF8toUTF16(m_Text, text);
    TextMeshGenerator* generator =
        module->GetGenerator(text, outFont, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect, m_Color, m_FontSize,
                             0.0f, m_TabSize, m_LineSpacing, 1.0f, m_FontStyle);
    if (generator == nullptr)
        return nullptr;
    // The offset depends on the measured block, so it can be taken only once the layout exists.
    const Rectf& block = generator->GetRect();
    outOffset = generator->GetAnchorPoint(Rectf{0.0f, 0.0f, -block.width, 2.0f * block.height});
    return generator;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    Font* font = nullptr;
    Material* material = nullptr;
    Vector2f offset;
    TextMeshGenerator* generator = RequestGenerator(font, material, offset);
    if (generator == nullptr || font == nullptr || material == nullptr)
        return;
    Mesh* mesh = generator->GetMesh();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    // The matrices are captured before either branch replaces the projection. All the early
    // returns lie above this point, so none of them can leave the device changed.
    SavedDeviceMatrices saved(device);

    // Centred and right-aligned text moves right by half or all of the block width; other
    // alignments do not move. In pixel-correct mode a 101-unit block shifts by 51 rather than
    // 50.5, so centring adds no half pixel.
    const float width = generator->GetRect().width;
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? SnapToPixel(width * 0.5f) : width * 0.5f;
    else if (m_Alignment == 2)
        offset.x += width;

    Vector3f position;
    Vector3f scale;
    GetTransformValues(*const_cast<GUIText*>(this), position, scale);

    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        // The rectangle starts at zero with the camera's size, so positions are relative to the
        // camera's own area. With x = 0.5, a width of 800 and a pixel offset of 3.3, the point
        // 403.3 snaps to 403. The transform's scale has no effect in this branch.
        SetPixelCorrectProjection(device, Rectf{0.0f, 0.0f, cameraRect.width, cameraRect.height}, true, false);
        const Vector3f p(SnapToPixel(position.x * cameraRect.width + m_PixelOffset.x),
                         SnapToPixel(position.y * cameraRect.height + m_PixelOffset.y), 0.0f);
        Matrix4x4f translate;
        translate.SetTranslate(p);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        Matrix4x4f shift;
        shift.SetTranslate(Vector3f(offset.x, -offset.y, 0.0f));
        // Applied right to left: shift, flip, then translate. With offset (-50, 10) and p = (400,
        // 300), the layout origin goes to (-50, -10), then (-50, 10), then (350, 310). The flip
        // makes layout y run downwards on screen.
        view = translate * flip * shift;
    }
    else
    {
        SetPixelProjection(device, -1.0f, 100.0f);
        // With scale 1 and a font pixel scale of 0.1, sx is 0.005, so a block 100 units wide spans
        // half the viewport. sy carries the flip in its sign. The pixel offset is not used here
        // and nothing is snapped.
        const float sx = scale.x * PixelScaleOf(*font) * kGUITextUnitScale;
        const float sy = scale.y * PixelScaleOf(*font) * -kGUITextUnitScale;
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(position.x + offset.x * sx, position.y - offset.y * sy, 0.0f));
        Matrix4x4f scaling;
        scaling.SetScale(Vector3f(sx, sy, 1.0f));
        view = translate * scaling;
    }
    // The whole placement goes into the view matrix, so the cached mesh is drawn without touching
    // its vertices.
    device.SetCameraViewMatrix(view);
    device.SetModelMatrix(Matrix4x4f::identity);

    const int passCount = material->GetActivePassCount();
    for (int i = 0; i < passCount; ++i)
    {
        const ShaderChannelBindings* bindings = material->ActivatePass(i, *context);
        // A pass without bindings is skipped on its own; later passes still draw.
        if (bindings == nullptr)
            continue;
        DrawMeshImmediate(*bindings, *mesh);
    }
    saved.Restore();
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = nullptr;
    Material* material = nullptr;
    Vector2f offset;
    TextMeshGenerator* generator = RequestGenerator(font, material, offset);
    if (generator == nullptr || font == nullptr)
        return Rectf{0.0f, 0.0f, 0.0f, 0.0f};

    // Both sizes stay zero without a screen manager, which collapses the scaled rectangle to
    // nothing, while the pixel-correct one keeps its size.
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        screenWidth = static_cast<float>(screen->GetWidth());
        screenHeight = static_cast<float>(screen->GetHeight());
    }
    const float w = generator->GetRect().width;
    const float h = generator->GetRect().height;
    Vector3f position;
    Vector3f scale;
    GetTransformValues(*this, position, scale);

    if (m_PixelCorrect)
    {
        const float px = SnapToPixel(position.x * screenWidth + m_PixelOffset.x);
        const float py = SnapToPixel(position.y * screenHeight + m_PixelOffset.y);
        // py + offset.y is the block's top edge, so subtracting h gives the lower edge. For py =
        // 300, offset.y = 10 and h = 20 the rectangle covers 290 to 310.
        return Rectf{px + offset.x, py + offset.y - h, w, h};
    }
    const float sx = scale.x * PixelScaleOf(*font) * kGUITextUnitScale;
    const float sy = scale.y * PixelScaleOf(*font) * -kGUITextUnitScale;
    Rectf rect{(position.x + offset.x * sx) * screenWidth, (position.y - offset.y * sy) * screenHeight,
               w * sx * screenWidth, h * sy * screenHeight};
    // A positive y scale makes sy negative, so y is the top edge and the height is below zero. A y
    // of 300 with height -20 becomes 280 with height 20.
    if (rect.height < 0.0f)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

void GUIText::RegisterClass()
{
    RegisterObjectClass<GUIText>(false);
}
}  // namespace TextRenderingPrivate
