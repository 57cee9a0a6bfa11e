// The input field's visible window and character layout, laid out in
// DejaVu Sans Mono at 16 so that every expected position follows from its
// one advance: the one-line window by characters (typing at the end, the
// caret left past the start, deleting at a right-anchored end, masked text,
// the strict width rule), the multi-line window by lines, the line queries
// and the point-to-index mapping on the label's generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/ScriptingAPI/ApplicationBindings.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedText.h"
#include "UI/Controls/InputField.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Testing/ControlDoubles.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::UI::FieldInputKind;
using qe::UI::FieldLineMode;
using qe::UI::InputField;

namespace fieldwindow
{
// Runs during static initialisation: the comma operator performs the class registration and leaves
// true as the constant's value, so the graphic doubles are registered before SetUp starts the
// player.
const bool s_WindowDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// The platform code SetUp reports before a test body runs. Two tests replace it with 8 in their
// own bodies, and TearDown puts -1 back.
constexpr int32_t kDesktopPlatform = 2;
constexpr int kFontSize = 16;

// Fills in a key-down record, leaving the remaining fields as the record's own defaults. Typing
// passes key code 0 with a character, an editing key passes its code with character 0. The code is
// narrowed to 16 bits, so it has to lie in 0 to 65535.
InputEventRecord KeyEvent(int keyCode, char16_t character)
{
    InputEventRecord record;
    record.type = InputEventRecord::kKeyDown;
    record.keyCode = static_cast<uint16_t>(keyCode);
    record.character = character;
    return record;
}

std::string Utf8(ManagedString* text)
{
    return mr::StringToUtf8(text);
}

// Builds a fresh scene and measures the font for each test. The fonts are made when the fixture is
// constructed, before SetUp asks them for the face, and `advance` is the unit in which the tests
// below state their horizontal positions.
class UI_InputFieldWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_WindowDoublesAdded);
        // An empty string means the player started. On failure the returned text appears in the
        // assertion's output.
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        // The event queue outlives a single test, so it is emptied here and again in TearDown. A
        // leftover key would otherwise be read by the next field that handles its update.
        GetGUIEventManager().Clear();
        ApplicationSetReportedPlatformForTests(kDesktopPlatform);
        scene = std::make_unique<uitest::ControlScene>();
        // The font has to be set before MeasureAdvance, which lays out its sample with it, and
        // before MakeField, which gives it to the label.
        font = fonts->Mono(kFontSize);
        advance = MeasureAdvance();
        ASSERT_GT(advance, 0.0f);
    }
    void TearDown() override
    {
        // The scene goes before the fonts because the labels in it were given one of those fonts.
        scene.reset();
        fonts.reset();
        ApplicationSetReportedPlatformForTests(-1);
        GetGUIEventManager().Clear();
    }

    // The face's advance at the test size, read from a generator.
    float MeasureAdvance()
    {
        // Lays out three characters directly through a generator, without a field or a label, so
        // the measured unit does not depend on the code under test.
        qe::TextGenerator* generator = quarnapi::NewTextGenerator();
        qe::TextGenerationSettings settings{};
        settings.font = font;
        settings.fontSize = kFontSize;
        settings.scaleFactor = 1.0f;
        settings.lineSpacing = 1.0f;
        settings.color = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
        settings.horizontalOverflow = 1;
        settings.verticalOverflow = 1;
        // Much wider than three characters at size 16, so the extents do not restrict the sample.
        settings.generationExtents = Vector2(1000.0f, 100.0f);
        generator->Populate(mr::StringFromUtf8("Wi*"), settings);
        auto* characters = generator->get_characters();
        // Returning 0 avoids reading missing entries, and SetUp's check that the advance is
        // positive then stops the test.
        if (characters->get_Count() < 3)
            return 0.0f;
        const float w = characters->get_Item(0).charWidth;
        // A wide letter, a narrow letter and the mask character must agree, because the tests
        // multiply this one width by a column number for plain and masked text alike.
        EXPECT_FLOAT_EQ(characters->get_Item(1).charWidth, w) << "a fixed advance";
        EXPECT_FLOAT_EQ(characters->get_Item(2).charWidth, w);
        return w;
    }

    // A field whose label (upper-left aligned) is the size given.
    InputField* MakeField(Vector2 labelSize, FieldLineMode mode = FieldLineMode::OneLine)
    {
        // The field is centred at (160, 240). The pointer tests compute their screen positions
        // from that point, so moving it here means changing ColumnX and the y values those tests
        // use.
        InputField* field = scene->Make<InputField>("Field", Vector2(160.0f, 240.0f), Vector2(300.0f, 200.0f));
        qe::GameObject* labelObject = scene->world->MakeObject("Label", field->get_gameObject());
        labelObject->AddComponent<qe::RectTransform>()->set_sizeDelta(labelSize);
        labelObject->AddComponent<qe::CanvasRenderer>();
        // The fixture keeps only the latest label. After a test has built a probe and then its
        // real field, `label` belongs to the second one.
        label = labelObject->AddComponent<qe::UI::Text>();
        label->SetFont(font);
        label->SetFontSize(kFontSize);
        field->SetLineMode(mode);
        // The label is handed over last, when its font and size and the field's line mode are
        // already in place.
        field->SetTextLabel(label);
        return field;
    }
    // Selects the field through the event system and runs one frame before checking, so a test
    // that goes on has a field that is already editing. Settings that must hold from the start of
    // editing, such as the blink rate, are made before this call.
    void Focus(InputField* field)
    {
        scene->system->SetSelectedObject(field->get_gameObject());
        scene->world->Frames(1);
        ASSERT_TRUE(field->IsFocused().IsTrue());
    }
    // Queues the events in the order given and then calls the update handler directly. No frame
    // runs, so the tests can check text, caret and window right after this returns.
    void Keys(InputField* field, std::initializer_list<InputEventRecord> events)
    {
        for (const InputEventRecord& event : events)
            GetGUIEventManager().QueueEvent(event);
        field->FieldTable()->HandleUpdateSelected(field, qe::UI::EventRecordBase::New(scene->system));
    }
    // Moves the caret and rebuilds the label at once, so that the visible window can be read
    // without waiting for a frame. It also collapses any selection to the one position.
    void Caret(InputField* field, int32_t index)
    {
        field->SetCaretPosition(index);
        field->RebuildLabel();
    }

    std::unique_ptr<uitest::ControlScene> scene;
    std::unique_ptr<uitest::TestFonts> fonts = std::make_unique<uitest::TestFonts>();
    qe::Font* font = nullptr;
    qe::UI::Text* label = nullptr;
    float advance = 0.0f;
};

}  // namespace fieldwindow

using fieldwindow::UI_InputFieldWindow;

// Walks one field through a chain of edits and compares the window with the text on the label
// after each. The window is a half-open range: start 0 and end 10 show the characters 0 to 9.
TEST_F(UI_InputFieldWindow, OneLineWindowFollowsTheCaretByCharacterWidths)
{
    // Ten advances wide: ten characters fit exactly (the width test is
    // strict), an eleventh does not.
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    field->SetText(mr::StringFromUtf8("abcdefghij"));
    Focus(field);
    // Position 10 is behind the tenth character, so the caret sits at the window's right edge and
    // the next typed character has to push the window along.
    Caret(field, 10);
    EXPECT_EQ(field->GetVisibleStart(), 0);
    EXPECT_EQ(field->GetVisibleEnd(), 10);
    EXPECT_EQ(Utf8(label->GetText()), "abcdefghij") << "a character that makes the width the extent fits";

    // A row starts from the state the previous row left behind, so rows cannot be reordered or
    // removed alone. The caret is placed first, then the key is sent; a row with key code 0 and
    // character 0 sends no key.
    struct Step
    {
        const char* name;
        int32_t caret;  // -1: keep
        int keyCode;
        char16_t character;
        const char* text;
        int32_t start;
        int32_t end;
        const char* shown;
    };
    // Typing k makes 11 characters with the caret at 11: the end becomes 11, and ten advances back
    // from there the start is 1. Going left from caret 3 in the window 3 to 13 puts the caret at
    // 2, so the start becomes 2 and ten characters refill it to 12. Deleting from 13 characters
    // leaves 12, and the window slides back to 2 to 12.
    const Step steps[] = {
        {"typing at the end drops the first character", -1, 0, u'k', "abcdefghijk", 1, 11, "bcdefghijk"},
        {"and the next", -1, 0, u'l', "abcdefghijkl", 2, 12, "cdefghijkl"},
        {"more typing keeps the caret at the right edge", -1, 0, u'm', "abcdefghijklm", 3, 13, "defghijklm"},
        {"a caret inside the window moves nothing", 8, 0, 0, "abcdefghijklm", 3, 13, "defghijklm"},
        {"left past the start puts the start at the caret and refills", 3, 276, 0, "abcdefghijklm", 2, 12, "cdefghijkl"},
        {"home shows the first ten", -1, 278, 0, "abcdefghijklm", 0, 10, "abcdefghij"},
        {"end anchors at the right again", -1, 279, 0, "abcdefghijklm", 3, 13, "defghijklm"},
        {"deleting at the right-anchored end pulls earlier characters in", -1, 8, 0, "abcdefghijkl", 2, 12, "cdefghijkl"},
        {"and again", -1, 8, 0, "abcdefghijk", 1, 11, "bcdefghijk"},
        {"until everything fits", -1, 8, 0, "abcdefghij", 0, 10, "abcdefghij"},
        {"a short text fills from 0", -1, 8, 0, "abcdefghi", 0, 9, "abcdefghi"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.caret >= 0)
            Caret(field, step.caret);
        if (step.keyCode != 0 || step.character != 0)
            Keys(field, {KeyEvent(step.keyCode, step.character)});
        EXPECT_EQ(Utf8(field->GetText()), step.text);
        EXPECT_EQ(field->GetVisibleStart(), step.start);
        EXPECT_EQ(field->GetVisibleEnd(), step.end);
        EXPECT_EQ(Utf8(label->GetText()), step.shown);
    }
}

// The window must be measured on the mask characters the label shows, not on the text behind them.
// The second half puts a window beyond the end of a shorter text and checks that the rebuild
// brings it back in range.
TEST_F(UI_InputFieldWindow, MaskedTextIsLaidOutAsMaskCharactersAndAShortenedTextCutsSafely)
{
    // Four characters take 4 advances and a fifth would need 5, so the half advance left over
    // stays empty and no character is shown in part.
    InputField* field = MakeField(Vector2(advance * 4.5f, 30.0f));
    field->SetInputKind(FieldInputKind::MaskedInput);
    field->SetText(mr::StringFromUtf8("secret"));
    Focus(field);
    Caret(field, 6);
    // With the caret at 6 the window is anchored at its right end: 6 - 4 gives the start 2. Caret
    // 0 below turns this round to 0 to 4.
    EXPECT_EQ(field->GetVisibleStart(), 2);
    EXPECT_EQ(field->GetVisibleEnd(), 6);
    EXPECT_EQ(Utf8(label->GetText()), "****") << "four mask characters fit in four and a half advances";
    Caret(field, 0);
    EXPECT_EQ(field->GetVisibleStart(), 0);
    EXPECT_EQ(field->GetVisibleEnd(), 4);

    // The text shortened under a window that reached past its new end.
    Caret(field, 6);
    // Writing the member directly skips the work of SetText, so the old window 2 to 6 is still in
    // place when RebuildLabel meets a text of two characters.
    field->m_Text = mr::StringFromUtf8("se");
    // Both ends of the selection move to the new length, so the caret lies inside the shorter text
    // and only the window is out of range.
    field->m_SelectionAnchor = field->m_SelectionFocus = 2;
    field->RebuildLabel();
    EXPECT_EQ(Utf8(label->GetText()), "**");
    EXPECT_EQ(field->GetVisibleStart(), 0);
    EXPECT_EQ(field->GetVisibleEnd(), 2);

    // An empty text leaves the window, shows nothing and the placeholder.
    field->SetText(mr::StringFromUtf8(""));
    EXPECT_EQ(Utf8(label->GetText()), "");
    EXPECT_EQ(field->GetVisibleEnd(), 2) << "the window is kept for an empty text";
}

// The label's height is computed from a measured line step, so that exactly three lines fit
// whatever the face's metrics are. The caret then moves over eight lines, and the window has to
// move by whole lines.
TEST_F(UI_InputFieldWindow, MultiLineWindowShowsWholeLinesAroundTheCaret)
{
    // Measure a line's step with a tall label first.
    InputField* probe = MakeField(Vector2(300.0f, 400.0f), FieldLineMode::MultiLineReturnBreaks);
    probe->SetText(mr::StringFromUtf8("a\nb\nc"));
    // The lines come from the field's own measuring generator, which is filled without a frame
    // having run.
    auto* lines = probe->GetMeasureGenerator()->get_lines();
    ASSERT_EQ(lines->get_Count(), 3);
    const float height = static_cast<float>(lines->get_Item(0).height);
    // Local y grows upwards, so an earlier line has the larger top and the difference is positive.
    const float step = lines->get_Item(0).topY - lines->get_Item(1).topY;
    ASSERT_GT(step, 0.0f);
    // The height and the step were copied out above, so nothing of the probe is needed after this.
    // Removing it leaves one field in the scene.
    scene->world->DestroyNow(probe->get_gameObject());

    // Three lines fit: the top of the first to the bottom of the third.
    InputField* field = MakeField(Vector2(300.0f, 2.0f * step + height), FieldLineMode::MultiLineReturnBreaks);
    // Lines of three characters and a break: line k starts at 4k.
    field->SetText(mr::StringFromUtf8("l0a\nl1a\nl2a\nl3a\nl4a\nl5a\nl6a\nl7a"));
    Focus(field);
    struct Step
    {
        const char* name;
        int32_t caret;
        int32_t start;
        int32_t end;
        const char* shown;
    };
    const Step steps[] = {
        {"the first three lines", 0, 0, 11, "l0a\nl1a\nl2a"},
        {"the caret on the sixth line shows lines four to six", 21, 12, 23, "l3a\nl4a\nl5a"},
        {"a caret inside keeps the window", 14, 12, 23, "l3a\nl4a\nl5a"},
        {"the caret above moves the start to its line", 5, 4, 15, "l1a\nl2a\nl3a"},
        {"the last line", 31, 20, 31, "l5a\nl6a\nl7a"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        Caret(field, s.caret);
        EXPECT_EQ(field->GetVisibleStart(), s.start);
        EXPECT_EQ(field->GetVisibleEnd(), s.end);
        EXPECT_EQ(Utf8(label->GetText()), s.shown);
    }
}

// Checks the index arithmetic first through the line queries, then through the up and down moves
// built on columns, and last through real key events, so a failure shows at which layer it starts.
TEST_F(UI_InputFieldWindow, LineQueriesAndUpAndDownFollowTheMeasuredLines)
{
    InputField* field = MakeField(Vector2(300.0f, 400.0f), FieldLineMode::MultiLineReturnBreaks);
    // Lines: "abcd" 0-4, "ef" 5-7, "ghijk" 8-.
    field->SetText(mr::StringFromUtf8("abcd\nef\nghijk"));
    Focus(field);
    Caret(field, 0);
    qe::TextGenerator* g = field->GetMeasureGenerator();
    ASSERT_EQ(g->get_lines()->get_Count(), 3);
    // The index may lie past the text, as 40 does here for 13 characters; the answer is then the
    // last line.
    struct LineCase
    {
        int32_t index;
        int32_t line;
    };
    for (const LineCase& c : {LineCase{0, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {12, 2}, {40, 2}})
        EXPECT_EQ(InputField::LineOfCharacter(c.index, g), c.line) << c.index;
    // A negative line number is clamped to the first line, just as one that is too large is
    // clamped to the last.
    EXPECT_EQ(InputField::LineStartIndex(g, -3), 0);
    EXPECT_EQ(InputField::LineStartIndex(g, 1), 5);
    EXPECT_EQ(InputField::LineStartIndex(g, 9), 8) << "clamped to the last line";
    EXPECT_EQ(InputField::LineEndIndex(g, -1), 4);
    EXPECT_EQ(InputField::LineEndIndex(g, 1), 7);
    // The last line has no following line to count back from, so its end is the generator's
    // visible character count.
    EXPECT_EQ(InputField::LineEndIndex(g, 2), g->get_characterCountVisible());

    // `toEnd` matters only where there is no line to move to: with it the move goes to the start
    // or end of the text, without it the index stays as it was.
    struct Move
    {
        const char* name;
        int32_t from;
        bool up;
        bool toEnd;
        int32_t expected;
    };
    const Move moves[] = {
        {"up from the third column of line 3 lands on line 2's break", 11, true, true, 7},
        {"up from the second column keeps the column", 9, true, true, 6},
        {"up on the first line with go-to-first", 2, true, true, 0},
        {"up on the first line without it stays", 2, true, false, 2},
        {"down from column 1 of line 1", 1, false, true, 6},
        {"down from column 3 of line 1 lands on line 2's break", 3, false, true, 7},
        {"down from line 2 keeps the column", 6, false, true, 9},
        {"down on the last line with go-to-last", 9, false, true, 13},
        {"down on the last line without it stays", 9, false, false, 9},
    };
    for (const Move& m : moves)
    {
        SCOPED_TRACE(m.name);
        const int32_t result = m.up ? field->IndexOnLineAbove(m.from, ::Bool::From(m.toEnd))
                                    : field->IndexOnLineBelow(m.from, ::Bool::From(m.toEnd));
        EXPECT_EQ(result, m.expected);
    }
    // The arrow keys go through the same queries in a multi-line field.
    Caret(field, 9);
    // Column 1 is kept on the way up and back down: 9 is 8 + 1, then 5 + 1 = 6, then 0 + 1 = 1,
    // then 6 again.
    Keys(field, {KeyEvent(273, 0)});
    EXPECT_EQ(field->GetCaretPosition(), 6);
    Keys(field, {KeyEvent(273, 0)});
    EXPECT_EQ(field->GetCaretPosition(), 1);
    Keys(field, {KeyEvent(274, 0)});
    EXPECT_EQ(field->GetCaretPosition(), 6);
}

// Points are given in the label's local coordinates and built from the positions its generator
// reports, so the expected index follows from a number of advances plus the line's start.
TEST_F(UI_InputFieldWindow, PointsMapToTheNearerCharacterEdgeOnTheLabelsLines)
{
    InputField* field = MakeField(Vector2(300.0f, 400.0f), FieldLineMode::MultiLineReturnBreaks);
    field->SetText(mr::StringFromUtf8("abcd\nef"));
    Focus(field);
    Caret(field, 0);
    scene->world->Frames(1);  // the label lays its text out
    // This is the label's generator, which holds what is really shown, and not the field's
    // measuring generator used for the line queries.
    qe::TextGenerator* g = label->GetTextGenerator();
    auto* lines = g->get_lines();
    ASSERT_EQ(lines->get_Count(), 2);
    auto* characters = g->get_characters();
    // The left edge of the text, from which the cases count their advances.
    const float left = characters->get_Item(0).cursorPos.x;
    const qe::UILineInfo first = lines->get_Item(0);
    const qe::UILineInfo second = lines->get_Item(1);
    // The middle of the line's height, so that small rounding cannot move the point to a
    // neighbouring line.
    const float firstY = first.topY - first.height / 2.0f;
    const float secondY = second.topY - second.height / 2.0f;
    struct Case
    {
        const char* name;
        Vector2 point;
        int32_t index;
    };
    const Case cases[] = {
        {"the left part of the first character", Vector2(left + advance * 0.25f, firstY), 0},
        {"exactly half-way gives the next index", Vector2(left + advance * 0.5f, firstY), 1},
        {"just before half-way of the third", Vector2(left + advance * 2.49f, firstY), 2},
        {"past the line's characters: its end", Vector2(left + advance * 20.0f, firstY), 4},
        {"the second line", Vector2(left + advance * 1.75f, secondY), 7},
        {"above the first line: line -1 gives 0", Vector2(left + advance * 3.0f, first.topY + 50.0f), 0},
        {"below the last line: the visible count", Vector2(left, second.topY - second.height - 50.0f),
         g->get_characterCountVisible()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(field->CharacterIndexAtPoint(c.point), c.index);
    }
    // A one-line field reads every point on its only line.
    field->SetLineMode(FieldLineMode::OneLine);
    // Height 500 is above the whole label, where a multi-line field would answer with line -1.
    EXPECT_EQ(field->LineAtHeight(Vector2(0.0f, 500.0f), g), 0);
}

namespace fieldwindow
{
// The caret object made at the field's first graphic pass.
qe::GameObject* CaretObject(InputField* field)
{
    // The rectangle is null until the caret object has been made, and the null is passed on so
    // that tests can check for it.
    qe::RectTransform* rect = field->GetCaretRect();
    return rect != nullptr ? rect->get_gameObject() : nullptr;
}

// Returns -1 when no mesh exists and 0 when the mesh is there but empty, so a test can tell a
// caret that was never made from one that was cleared. A quad counts for 4.
int32_t CaretMeshVertices(InputField* field)
{
    return field->m_CaretMesh != nullptr ? field->m_CaretMesh->get_vertices()->length : -1;
}

// The caret and selection quads are upright rectangles, so two opposite corners describe one
// completely.
struct Quad
{
    float xMin, yMin, xMax, yMax;
};

// The quads a builder holds, four vertices each (corners in the order
// bottom-left, bottom-right, top-right, top-left).
std::vector<Quad> QuadsOf(qe::UI::VertexHelper* helper, qe::Color32* colour = nullptr)
{
    std::vector<Quad> quads;
    // The bound i + 3 reads a quad only if its four vertices are present; an empty builder gives
    // an empty list.
    for (int32_t i = 0; i + 3 < helper->VertexCount(); i += 4)
    {
        // Offsets 0 and 2 in the corner order are the bottom-left and the top-right, which hold
        // the minimum and the maximum.
        qe::UIVertex bl, tr;
        helper->ReadVertex(bl, i);
        helper->ReadVertex(tr, i + 2);
        quads.push_back({bl.position.x, bl.position.y, tr.position.x, tr.position.y});
        // The colour is overwritten for each quad, so the caller gets that of the last one.
        if (colour != nullptr)
            *colour = bl.color;
    }
    return quads;
}
}  // namespace fieldwindow

using fieldwindow::CaretMeshVertices;
using fieldwindow::CaretObject;
using fieldwindow::QuadsOf;

// Sets layer, position and size before the caret object exists, then checks that the object took
// them over. Afterwards the label changes and editing ends, to check that the same object is
// updated and emptied instead of made anew.
TEST_F(UI_InputFieldWindow, TheCaretObjectIsTheLabelsFirstSiblingWithItsRectangle)
{
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    // Must be set before the first graphic pass, since the caret object is compared with this
    // layer once it has been made.
    field->get_gameObject()->set_layer(5);
    field->SetText(mr::StringFromUtf8("abc"));
    label->GetRectTransform()->set_anchoredPosition(Vector2(4.0f, -2.0f));
    EXPECT_EQ(CaretObject(field), nullptr) << "nothing before the first graphic pass";
    Focus(field);
    scene->world->Frames(1);
    qe::GameObject* caret = CaretObject(field);
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(Utf8(caret->get_name()), "Field Caret");
    EXPECT_EQ(static_cast<int32_t>(caret->get_hideFlags()), 52);
    EXPECT_EQ(caret->get_layer(), 5);
    qe::Transform* parent = label->get_transform()->GetParent();
    EXPECT_EQ(caret->get_transform()->GetParent(), parent);
    // Graphics under one parent are drawn in sibling order, so child 0 lies beneath the label and
    // the text stays readable over a selection.
    EXPECT_EQ(parent->GetChild(0), caret->get_transform()) << "drawn before the label";
    qe::RectTransform* rect = field->GetCaretRect();
    EXPECT_EQ(rect->get_anchoredPosition(), Vector2(4.0f, -2.0f));
    EXPECT_EQ(rect->get_sizeDelta(), label->GetRectTransform()->get_sizeDelta());
    qe::UI::LayoutElement* element = caret->GetComponent<qe::UI::LayoutElement>();
    ASSERT_NE(element, nullptr);
    // The caret shares its parent with the label. Opting out of layout keeps a layout group there
    // from reserving room for it.
    EXPECT_TRUE(element->GetIgnoreLayout().IsTrue());
    EXPECT_NE(field->GetCaretRenderer(), nullptr);
    EXPECT_EQ(CaretMeshVertices(field), 4) << "the caret quad";

    // The label moved while editing with the keyboard: the late update
    // copies its rectangle again.
    label->GetRectTransform()->set_sizeDelta(Vector2(33.0f, 21.0f));
    // Called directly, so the new size is checked without running a frame.
    field->SyncCaretRect();
    EXPECT_EQ(rect->get_sizeDelta(), Vector2(33.0f, 21.0f));

    // Editing ends: the next pass fills an empty mesh.
    scene->system->SetSelectedObject(nullptr);
    scene->world->Frames(1);
    EXPECT_FALSE(field->IsFocused().IsTrue());
    // The result is 0 and not -1: the mesh object is kept and only its content goes.
    EXPECT_EQ(CaretMeshVertices(field), 0);
}

// Calls the geometry update directly on a field that was not focused, once for each setting, so
// the presence of the caret object depends on the hide setting alone.
TEST_F(UI_InputFieldWindow, AVisibleInputLineOfTheKeyboardMakesNoCaret)
{
    // Has to come after SetUp, which reports the desktop platform. TearDown puts the default back.
    ApplicationSetReportedPlatformForTests(8);
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    field->SetText(mr::StringFromUtf8("abc"));
    field->SetHideMobileInput(::Bool::From(false));
    field->UpdateCaretGeometry();
    EXPECT_EQ(CaretObject(field), nullptr);
    field->SetHideMobileInput(::Bool::From(true));
    field->UpdateCaretGeometry();
    EXPECT_NE(CaretObject(field), nullptr) << "a hidden input line draws the field's own caret";
}

// Asks the field to build the quad into a separate vertex builder and compares it with the label's
// own line and character positions, so the geometry is checked without rendering.
TEST_F(UI_InputFieldWindow, TheCaretQuadStandsAtTheAnchorOnItsLine)
{
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    field->SetText(mr::StringFromUtf8("abcdef"));
    field->SetCaretWidth(2);
    field->SetUseCustomCaretColor(::Bool::From(true));
    field->SetCaretColor(qe::Color(1.0f, 0.5f, 0.0f, 1.0f));
    Focus(field);
    scene->world->Frames(1);
    qe::TextGenerator* g = label->GetTextGenerator();
    ASSERT_GT(g->get_lines()->get_Count(), 0);
    // A copy of the line's record, so the later rebuilds in the loop do not change the expected
    // top and height.
    const qe::UILineInfo line = g->get_lines()->get_Item(0);
    const float left = g->get_characters()->get_Item(0).cursorPos.x;
    struct Case
    {
        const char* name;
        int32_t caret;
        float x;
    };
    // In a fixed-advance face the caret before character k stands at the text's left edge plus k
    // advances. Position 6 equals the text's length and checks the right edge of the last
    // character.
    const Case cases[] = {
        {"at the start", 0, left},
        {"after three characters", 3, left + 3.0f * advance},
        {"at the end: after the last character", 6, left + 6.0f * advance},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Caret(field, c.caret);
        // A new builder per case, so a quad from an earlier case cannot be counted. Its streams
        // are handed back at the end of the loop body.
        qe::UI::VertexHelper* helper = qe::UI::VertexHelper::New();
        field->BuildCaretQuad(helper, Vector2(0.0f, 0.0f));
        qe::Color32 colour{};
        const std::vector<fieldwindow::Quad> quads = QuadsOf(helper, &colour);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(quads[0].xMin, c.x);
        EXPECT_FLOAT_EQ(quads[0].xMax, c.x + 2.0f) << "the caret's width";
        EXPECT_FLOAT_EQ(quads[0].yMax, line.topY);
        // The quad hangs down from the line's top by the line's full height; y grows upwards, so
        // the height is subtracted.
        EXPECT_FLOAT_EQ(quads[0].yMin, line.topY - static_cast<float>(line.height));
        EXPECT_EQ(colour.r, 255);
        // 0.5 * 255 is 127.5 and the fraction is dropped, which gives 127 and not 128.
        EXPECT_EQ(colour.g, 127) << "channels in 8 bits, scaled by 255";
        EXPECT_EQ(colour.b, 0);
        // An offset moves every corner.
        helper->Reset();
        // The builder was emptied first, so the single quad expected below is the shifted one.
        field->BuildCaretQuad(helper, Vector2(0.25f, -0.5f));
        const std::vector<fieldwindow::Quad> moved = QuadsOf(helper);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_FLOAT_EQ(moved[0].xMin, c.x + 0.25f);
        EXPECT_FLOAT_EQ(moved[0].yMin, quads[0].yMin - 0.5f);
        helper->ReturnStreams();
    }
}

// Selects across two breaks and checks the result twice: as a vertex count in the caret's mesh,
// then as separate quads with their edges and colour.
TEST_F(UI_InputFieldWindow, ASelectionGetsOneQuadPerLineSegment)
{
    InputField* field = MakeField(Vector2(300.0f, 400.0f), FieldLineMode::MultiLineReturnBreaks);
    field->SetSelectionColor(qe::Color(0.0f, 0.0f, 1.0f, 0.5f));
    // Lines: "abcd" 0-4, "ef" 5-7, "ghijk" 8-12.
    field->SetText(mr::StringFromUtf8("abcd\nef\nghijk"));
    Focus(field);
    // The anchor at 2 and the focus at 10 select the characters 2 to 9, the focus itself being
    // excluded. They touch three lines: 2 to 4, 5 to 7 and 8 to 9.
    field->SetSelectionAnchor(2);
    field->SetSelectionFocus(10);
    field->RebuildLabel();
    // The label's generator and the caret's mesh are read below, so a frame has to bring both up
    // to date first.
    scene->world->Frames(1);
    EXPECT_EQ(CaretMeshVertices(field), 12) << "three quads in the caret's mesh";
    qe::TextGenerator* g = label->GetTextGenerator();
    auto* lines = g->get_lines();
    ASSERT_EQ(lines->get_Count(), 3);
    const float left = g->get_characters()->get_Item(0).cursorPos.x;
    qe::UI::VertexHelper* helper = qe::UI::VertexHelper::New();
    field->BuildSelectionQuads(helper, Vector2(0.0f, 0.0f));
    qe::Color32 colour{};
    const std::vector<fieldwindow::Quad> quads = QuadsOf(helper, &colour);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(colour.b, 255);
    // Half of 255 is 127.5, cut to 127.
    EXPECT_EQ(colour.a, 127);
    // The first from column 2 over its break, the middle one over its whole
    // line, the last to column 2 (index 9 included).
    const float xMins[3] = {left + 2.0f * advance, left, left};
    // The right edge of a selected break is read from the generator as its position plus its
    // width, because a break need not be one advance wide. The last line holds the two characters
    // 8 and 9, hence two advances.
    const float xMaxes[3] = {g->get_characters()->get_Item(4).cursorPos.x + g->get_characters()->get_Item(4).charWidth,
                             g->get_characters()->get_Item(7).cursorPos.x + g->get_characters()->get_Item(7).charWidth,
                             left + 2.0f * advance};
    // The quads are expected in line order from the top, so index k serves both the quad and the
    // line.
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const qe::UILineInfo line = lines->get_Item(k);
        EXPECT_FLOAT_EQ(quads[k].xMin, xMins[k]);
        EXPECT_FLOAT_EQ(quads[k].xMax, xMaxes[k]);
        EXPECT_FLOAT_EQ(quads[k].yMax, line.topY);
        EXPECT_FLOAT_EQ(quads[k].yMin, line.topY - static_cast<float>(line.height));
    }
    helper->ReturnStreams();
}

// Stops the game's time and lets frames pass: the caret can change only if the blink reads
// unscaled time. The mesh is checked along with the flag, since a flip without a rebuild would not
// be seen on the screen.
TEST_F(UI_InputFieldWindow, TheCaretBlinksOnUnscaledTimeFromTheLastEdit)
{
    scene->world->SetTimeScale(0.0f);
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    field->SetText(mr::StringFromUtf8("abc"));
    field->SetCaretBlinkRate(1.0f);  // a period of one second
    Focus(field);
    Caret(field, 1);  // the blink restarts here
    ASSERT_NE(field->m_BlinkRoutine, nullptr);
    // The frames add to those of the rows before, so the times in the names are totals since the
    // blink began.
    struct Step
    {
        const char* name;
        int frames;  // 0.02 s each
        bool shown;
    };
    // The frame totals are 10, 30, 60 and 85, or 0.2, 0.6, 1.2 and 1.7 s. With a one second period
    // the caret shows while the fraction of the second is below one half. The samples stay at
    // least 0.1 s away from the flips at 0.5, 1.0 and 1.5 s, so a flip one frame late does not
    // matter.
    const Step steps[] = {
        {"0.2 s: the first half", 10, true},
        {"0.6 s: the second half", 20, false},
        {"1.2 s: shown again", 30, true},
        {"1.7 s: hidden", 25, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        scene->world->Frames(step.frames);
        EXPECT_EQ(field->IsCaretShown().IsTrue(), step.shown);
        EXPECT_EQ(CaretMeshVertices(field), step.shown ? 4 : 0) << "each flip rebuilt the caret";
    }
    // An edit shows the caret at once.
    Keys(field, {KeyEvent(0, u'x')});
    // The last row left the caret hidden, so a shown caret here comes from the edit and not from
    // the running period.
    EXPECT_TRUE(field->IsCaretShown().IsTrue());
    // The flag changes with the edit, but the mesh is filled in the next graphic pass.
    scene->world->Frames(1);
    EXPECT_EQ(CaretMeshVertices(field), 4);

    // Editing ends: the routine ends by itself.
    scene->system->SetSelectedObject(nullptr);
    // Deselecting does not clear the routine on the spot: it has to resume once more, find that
    // editing is over and clear the field's reference.
    scene->world->Frames(2);
    EXPECT_EQ(field->m_BlinkRoutine, nullptr);
    // Undoes the stopped time set at the start of the test.
    scene->world->SetTimeScale(1.0f);
}

// A rate of zero has no period to divide time by, so no routine is started and the caret simply
// stays on.
TEST_F(UI_InputFieldWindow, ABlinkRateOfZeroShowsASteadyCaretWithoutARoutine)
{
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    field->SetText(mr::StringFromUtf8("abc"));
    // Set before focusing, because beginning to edit is what would start the routine.
    field->SetCaretBlinkRate(0.0f);
    Focus(field);
    EXPECT_EQ(field->m_BlinkRoutine, nullptr);
    // The samples fall at 0.4, 0.8, 1.2 and 1.6 s. A one second blink would hide the caret at 0.8
    // and 1.6, so the loop is long enough to notice one.
    for (int k = 0; k < 4; ++k)
    {
        scene->world->Frames(20);
        EXPECT_TRUE(field->IsCaretShown().IsTrue());
        EXPECT_EQ(CaretMeshVertices(field), 4);
    }
}

namespace fieldwindow
{
// The screen x of a point a fraction into character k of a one-line label
// of ten advances centred at x 160.
float ColumnX(float advance, float k)
{
    // The label's left edge is five advances left of its centre. For k = 3.2 the result is 160 -
    // 1.8 advances, a fifth of the way into character 3.
    return 160.0f - 5.0f * advance + k * advance;
}
}  // namespace fieldwindow

// Sends touches through the whole event path instead of calling the field. The press that gives
// focus must keep the selection made on activation; later presses on the focused field place the
// caret.
TEST_F(UI_InputFieldWindow, TheFirstPressKeepsTheSelectAllAndASecondPlacesTheCaret)
{
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    field->SetText(mr::StringFromUtf8("abcdefgh"));
    scene->world->Frames(1);
    // Touches are scheduled by frame number, so the first is set for the coming frame and the
    // release for the one after it. The three frames run next cover both.
    int frame = scene->world->FrameNumber() + 1;
    scene->world->TouchDown(frame, 1, Vector2(fieldwindow::ColumnX(advance, 3.2f), 240.0f));
    scene->world->TouchUp(frame + 1, 1, Vector2(fieldwindow::ColumnX(advance, 3.2f), 240.0f));
    scene->world->Frames(3);
    ASSERT_TRUE(field->IsFocused().IsTrue());
    // Activation selects all 8 characters with the anchor at the end and the focus at the start.
    EXPECT_EQ(field->GetSelectionAnchor(), 8) << "the focusing press keeps activation's select-all";
    EXPECT_EQ(field->GetSelectionFocus(), 0);

    struct Press
    {
        const char* name;
        float column;
        int32_t index;
    };
    // Column 5.2 is left of the middle of character 5 and gives 5, while 1.5 is on the middle of
    // character 1 and gives 2. Column 9.5 is inside the label but behind the 8 characters. This
    // row stays last, because the right-button check below expects the focus at 8.
    const Press presses[] = {
        {"the left part of a character", 5.2f, 5},
        {"exactly half-way gives the next index", 1.5f, 2},
        {"past the text: its end", 9.5f, 8},
    };
    for (const Press& press : presses)
    {
        SCOPED_TRACE(press.name);
        frame = scene->world->FrameNumber() + 1;
        scene->world->TouchDown(frame, 1, Vector2(fieldwindow::ColumnX(advance, press.column), 240.0f));
        scene->world->TouchUp(frame + 1, 1, Vector2(fieldwindow::ColumnX(advance, press.column), 240.0f));
        scene->world->Frames(3);
        // Equal anchor and focus mean a plain caret with nothing selected.
        EXPECT_EQ(field->GetSelectionAnchor(), press.index);
        EXPECT_EQ(field->GetSelectionFocus(), press.index);
    }

    // The right button is ignored entirely.
    qe::UI::PointerEventRecord* right = qe::UI::PointerEventRecord::New(scene->system);
    right->button = qe::UI::PointerButton::Right;
    // Handled as a left press, this point would move the focus to 1, so an unchanged 8 shows that
    // the event was ignored.
    right->position = Vector2(fieldwindow::ColumnX(advance, 1.2f), 240.0f);
    qe::UI::EventExecution::Execute(field->get_gameObject(), right, qe::UI::UIEventKind::PointerDown);
    EXPECT_EQ(field->GetSelectionFocus(), 8);
    // The record stays unused, so a different handler can still act on it.
    EXPECT_FALSE(right->IsUsed().IsTrue());
}

// Sends pointer records straight to the field. The first press must select the object and open a
// keyboard; once the keyboard is held, a press and a drag must leave the selection and the record
// untouched.
TEST_F(UI_InputFieldWindow, OnAKeyboardPlatformAPressStartsEditingAndAHeldKeyboardRefusesIt)
{
    ApplicationSetReportedPlatformForTests(8);
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    field->SetText(mr::StringFromUtf8("abcdefgh"));
    scene->world->Frames(1);
    qe::UI::PointerEventRecord* press = qe::UI::PointerEventRecord::New(scene->system);
    press->position = Vector2(fieldwindow::ColumnX(advance, 3.2f), 240.0f);
    qe::UI::EventExecution::Execute(field->get_gameObject(), press, qe::UI::UIEventKind::PointerDown);
    // The selection takes effect within the press itself, while editing is checked after a frame
    // has run.
    EXPECT_EQ(scene->system->get_currentSelectedObject(), field->get_gameObject());
    scene->world->Frames(1);
    ASSERT_NE(field->GetKeyboard(), nullptr) << "the select handler began editing";
    EXPECT_TRUE(field->IsFocused().IsTrue());

    // Remembered and not assumed, since only the lack of change matters here.
    const int32_t focus = field->GetSelectionFocus();
    qe::UI::PointerEventRecord* again = qe::UI::PointerEventRecord::New(scene->system);
    // Character 1 lies far from the first press, so a press that was accepted would normally show
    // in the focus.
    again->position = Vector2(fieldwindow::ColumnX(advance, 1.2f), 240.0f);
    qe::UI::EventExecution::Execute(field->get_gameObject(), again, qe::UI::UIEventKind::PointerDown);
    qe::UI::EventExecution::Execute(field->get_gameObject(), again, qe::UI::UIEventKind::Drag);
    EXPECT_FALSE(again->IsUsed().IsTrue()) << "ignored while the keyboard is held";
    EXPECT_EQ(field->GetSelectionFocus(), focus);
}

// Follows one long touch from inside the label to its right, back inside and up. Time scale 0
// makes sure that the repeat is driven by real time, as in the blink test.
TEST_F(UI_InputFieldWindow, ADragMovesTheFocusAndHeldOutsideRepeatsOnRealTime)
{
    scene->world->SetTimeScale(0.0f);
    InputField* field = MakeField(Vector2(advance * 10.0f, 30.0f));
    // Twenty characters in a label of ten: the repeat has room to go on past the window, and the
    // 16 expected below is still short of the text's end.
    field->SetText(mr::StringFromUtf8("abcdefghijklmnopqrst"));
    Focus(field);
    // Drops the selection made on focusing and puts the window at 0 to 10, on which the expected
    // index 10 for the right edge depends.
    Caret(field, 0);
    int frame = scene->world->FrameNumber() + 1;
    scene->world->TouchDown(frame, 1, Vector2(fieldwindow::ColumnX(advance, 2.2f), 240.0f));
    scene->world->TouchMove(frame + 1, 1, Vector2(fieldwindow::ColumnX(advance, 6.2f), 240.0f));
    // The press and the move are one frame apart, so two frames deliver both: index 2 from column
    // 2.2 and index 6 from 6.2.
    scene->world->Frames(2);
    EXPECT_TRUE(field->IsDragging().IsTrue());
    EXPECT_EQ(field->GetSelectionAnchor(), 2);
    EXPECT_EQ(field->GetSelectionFocus(), 6) << "the anchor stays at the press";
    EXPECT_EQ(field->m_DragRoutine, nullptr) << "inside the label nothing repeats";

    // Held to the right of the label: the window's end, then one character
    // per 0.05 s of real time while the game's time stands still.
    scene->world->TouchMove(scene->world->FrameNumber() + 1, 1, Vector2(fieldwindow::ColumnX(advance, 12.0f), 240.0f));
    scene->world->Frames(1);
    ASSERT_NE(field->m_DragRoutine, nullptr);
    const int32_t start = field->GetSelectionFocus();
    // The drag itself gives 10, and the routine takes its first step without waiting, which makes
    // 11.
    EXPECT_EQ(start, 11) << "the window's end, then the routine's first step";
    // Frames are 0.02 s long, so a wait of 0.05 s ends on the third one. Fifteen frames hold five
    // such steps, from 11 to 16.
    scene->world->Frames(15);  // 0.3 s
    const int32_t later = field->GetSelectionFocus();
    EXPECT_EQ(later, 16) << "five more steps of 0.06 s (three frames each)";
    EXPECT_EQ(field->GetSelectionAnchor(), 2);
    EXPECT_EQ(field->GetVisibleEnd(), later) << "the window follows the focus";

    // Back inside: the repeat stops at its next step.
    scene->world->TouchMove(scene->world->FrameNumber() + 1, 1, Vector2(fieldwindow::ColumnX(advance, 4.2f), 240.0f));
    // One frame more than a step takes, so the routine has resumed at least once and seen the
    // point inside the label.
    scene->world->Frames(4);
    EXPECT_EQ(field->m_DragRoutine, nullptr);
    const int32_t inside = field->GetSelectionFocus();
    // Ten frames would hold three more steps, so an unchanged focus shows that the repeat really
    // ended.
    scene->world->Frames(10);
    EXPECT_EQ(field->GetSelectionFocus(), inside);
    scene->world->TouchUp(scene->world->FrameNumber() + 1, 1, Vector2(fieldwindow::ColumnX(advance, 4.2f), 240.0f));
    scene->world->Frames(1);
    EXPECT_FALSE(field->IsDragging().IsTrue());
    // Undoes the stopped time set at the start of the test.
    scene->world->SetTimeScale(1.0f);
}

// The vertical counterpart of the previous test: a label two lines high over a text of five, with
// the touch held below it. The focus must go down by lines, keeping its column, until the text
// ends.
TEST_F(UI_InputFieldWindow, ADragHeldBelowAMultiLineFieldMovesALinePerTenthOfASecond)
{
    InputField* probe = MakeField(Vector2(300.0f, 400.0f), FieldLineMode::MultiLineReturnBreaks);
    probe->SetText(mr::StringFromUtf8("a\nb"));
    auto* lines = probe->GetMeasureGenerator()->get_lines();
    ASSERT_EQ(lines->get_Count(), 2);
    const float height = static_cast<float>(lines->get_Item(0).height);
    const float step = lines->get_Item(0).topY - lines->get_Item(1).topY;
    // The line's height and step are already copied, and the probe must not stay at the position
    // where the touches will land.
    scene->world->DestroyNow(probe->get_gameObject());

    // Two lines show; the label's top-left character is at (160 - 50, 240 + h).
    const float labelHeight = step + height;
    InputField* field = MakeField(Vector2(advance * 10.0f, labelHeight), FieldLineMode::MultiLineReturnBreaks);
    field->SetText(mr::StringFromUtf8("l0a\nl1a\nl2a\nl3a\nl4a"));
    Focus(field);
    Caret(field, 0);
    // The screen y of the label's lower edge. The point held at 40 below it lies outside the
    // label.
    const float top = 240.0f - labelHeight / 2.0f;  // screen y grows upwards
    // Half a line below the label's upper edge, which is the middle of the first line.
    const float firstLineY = 240.0f + labelHeight / 2.0f - height / 2.0f;
    int frame = scene->world->FrameNumber() + 1;
    scene->world->TouchDown(frame, 1, Vector2(fieldwindow::ColumnX(advance, 1.2f), firstLineY));
    // A small move that stays in the label starts the drag, and the next one takes it outside.
    scene->world->TouchMove(frame + 1, 1, Vector2(fieldwindow::ColumnX(advance, 1.2f), firstLineY - 4.0f));
    scene->world->TouchMove(frame + 2, 1, Vector2(fieldwindow::ColumnX(advance, 1.2f), top - 40.0f));
    scene->world->Frames(3);
    ASSERT_NE(field->m_DragRoutine, nullptr);
    EXPECT_EQ(field->GetSelectionAnchor(), 1);
    // Below the label the point is past the last shown line: the label's
    // visible count (7, the break ending line 1, column 3), then the
    // routine's first line down to column 3 of line 2.
    std::vector<int32_t> foci{field->GetSelectionFocus()};
    for (int k = 0; k < 4; ++k)
    {
        // Five frames of 0.02 s make up one wait of the routine, so a round is one line.
        scene->world->Frames(5);  // 0.1 s
        foci.push_back(field->GetSelectionFocus());
    }
    // Lines start at multiples of 4, and column 3 is their end: 8 + 3 = 11, 12 + 3 = 15 and 16 + 3
    // = 19. 19 is also the text's length, so the later steps change nothing.
    EXPECT_EQ(foci, (std::vector<int32_t>{11, 15, 19, 19, 19})) << "a line each 0.1 s, then the end of the text";
    scene->world->TouchUp(scene->world->FrameNumber() + 1, 1, Vector2(fieldwindow::ColumnX(advance, 1.2f), top - 40.0f));
    // One frame more than the wait, so the routine resumes after the release, sees that the drag
    // is over and ends.
    scene->world->Frames(6);
    EXPECT_EQ(field->m_DragRoutine, nullptr);
}

// A focused one-line field across a 128 x 32 picture on the OpenGL ES
// device over a black clear, its text in DejaVu Sans Mono made transparent
// so that only the caret object's mesh colours the picture (the caret lies
// beneath the label): the caret's green at the columns its quad covers (a
// steady caret), then the selection's half-transparent red over the first
// two characters; once editing ends neither colour is left anywhere.
TEST_F(UI_InputFieldWindow, OnTheDeviceTheCaretAndTheSelectionShowWhereTheirQuadsLie)
{
    // An empty string means a device is available. Any other text is the reason and becomes the
    // skip message, so a machine without a device does not fail the test.
    const std::string& graphics = uitest::StartUIGraphics();
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    const int width = 128;
    const int height = 32;
    scene.reset();  // the plain world goes before the rendering one comes
    scene = std::make_unique<uitest::ControlScene>(true);
    scene->world->UseScreenOfSize(width, height);
    qe::Camera* camera = scene->world->MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    InputField* field = MakeField(Vector2(120.0f, 20.0f));
    // The field's target graphic is stretched over the picture and made fully transparent, so it
    // adds no colour to the counts below.
    auto* frame = static_cast<qe::UI::CanvasGraphic*>(field->GetTargetGraphic());
    frame->GetRectTransform()->set_anchoredPosition(Vector2(0.0f, 0.0f));
    frame->GetRectTransform()->set_sizeDelta(Vector2(static_cast<float>(width), static_cast<float>(height)));
    frame->SetColour(qe::Color(0.0f, 0.0f, 0.0f, 0.0f));
    label->SetColour(qe::Color(0.0f, 0.0f, 1.0f, 0.0f));
    field->SetText(mr::StringFromUtf8("abcdef"));
    field->SetCaretWidth(2);
    // A steady caret, so the picture does not depend on how much time has passed when it is read.
    // It is set before Focus, which begins the editing.
    field->SetCaretBlinkRate(0.0f);
    field->SetUseCustomCaretColor(::Bool::From(true));
    field->SetCaretColor(qe::Color(0.0f, 1.0f, 0.0f, 1.0f));
    field->SetSelectionColor(qe::Color(1.0f, 0.0f, 0.0f, 0.5f));
    Focus(field);
    // Also drops the selection made on focusing, which would be drawn in place of the caret.
    Caret(field, 3);
    scene->world->Frames(2);

    // Label-local x to picture columns: the label's lower-left corner on the
    // screen (an overlay canvas at scale 1) is its rectangle's minimum.
    auto* corners = static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), 4));
    label->GetRectTransform()->FillWorldCornerPoints(corners);
    // The rectangle in the label's own coordinates; its minimum corresponds to the world corner 0
    // filled in above.
    const qe::Rect area = label->GetRectTransform()->get_rect();
    // Takes the distance from the label's left edge and adds it to that edge's place on the
    // screen. Without a scale, one local unit is one pixel.
    auto column = [&](float localX) { return corners->Get(0).x + (localX - area.GetXMin()); };
    // Picture rows count from the top while local y grows upwards, so the result is subtracted
    // from the height.
    auto row = [&](float localY) { return static_cast<float>(height) - (corners->Get(0).y + (localY - area.GetYMin())); };
    // Counts the matching pixels in a block whose four bounds are inclusive. A pixel that cannot
    // be read does not count, so a failed read makes the expected full counts fail.
    auto count = [&](int x0, int x1, int y0, int y1, auto&& match) {
        int found = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                uint8_t rgba[4] = {};
                if (scene->world->FramePixel(x, y, rgba) && match(rgba))
                    ++found;
            }
        return found;
    };
    // The limits leave some room around pure green for the device's rounding.
    auto green = [](const uint8_t* c) { return c[0] < 40 && c[1] > 200 && c[2] < 40; };
    // Red at half opacity over black comes to about 127, which lies between 100 and 160. Full red
    // would be rejected, so the blending is tested too.
    auto selectionRed = [](const uint8_t* c) { return c[0] > 100 && c[0] < 160 && c[1] < 40 && c[2] < 90; };

    qe::UI::VertexHelper* helper = qe::UI::VertexHelper::New();
    // The quad is built once more apart from the mesh, to learn which pixels the picture should
    // have coloured.
    field->BuildCaretQuad(helper, Vector2(0.0f, 0.0f));
    const std::vector<fieldwindow::Quad> caret = QuadsOf(helper);
    helper->ReturnStreams();
    ASSERT_EQ(caret.size(), 1u);
    // Adding 0.5 before the cast rounds to the nearest column.
    const int caretLeft = static_cast<int>(column(caret[0].xMin) + 0.5f);
    const int top = static_cast<int>(row(caret[0].yMax) + 0.5f);
    // The lower edge rounds to the first row below the quad, so one is taken off to get the last
    // row inside it.
    const int bottom = static_cast<int>(row(caret[0].yMin) + 0.5f) - 1;
    ASSERT_LT(top, bottom);
    // The first and last rows are left out because a quad edge between two pixels may or may not
    // cover them. That leaves bottom - top - 1 rows of two columns.
    EXPECT_EQ(count(caretLeft, caretLeft + 1, top + 1, bottom - 1, green), 2 * (bottom - top - 1)) << "the caret's two columns";
    // One column on either side of the caret is left unchecked for the same reason; beyond that no
    // green may appear.
    EXPECT_EQ(count(0, caretLeft - 2, 0, height - 1, green), 0);
    EXPECT_EQ(count(caretLeft + 3, width - 1, 0, height - 1, green), 0);

    // A selection of the first two characters replaces the caret.
    field->SetSelectionAnchor(0);
    field->SetSelectionFocus(2);
    field->RebuildLabel();
    // The rebuilt label and the new mesh have to reach the picture before it is read again.
    scene->world->Frames(2);
    helper = qe::UI::VertexHelper::New();
    field->BuildSelectionQuads(helper, Vector2(0.0f, 0.0f));
    const std::vector<fieldwindow::Quad> selection = QuadsOf(helper);
    helper->ReturnStreams();
    ASSERT_EQ(selection.size(), 1u);
    const int selectionLeft = static_cast<int>(column(selection[0].xMin) + 0.5f);
    // As with the rows, the right edge is the first column outside, and one less is the last
    // column inside.
    const int selectionRight = static_cast<int>(column(selection[0].xMax) + 0.5f) - 1;
    // The rows measured for the caret serve here too, because both quads span the height of the
    // same line.
    EXPECT_EQ(count(selectionLeft, selectionRight, top + 1, bottom - 1, selectionRed),
              (selectionRight - selectionLeft + 1) * (bottom - top - 1));
    EXPECT_EQ(count(selectionRight + 2, width - 1, 0, height - 1, selectionRed), 0);
    EXPECT_EQ(count(0, width - 1, 0, height - 1, green), 0) << "no caret beside a selection";

    // Editing ends: the caret's mesh is emptied.
    scene->system->SetSelectedObject(nullptr);
    // Frames have to run after the deselection, so that the emptied mesh is drawn before the
    // pixels are counted.
    scene->world->Frames(2);
    EXPECT_FALSE(field->IsFocused().IsTrue());
    // The whole picture is searched, so a leftover at any other place would be found as well.
    EXPECT_EQ(count(0, width - 1, 0, height - 1, green), 0);
    EXPECT_EQ(count(0, width - 1, 0, height - 1, selectionRed), 0);
}
