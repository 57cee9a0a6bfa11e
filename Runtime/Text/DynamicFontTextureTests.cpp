// The dynamic font texture: packing read back from the texture's CPU-side
// image on a recording device, the region uploads of devices that patch,
// rebuilds and growth, the size limit, and the rebuild notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Text/FormatStack.h"
#include "Runtime/Text/Testing/DynamicFontTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::FormatChange;
using TextRenderingPrivate::FormatStack;

using TextRenderingPrivate::Font;

namespace
{
// Checks what a dynamic font does with its texture as text is requested: where glyphs are packed,
// what is uploaded, and when the texture is rebuilt, grown or refused. A test makes a font, sets
// the fake frame clock or device capabilities, requests characters, then compares the font's
// records with texels, recorded device calls or captured log lines. Uv rectangles are turned back
// into whole texels so that packing can be checked exactly. Rebuilds are seen through two hooks, a
// handler that is given the font and a listener without arguments, whose static counters must be
// zeroed before the step being measured.
class Text_DynamicFontTexture : public fonttest::DynamicFontTest
{
};

// Texel rectangle of a record's uv rectangle.
struct TexelRect
{
    // x and y are the corner with the lowest coordinates; the size includes the padding around the
    // glyph.
    int x, y, width, height;
};

// A record's uv height is negative and uv.y is the far edge, so the height is negated and then
// taken off y. With a 256 texture, uv.y = 0.0625 and uv.height = -0.0625 give height 16 and y = 16
// - 16 = 0. Rounding, not truncation, keeps a product such as 7.9999 from losing a texel.
TexelRect TexelsOf(const CharacterInfo& info, int texWidth, int texHeight)
{
    TexelRect r;
    r.x = static_cast<int>(std::lround(info.uv.x * texWidth));
    r.width = static_cast<int>(std::lround(info.uv.width * texWidth));
    r.height = static_cast<int>(std::lround(-info.uv.height * texHeight));
    r.y = static_cast<int>(std::lround(info.uv.y * texHeight)) - r.height;
    return r;
}

// Shared by several tests, so each one sets it to zero before it installs the handler.
int CountFontRebuilt = 0;
void CountRebuilt(TextRenderingPrivate::Font&)
{
    ++CountFontRebuilt;
}
}  // namespace

TEST_F(Text_DynamicFontTexture, AwakeResetsTheTextureToAClearedAlpha8OfTheStartSize)
{
    // No text is requested here, so everything checked below comes from loading the font alone.
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    Texture2D* texture = TextureOf(*font);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_TRUE(texture->IsReadable());
    const std::vector<uint8_t> pixels = ReadTexture(*font);
    // The size has to be asserted first: all_of is true for an empty range, so an empty read would
    // pass as a cleared texture.
    ASSERT_EQ(pixels.size(), 256u * 256u);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; }));
    // Pages of the smallest power of two at least 8 x the font size.
    EXPECT_EQ(font->m_PageSize, 128);
}

TEST_F(Text_DynamicFontTexture, GlyphsSideBySideHaveTouchingUVRectanglesWithTheirPadding)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16, 1, 0);
    ASSERT_TRUE(Request(*font, fonttest::U16("il")));
    // Records are looked up by character and size; the size is 16 because the request gave none
    // and the font's own size applies.
    const CharacterInfo* i = Record(*font, 'i', 16);
    const CharacterInfo* l = Record(*font, 'l', 16);
    ASSERT_NE(i, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(i->flipped);
    const TexelRect a = TexelsOf(*i, 256, 256);
    const TexelRect b = TexelsOf(*l, 256, 256);
    // 'i' goes to the corner (0, 0); 'l' to the corner right of it.
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    // No gap is expected: the padding is part of each uv rectangle, so the next glyph starts
    // exactly where the previous rectangle ends.
    EXPECT_EQ(b.x, a.x + a.width);
    EXPECT_EQ(b.y, 0);

    // The padding ring is empty, the glyph inside it is not.
    const std::vector<uint8_t> pixels = ReadTexture(*font);
    // Rows are 256 bytes long, one byte per texel.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 256 + x]; };
    for (const TexelRect& r : {a, b})
    {
        int inside = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
        {
            for (int x = r.x; x < r.x + r.width; ++x)
            {
                // With a padding of 1 the ring is one texel wide: the first and last row and
                // column of the rectangle.
                const bool ring = x == r.x || y == r.y || x == r.x + r.width - 1 || y == r.y + r.height - 1;
                if (ring)
                    EXPECT_EQ(at(x, y), 0) << x << ", " << y;
                else
                    inside += at(x, y) != 0 ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 0);
    }
    // The vert rectangle grew by the padding.
    TextRenderingPrivate::RenderedGlyph glyph;
    // Rendering the same glyph directly gives its measures without padding, to compare with the
    // stored record.
    ASSERT_TRUE(TextRenderingPrivate::RenderGlyph(*font, 'l', 16, 1.0f, 0, glyph));
    // The vert height is negative, measured down from the top edge. One texel of padding per side
    // therefore moves x by -1 and the top by +1, widens by 2, and takes 2 off the height: -12
    // becomes -14.
    EXPECT_FLOAT_EQ(l->vert.x, glyph.vert.x - 1);
    EXPECT_FLOAT_EQ(l->vert.y, glyph.vert.y + 1);
    EXPECT_FLOAT_EQ(l->vert.width, glyph.vert.width + 2);
    EXPECT_FLOAT_EQ(l->vert.height, glyph.vert.height - 2);
    EXPECT_EQ(b.width, glyph.width + 2);
    EXPECT_EQ(b.height, glyph.rows + 2);
}

TEST_F(Text_DynamicFontTexture, AWideGlyphIsStoredTurnedAndFlipped)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16, 1, 0);
    TextRenderingPrivate::RenderedGlyph glyph;
    ASSERT_TRUE(TextRenderingPrivate::RenderGlyph(*font, '-', 16, 1.0f, 0, glyph));
    // The test depends on the dash being wider than it is tall; an upright glyph would make the
    // checks below meaningless.
    ASSERT_GT(glyph.width, glyph.rows);
    const int W = glyph.width, H = glyph.rows;
    std::vector<uint8_t> upright(static_cast<size_t>(W) * H);
    // Copied row by row because the bitmap's rows are pitch bytes apart, which may be more than
    // the W bytes that hold pixels.
    for (int j = 0; j < H; ++j)
        std::memcpy(upright.data() + static_cast<size_t>(j) * W, glyph.bitmap + static_cast<size_t>(j) * glyph.pitch, W);

    ASSERT_TRUE(Request(*font, fonttest::U16("-")));
    const CharacterInfo* dash = Record(*font, '-', 16);
    ASSERT_NE(dash, nullptr);
    EXPECT_TRUE(dash->flipped);
    // The vert rectangle still describes the upright glyph.
    EXPECT_FLOAT_EQ(dash->vert.width, static_cast<float>(W + 2));
    const TexelRect r = TexelsOf(*dash, 256, 256);
    // Width and height change places in the texture, each with a texel of padding on both sides.
    EXPECT_EQ(r.width, H + 2);
    EXPECT_EQ(r.height, W + 2);
    const std::vector<uint8_t> pixels = ReadTexture(*font);
    for (int j = 0; j < H; ++j)
    {
        for (int i = 0; i < W; ++i)
        {
            // Source column i picks the row and source row j the column, both reversed; the + 1
            // steps over the padding. For W = 5 and H = 2, source (0, 0) lands at row 4, column 1
            // inside the padding, and source (4, 1) at row 0, column 0.
            const int row = r.y + 1 + (W - 1 - i);
            const int column = r.x + 1 + (H - 1 - j);
            ASSERT_EQ(pixels[static_cast<size_t>(row) * 256 + column], upright[static_cast<size_t>(j) * W + i])
                << i << ", " << j;
        }
    }
}

TEST_F(Text_DynamicFontTexture, PatchingDevicesGetOneZeroFillAndOneRegionPerGlyphButNoneForASpace)
{
    // Set before the font is made, because the texture is set up while the font loads and is
    // expected to be unreadable from then on.
    GetGraphicsCapabilities().updatesTexturesThroughImage = false;
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16, 1, 0);
    EXPECT_FALSE(TextureOf(*font)->IsReadable());
    // The arguments after the texture and the pixels.
    auto patches = [&] {
        // The whole call log is scanned again on each use, so the count runs from the font's
        // creation and does not restart between requests.
        std::vector<std::string> found;
        for (const RecordedGfxCall& call : m_Device.GetCalls())
        {
            if (std::string(call.name) != "PatchTexture2DRegion")
                continue;
            std::string text;
            for (size_t k = 2; k < call.arguments.size(); ++k)
                text += (k > 2 ? ", " : "") + call.arguments[k].text;
            found.push_back(text);
        }
        return found;
    };
    ASSERT_EQ(patches().size(), 1u);
    // The first number is the byte count, 256 x 256 at one byte per texel; the 0, 0, 256, 256 in
    // the middle is the region, here the whole texture.
    EXPECT_EQ(patches()[0], "65536, 0, 0, 0, 256, 256, 1, 0");

    ASSERT_TRUE(Request(*font, fonttest::U16(" ")));
    const CharacterInfo* space = Record(*font, ' ', 16);
    ASSERT_NE(space, nullptr);
    EXPECT_GT(space->advance, 0.0f);
    // Still only the zero fill: a space has a record and an advance but no pixels to send.
    EXPECT_EQ(patches().size(), 1u);
    // The space still took a cell of 2 x padding.
    const TexelRect cell = TexelsOf(*space, 256, 256);
    EXPECT_EQ(cell.width, 2);
    EXPECT_EQ(cell.height, 2);

    // Both the repeated letter and the space already present must cost nothing, so this adds a
    // single region for 'l'.
    ASSERT_TRUE(Request(*font, fonttest::U16("l l")));
    TextRenderingPrivate::RenderedGlyph glyph;
    ASSERT_TRUE(TextRenderingPrivate::RenderGlyph(*font, 'l', 16, 1.0f, 0, glyph));
    const TexelRect l = TexelsOf(*Record(*font, 'l', 16), 256, 256);
    ASSERT_EQ(patches().size(), 2u);
    // The region is the bare glyph, one texel inside its cell. The padding ring is not part of the
    // upload, so its zeros come from the earlier fill.
    EXPECT_EQ(patches()[1], std::to_string(glyph.width * glyph.rows) + ", 0, " + std::to_string(l.x + 1) + ", " +
                                std::to_string(l.y + 1) + ", " + std::to_string(glyph.width) + ", " +
                                std::to_string(glyph.rows) + ", 1, 0");
}

TEST_F(Text_DynamicFontTexture, CharactersBelow32AndStaticFontsNeverReachTheTexture)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    // Codes 9, 10 and 13 are skipped without making the request fail.
    ASSERT_TRUE(Request(*font, fonttest::U16("\t\n\r")));
    EXPECT_TRUE(font->m_CharacterRects.empty());

    // This font never went through the dynamic set-up; its request succeeds with nothing to do.
    Font* plain = Make();
    EXPECT_TRUE(Request(*plain, fonttest::U16("abc")));
    EXPECT_TRUE(plain->m_CharacterRects.empty());
}

TEST_F(Text_DynamicFontTexture, APresentGlyphIsOnlyStampedWithTheFrame)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    m_Clock.frame = 3;
    ASSERT_TRUE(Request(*font, fonttest::U16("ab")));
    const size_t records = font->m_CharacterRects.size();
    m_Clock.frame = 7;
    ASSERT_TRUE(Request(*font, fonttest::U16("ba")));
    // The same character at another size is a glyph of its own, which accounts for the one extra
    // record.
    ASSERT_TRUE(Request(*font, fonttest::U16("a"), 20));
    EXPECT_EQ(font->m_CharacterRects.size(), records + 1);
    // Both letters were packed in frame 3, so a 7 here can only come from the second request
    // finding them. A rebuild relies on this stamp to tell which glyphs are still in use.
    EXPECT_EQ(Record(*font, 'a', 16)->lastUsedFrame, 7);
    EXPECT_EQ(Record(*font, 'b', 16)->lastUsedFrame, 7);
}

TEST_F(Text_DynamicFontTexture, ChangesSwitchSizeAndStyleAndSkipTheirTags)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    const std::u16string text = fonttest::U16("a<b>c</b>d");
    // Positions count characters of the whole text, tags included. The opening tag fills 1 to 3
    // and leaves 'c' at 4; the closing tag fills 5 to 8 and leaves 'd' at 9.
    FormatChange open;
    open.position = 1;
    open.length = 3;
    // The size comes from the change and not from the text, which holds only a bold tag, so one
    // change can switch several attributes at once.
    open.flags = TextRenderingPrivate::kFormatBold | TextRenderingPrivate::kFormatSize;
    open.size = 20;
    FormatChange close;
    close.position = 5;
    close.length = 4;
    close.flags = TextRenderingPrivate::kFormatBold | TextRenderingPrivate::kFormatClosing;
    const FormatChange changes[2] = {open, close};
    ASSERT_TRUE(font->RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                                        0, 0, changes, 2, 1.0f));
    EXPECT_NE(Record(*font, 'a', 16), nullptr);
    // The last argument is the style, where 1 is bold.
    EXPECT_NE(Record(*font, 'c', 20, 1), nullptr);
    EXPECT_NE(Record(*font, 'd', 16), nullptr);
    EXPECT_EQ(Record(*font, '<', 16), nullptr);
    EXPECT_EQ(Record(*font, 'b', 16), nullptr);
    EXPECT_EQ(font->m_CharacterRects.size(), 3u);
}

TEST(Text_FormatStack, AClosingChangeNeverPopsTheFirstEntry)
{
    FormatStack stack;
    stack.Init(0x11223344u, 12, 2);
    FormatChange closing;
    closing.flags = TextRenderingPrivate::kFormatClosing;
    // The base entry must survive an unmatched closing tag, since Top() needs an entry to return.
    stack.Apply(closing);
    EXPECT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top().size, 12);
    FormatChange bold;
    bold.flags = TextRenderingPrivate::kFormatBold | TextRenderingPrivate::kFormatColor;
    bold.color = 0xFF0000FFu;
    stack.Apply(bold);
    // The bold bit 1 is added to the inherited style 2, giving 3; a change does not replace the
    // style below it.
    EXPECT_EQ(stack.Top().style, 3);
    EXPECT_EQ(stack.Top().color, 0xFF0000FFu);
    // The closing change names no attribute, yet style and colour both return, because the whole
    // entry is popped.
    stack.Apply(closing);
    EXPECT_EQ(stack.Top().style, 2);
    EXPECT_EQ(stack.Top().color, 0x11223344u);
}

// Frame 1 packs eight capitals at size 60; frame 2 asks for small letters one
// at a time until the texture is full: the rebuild keeps only frame 2's
// glyphs and, with most of the area held by glyphs of earlier frames, does
// not grow the texture. A request of twice the area grows it one step.
namespace
{
int s_RebuiltCount = 0;
void CountRebuildEvent(Font&)
{
    ++s_RebuiltCount;
}
}  // namespace

TEST_F(Text_DynamicFontTexture, ARebuildKeepsThisFramesGlyphsAndGrowsOnlyWhenAsked)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    s_RebuiltCount = 0;
    TextRenderingPrivate::FontTextureRebuiltHandler previous =
        TextRenderingPrivate::SetFontTextureRebuiltHandler(&CountRebuildEvent);

    m_Clock.frame = 1;
    ASSERT_TRUE(Request(*font, fonttest::U16("ABCDEFGH"), 60));
    ASSERT_EQ(s_RebuiltCount, 0);

    m_Clock.frame = 2;
    const std::u16string small = fonttest::U16("abcdefghijklmnopqrstuvwxyz");
    size_t asked = 0;
    // One letter per request makes asked the exact number of letters wanted in frame 2, including
    // the one that set off the rebuild. The loop also ends when the letters run out, which the
    // next assertion reports.
    while (asked < small.size() && s_RebuiltCount == 0)
        ASSERT_TRUE(Request(*font, small.substr(asked++, 1), 60));
    ASSERT_EQ(s_RebuiltCount, 1) << "the texture never filled";
    EXPECT_EQ(font->m_TexWidth, 256);
    EXPECT_EQ(font->m_TexHeight, 256);
    // 'A' was last used in frame 1, so the rebuild in frame 2 gives up its space.
    EXPECT_EQ(Record(*font, 'A', 60), nullptr);
    EXPECT_EQ(font->m_CharacterRects.size(), asked);
    for (size_t k = 0; k < asked; ++k)
        EXPECT_NE(Record(*font, small[k], 60), nullptr) << char(small[k]);

    m_Clock.frame = 3;
    s_RebuiltCount = 0;
    const std::u16string twice = fonttest::U16("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // At most 26 letters were asked for, so twice that is at most 52 and stays within the 62
    // characters here. All are needed in frame 3, so dropping old glyphs cannot make enough room.
    ASSERT_TRUE(Request(*font, twice.substr(0, asked * 2), 60));
    EXPECT_EQ(s_RebuiltCount, 1);
    EXPECT_EQ(font->m_TexWidth, 256);
    // One step doubles one side only; a square texture grows in height first.
    EXPECT_EQ(font->m_TexHeight, 512);
    EXPECT_EQ(TextureOf(*font)->GetHeight(), 512);
    EXPECT_EQ(font->m_CharacterRects.size(), asked * 2);
    TextRenderingPrivate::SetFontTextureRebuiltHandler(previous);
}

// A limit of 256 is the storage's own size; under a limit of 384 the
// 256 x 256 storage keeps its size (not the limit) and the glyphs packed in it.
TEST_F(Text_DynamicFontTexture, BeyondTheDeviceLimitTheResetFailsNamingFontAndLimit)
{
    // Doubling a side of 256 gives 512, which is over both limits, so growth is refused in either
    // round.
    for (int limit : {256, 384})
    {
        GetGraphicsCapabilities().maxTextureSize = limit;
        Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16, 1, 0, "Tiny");
        // Created anew in each round, so the count below covers one limit only.
        LogCapture log;
        EXPECT_FALSE(
            Request(*font, fonttest::U16("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), 60));
        EXPECT_EQ(log.Count("Failed to update dynamic font (Tiny) texture; all the needed characters do not fit onto "
                            "a single texture (max size " +
                            std::to_string(limit) + "). Try using less text or a smaller font size."),
                  1);
        EXPECT_EQ(font->m_TexWidth, 256);
        EXPECT_EQ(font->m_TexHeight, 256);
        EXPECT_EQ(TextureOf(*font)->GetHeight(), 256);
        EXPECT_FALSE(font->m_CharacterRects.empty());
        // The storage was never exceeded: every record lies inside it.
        for (const CharacterInfo& info : font->m_CharacterRects)
        {
            const TexelRect r = TexelsOf(info, 256, 256);
            EXPECT_LE(r.x + r.width, 256);
            EXPECT_LE(r.y + r.height, 256);
        }
        // Glyphs already there are still found; a second request fails alike.
        EXPECT_FALSE(Request(*font, fonttest::U16("xyz0123456789"), 60));
        EXPECT_EQ(font->m_TexWidth, 256);
    }
}

// Many texts of one small font; every rebuild notification makes each text
// request its glyphs again (as UI texts rebuild their meshes), which rebuilds
// the texture again from inside the notification.
namespace
{
// The listener takes no arguments, so the font and texts reach it through these pointers. They are
// borrowed: both must be set before the listener is added and stay alive until it is removed.
Font* s_EventFont = nullptr;
std::vector<std::u16string>* s_EventTexts = nullptr;
int s_ListenerDepth = 0;
int s_OutermostNotifications = 0;
int s_NestedNotifications = 0;

// A request in this loop can rebuild the texture, which notifies again and enters this function a
// second time before the first call has returned. The depth tells the two apart: 1 is an outermost
// notification, anything higher a nested one.
void RequestEveryTextAgain()
{
    ++s_ListenerDepth;
    if (s_ListenerDepth == 1)
        ++s_OutermostNotifications;
    else
        ++s_NestedNotifications;
    for (const std::u16string& text : *s_EventTexts)
        s_EventFont->RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                                       60, 0, nullptr, 0, 1.0f);
    --s_ListenerDepth;
}
}  // namespace

TEST_F(Text_DynamicFontTexture, TheManagedEventRunsOncePerOutermostRebuild)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 12);
    CountFontRebuilt = 0;
    TextRenderingPrivate::FontTextureRebuiltHandler previous =
        TextRenderingPrivate::SetFontTextureRebuiltHandler(&CountRebuilt);
    std::vector<std::u16string> texts;
    for (int k = 0; k < 12; ++k)
    {
        std::u16string text;
        // Runs through the 94 printable ASCII characters from 0x21 to 0x7E and wraps: k = 4, c =
        // 14 gives 94 % 94 = 0, which is '!' again. Neighbouring texts thus hold different glyphs
        // and compete for space.
        for (int c = 0; c < 20; ++c)
            text.push_back(static_cast<char16_t>(0x21 + (k * 20 + c) % 94));
        texts.push_back(text);
    }
    s_EventFont = font;
    s_EventTexts = &texts;
    s_ListenerDepth = s_OutermostNotifications = s_NestedNotifications = 0;
    TextRenderingPrivate::AddFontsChangedListener(&RequestEveryTextAgain);

    int frame = 10;
    // Each size gets its own frame, so glyphs of the previous size may be dropped while the texts
    // of the current size must fit together.
    for (int size : {30, 90, 45, 120})
    {
        m_Clock.frame = ++frame;
        for (const std::u16string& text : texts)
            Request(*font, text, size);
    }
    // Removed while texts is still in scope, since the listener reads it through a pointer.
    TextRenderingPrivate::RemoveFontsChangedListener(&RequestEveryTextAgain);
    TextRenderingPrivate::SetFontTextureRebuiltHandler(previous);
    EXPECT_GT(s_OutermostNotifications, 0);
    EXPECT_EQ(CountFontRebuilt, s_OutermostNotifications);
    // Rebuilds inside a notification notify again but raise no event.
    EXPECT_GT(s_NestedNotifications, 0);
}

TEST_F(Text_DynamicFontTexture, ResettingAllFontsTellsEveryDynamicFontAndNotifiesOnce)
{
    Font* a = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    Font* b = MakeTexturedFont(fonttest::kDejaVuSansPath, 20);
    ASSERT_TRUE(Request(*a, fonttest::U16("abc")));
    ASSERT_TRUE(Request(*b, fonttest::U16("abc")));
    CountFontRebuilt = 0;
    // A static needs no capture, so the lambda below still converts to a plain function pointer.
    // It is zeroed separately because the initialiser runs only once per process.
    static int s_Notified = 0;
    s_Notified = 0;
    auto listener = [] { ++s_Notified; };
    TextRenderingPrivate::AddFontsChangedListener(listener);
    TextRenderingPrivate::FontTextureRebuiltHandler previous = TextRenderingPrivate::SetFontTextureRebuiltHandler(&CountRebuilt);
    TextRenderingPrivate::ResetAllFontTextures();
    TextRenderingPrivate::SetFontTextureRebuiltHandler(previous);
    TextRenderingPrivate::RemoveFontsChangedListener(listener);
    // The handler runs once for each of the two fonts, while the listener hears once about the
    // whole reset.
    EXPECT_EQ(CountFontRebuilt, 2);
    EXPECT_EQ(s_Notified, 1);
    EXPECT_TRUE(a->m_CharacterRects.empty());
    EXPECT_TRUE(b->m_CharacterRects.empty());
}

TEST_F(Text_DynamicFontTexture, GrowthAlternatesSidesAndThePageSizeNeverShrinks)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    ASSERT_EQ(font->m_PageSize, 128);
    // 8 x 10 = 80 would need a page of only 128, which the font already has. The square texture
    // doubles its height.
    font->GrowTexture(10);
    EXPECT_EQ(font->m_TexWidth, 256);
    EXPECT_EQ(font->m_TexHeight, 512);
    EXPECT_EQ(font->m_PageSize, 128);
    font->GrowTexture(100);
    EXPECT_EQ(font->m_TexWidth, 512);
    EXPECT_EQ(font->m_TexHeight, 512);
    // 8 x 100 = 800 would call for 1024, but the page stops at 512, the length of both texture
    // sides at this point.
    EXPECT_EQ(font->m_PageSize, 512);
    font->GrowTexture(1);
    EXPECT_EQ(font->m_TexWidth, 512);
    EXPECT_EQ(font->m_TexHeight, 1024);
    // A size of 1 needs only a tiny page, yet the larger one is kept.
    EXPECT_EQ(font->m_PageSize, 512);
}

TEST_F(Text_DynamicFontTexture, TheWidthQueryRequestsItsGlyphsFirst)
{
    Font* font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    // Nothing was requested beforehand, so the query has to fetch the glyphs itself to know their
    // advances. Both fit into 1000, hence 2.
    EXPECT_EQ(font->CharacterIndexAtWidth(u"ab", 0, 0, 1000.0f), 2);
    EXPECT_NE(Record(*font, 'a', 16), nullptr);
    // A width of 1 does not even hold the 'a', so the answer is the start index.
    EXPECT_EQ(font->CharacterIndexAtWidth(u"ab", 0, 0, 1.0f), 0);
}
