// The screen text element's stored form in both byte orders, its type tree
// with the names, types and flags it carries, its defaults, and the font and
// material it draws with.
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/Testing/FontTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using TextRenderingPrivate::GUIText;

namespace
{
// Registers each base class before the classes derived from it, ending with GUIText. Material is
// included because the tests create materials for the element to refer to.
class Text_GUIText : public fonttest::FontTest
{
protected:
    void RegisterMoreClasses() override
    {
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Material::RegisterClass();
        GUIElement::RegisterClass();
        GUIText::RegisterClass();
    }
};
}  // namespace

TEST_F(Text_GUIText, DefaultsAreWhiteRichPixelCorrectTextAtUnitSpacingAndTabsOfFour)
{
    GUIText* text = Make<GUIText>();
    // Reset leaves font size, font style, colour and the rich text switch alone, so the checks on
    // those four cover the constructor's values.
    text->Reset();
    EXPECT_EQ(text->GetText(), "");
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_EQ(text->GetPixelOffset(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(text->GetLineSpacing(), 1.0f);
    EXPECT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_EQ(text->GetFontSize(), 0);
    EXPECT_EQ(text->GetFontStyle(), 0);
    EXPECT_EQ(text->GetColor(), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(text->GetPixelCorrect());
    EXPECT_TRUE(text->GetRichText());
}

TEST_F(Text_GUIText, StoredFormKeepsTheColourBytesInOrderInBothByteOrders)
{
    // Real objects supply the two references, so the IDs read back are compared with ones that
    // exist.
    const InstanceID font = Make()->GetInstanceID();
    const InstanceID material = Make<Material>()->GetInstanceID();
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // The stream is written by hand in the order GUIText::Transfer visits its fields, after
        // the base classes' own. A field added or moved there needs the same change here.
        settingstest::StreamBuilder b(bigEndian);
        b.Reference(0);  // m_GameObject
        b.Bool(true);    // m_Enabled
        // The bool takes one byte, and the string that follows starts on an aligned position.
        b.Pad();
        b.String("Hi\xC3\xA9");  // five bytes, padded to eight
        // 0xFFFE is -2 as a signed 16-bit value, which shows that the sign survives widening to
        // int32_t. The bytes are placed by hand: 7 is 07 00 in little-endian order and 00 07 in
        // big-endian order.
        for (uint16_t value : {uint16_t(7), uint16_t(0xFFFE)})  // m_Anchor 7, m_Alignment -2
        {
            b.Byte(static_cast<uint8_t>(bigEndian ? value >> 8 : value));
            b.Byte(static_cast<uint8_t>(bigEndian ? value : value >> 8));
        }
        // In order: pixel offset x and y, line spacing, tab size.
        for (float value : {1.5f, -2.5f, 1.25f, 8.0f})
            b.Float(value);
        b.Reference(font);
        b.Reference(material);
        b.Int(24);
        b.Int(3);
        // Unlike the integers above, these four bytes are written in the same order for both
        // streams. That is the rule GUITextStoredColor keeps with its extra swap, and without that
        // swap the big-endian pass would read 40, 30, 20, 10.
        for (uint8_t byte : {10, 20, 30, 40})
            b.Byte(byte);
        b.Bool(false);
        b.Bool(true);

        GUIText* read = Make<GUIText>();
        const serializetest::ReadResult result =
            bigEndian ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(b.bytes, *read)
                      : serializetest::ReadBytes<BinaryReadTransfer>(b.bytes, *read);
        EXPECT_FALSE(result.failed);
        // Ending exactly at the last byte catches a field that is missing or surplus at the end,
        // which the value checks alone could miss.
        EXPECT_EQ(result.endPosition, b.bytes.size());
        EXPECT_EQ(read->GetText(), "Hi\xC3\xA9");
        EXPECT_EQ(read->GetAnchor(), 7);
        EXPECT_EQ(read->GetAlignment(), -2);
        EXPECT_EQ(read->GetPixelOffset(), Vector2f(1.5f, -2.5f));
        EXPECT_EQ(read->GetLineSpacing(), 1.25f);
        EXPECT_EQ(read->GetTabSize(), 8.0f);
        EXPECT_EQ(read->GetFontReference().GetInstanceID(), font);
        EXPECT_EQ(read->GetMaterialReference().GetInstanceID(), material);
        EXPECT_EQ(read->GetFontSize(), 24);
        EXPECT_EQ(read->GetFontStyle(), 3);
        EXPECT_EQ(read->GetColor(), ColorRGBA32(10, 20, 30, 40));
        EXPECT_FALSE(read->GetPixelCorrect());
        EXPECT_TRUE(read->GetRichText());
        // WriteObjectBytes is given no byte order, so its output is compared with the
        // little-endian stream only.
        if (!bigEndian)
            EXPECT_EQ(serializetest::WriteObjectBytes(*read), b.bytes);
    }
}

TEST_F(Text_GUIText, TypeTreeNamesTypesVersionsAndFlags)
{
    GUIText* text = Make<GUIText>();
    TypeTree tree;
    BuildObjectTypeTree(*text, tree, kNoTransferOptions);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 3);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    // The first two entries come from the base classes. Later checks address fields by their index
    // in this list (2 to 4 for text, anchor and alignment, 5 for the pixel offset, 12 for the
    // colour), so inserting an entry means renumbering them.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Enabled", "UInt8"},       {"m_Text", "string"},
        {"m_Anchor", "SInt16"},               {"m_Alignment", "SInt16"},    {"m_PixelOffset", "Vector2f"},
        {"m_LineSpacing", "float"},           {"m_TabSize", "float"},       {"m_Font", "PPtr<Font>"},
        {"m_Material", "PPtr<Material>"},     {"m_FontSize", "int"},        {"m_FontStyle", "int"},
        {"m_Color", "ColorRGBA"},             {"m_PixelCorrect", "bool"},   {"m_RichText", "bool"}};
    // Stops the test on a mismatch, since the loop and the fixed indices below would otherwise
    // reach past the end of a list.
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].first);
        EXPECT_STREQ(fields[i].Name(), expected[i].first);
        EXPECT_STREQ(fields[i].Type(), expected[i].second);
    }
    for (size_t i : {2u, 3u, 4u})
        EXPECT_EQ(fields[i].GetNode()->m_MetaFlag & 0x800u, 0x800u) << expected[i].first;
    EXPECT_EQ(fields[5].GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    const std::vector<TypeTreeIterator> textNodes = settingstest::ChildrenOf(fields[2]);
    // Also an assertion that stops the test, because the next line takes the first element.
    ASSERT_FALSE(textNodes.empty());
    EXPECT_STREQ(textNodes[0].Name(), "Array");
    EXPECT_EQ(textNodes[0].GetNode()->m_MetaFlag & 0x1u, 0x1u);
    // The colour has its own version, set in GUITextStoredColor and separate from the element's
    // version 3 at the root.
    EXPECT_EQ(fields[12].GetNode()->m_Version, 2);
    const std::vector<TypeTreeIterator> colour = settingstest::ChildrenOf(fields[12]);
    // The colour is a single 32-bit word in the tree, not four channels, and that word carries the
    // hidden flag.
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_STREQ(colour[0].Name(), "rgba");
    EXPECT_STREQ(colour[0].Type(), "unsigned int");
    EXPECT_EQ(colour[0].GetNode()->m_MetaFlag & 0x1u, 0x1u);
}

TEST_F(Text_GUIText, ItsOwnFontAndMaterialComeFirstAndAFontLendsItsMaterial)
{
    GUIText* text = Make<GUIText>();
    Font* font = Make();
    Material* fontMaterial = Make<Material>();
    Material* own = Make<Material>();
    // The font's material is set while the element has none of its own, so the first GetMaterial
    // check must go through the font, and the later one shows that the element's own material
    // wins.
    font->m_DefaultMaterial = fontMaterial;
    text->SetFont(font);
    EXPECT_EQ(text->GetFont(), font);
    EXPECT_EQ(text->GetMaterial(), fontMaterial) << "a missing material takes the font's";
    text->SetMaterial(own);
    EXPECT_EQ(text->GetMaterial(), own);
    text->SetMaterial(nullptr);
    // Checks the stored reference instead of GetMaterial, which would resolve to a fallback and
    // hide whether the reference had been cleared.
    EXPECT_EQ(text->GetMaterialReference().GetInstanceID(), kInstanceIDNone);
}
