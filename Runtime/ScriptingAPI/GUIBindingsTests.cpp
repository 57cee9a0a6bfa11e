// The scripts' GUI styles, states, offsets, skins and settings over the real
// internal calls: a new style's defaults, copies, wrapper identity, offsets
// copied into a style against offsets that view it, flags, index and handle
// refusals, the screen size and line height rounding, cursor blinking, and
// the skin's style cache (its order, case, missing names, the all-null skin,
// a destroyed skin).
#include "Runtime/ScriptingAPI/GUIBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Process/CopyBuffer.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Text/Font.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGUILayout.h"

namespace qe = QuarnEngine;

namespace
{
// Each test runs with the GUI's display states in place, since without them the calls on the
// current state answer defaults and store nothing. The tests mostly act through the managed
// objects and then read the native record behind them, so that a setter and getter that agree with
// each other but not with the record are still caught.
class ScriptingAPI_GUIStyles : public apitest::ScriptingAPITest
{
protected:
    void RegisterExtraClasses() override { TextRenderingPrivate::Font::RegisterClass(); }
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        // The display states are made after the base fixture is up and destroyed before it goes
        // down, so their lifetime lies inside the base's.
        CreateGUIDisplayStates();
    }
    void TearDown() override
    {
        DestroyGUIDisplayStates();
        apitest::ScriptingAPITest::TearDown();
    }

    // Allocation and construction are separate steps here. The native record that Record reads
    // exists only after Construct has run.
    static qe::GUIStyle* NewStyle()
    {
        qe::GUIStyle* style = mr::New<qe::GUIStyle>();
        style->Construct();
        return style;
    }
    // The cast is unchecked and the handle must not be null, so this cannot be used after Cleanup.
    // The reference is to the live record: writing through it changes the style without passing
    // through the managed setters.
    static GUIStyle& Record(qe::GUIStyle* style) { return *static_cast<GUIStyle*>(style->m_Ptr); }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    static std::string Utf8(ManagedString* text) { return mr::StringToUtf8(text); }
    // The sides come in the order left, right, top, bottom, which is also the order ToString
    // prints them in.
    static qe::RectOffset* NewOffset(int left, int right, int top, int bottom)
    {
        qe::RectOffset* offset = mr::New<qe::RectOffset>();
        offset->Construct();
        offset->set_left(left);
        offset->set_right(right);
        offset->set_top(top);
        offset->set_bottom(bottom);
        return offset;
    }
};

TEST_F(ScriptingAPI_GUIStyles, ANewStyleHasTheDefaultsAndACopyTakesEveryField)
{
    qe::GUIStyle* style = NewStyle();
    EXPECT_TRUE(style->get_richText().IsTrue());
    EXPECT_TRUE(style->get_stretchWidth().IsTrue());
    EXPECT_FALSE(style->get_stretchHeight().IsTrue());
    EXPECT_FALSE(style->get_wordWrap().IsTrue());
    EXPECT_EQ(style->get_imagePosition(), qe::ImagePosition::ImageLeft);
    EXPECT_EQ(Utf8(style->get_name()), "");
    for (const GUIStyleState& state : Record(style).m_States)
    {
        EXPECT_EQ(state.m_TextColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(state.m_Background, kInstanceIDNone);
    }

    // Each value set here differs from a new style's default, so a field that the copy left out
    // would show up as the default. The fields are of different kinds: a string, a vector, a
    // float, an integer and a side of a nested offset.
    style->set_name(Text("Caption"));
    style->set_clipOffset(qe::Vector2(3.0f, 4.0f));
    style->set_fixedWidth(17.0f);
    style->set_fontSize(21);
    style->get_padding()->set_left(5);
    // A state near the end of the array is changed directly in the record, so a copy that took
    // only the first states would fail.
    Record(style).m_States[6].m_TextColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    qe::GUIStyle* copy = mr::New<qe::GUIStyle>();
    copy->Construct(style);
    // The two styles must not share a record: each one's Cleanup frees the record its own handle
    // points to.
    EXPECT_NE(copy->m_Ptr, style->m_Ptr);
    EXPECT_EQ(Utf8(copy->get_name()), "Caption");
    EXPECT_EQ(copy->get_clipOffset().x, 3.0f);
    EXPECT_EQ(copy->get_clipOffset().y, 4.0f);
    EXPECT_EQ(copy->get_fixedWidth(), 17.0f);
    EXPECT_EQ(copy->get_fontSize(), 21);
    EXPECT_EQ(copy->get_padding()->get_left(), 5);
    EXPECT_EQ(Record(copy).m_States[6].m_TextColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // The copy is its own: changing it leaves the source alone.
    copy->set_name(Text("Other"));
    EXPECT_EQ(Utf8(style->get_name()), "Caption");
    // The cast gives the null argument the style type, which selects the copying Construct.
    ManagedObject* raised = apitest::RaisedBy([] { mr::New<qe::GUIStyle>()->Construct(static_cast<qe::GUIStyle*>(nullptr)); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    EXPECT_EQ(apitest::MessageOf(raised), "GetRef");
}

TEST_F(ScriptingAPI_GUIStyles, FlagsStoreOneForAnyNonZeroByte)
{
    qe::GUIStyle* style = NewStyle();
    // The byte is set by hand because Bool::From takes a bool and could not carry a 2. Stored
    // unchanged, the 2 would be neither of the values that the native flags hold.
    Bool two;
    two.value = 2;
    style->set_wordWrap(two);
    style->set_stretchHeight(two);
    EXPECT_EQ(Record(style).m_WordWrap, 1);
    EXPECT_EQ(Record(style).m_StretchHeight, 1);
    style->set_richText(Bool::From(false));
    EXPECT_EQ(Record(style).m_RichText, 0);
}

TEST_F(ScriptingAPI_GUIStyles, WrappersAreMadeOnceAndOffsetsCopyInOrViewTheStyle)
{
    qe::GUIStyle* style = NewStyle();
    EXPECT_EQ(style->get_normal(), style->get_normal());
    EXPECT_EQ(style->get_margin(), style->get_margin());
    EXPECT_NE(style->GetState(0), style->GetState(1));
    // The wrapper keeps a link to its style because its handle points into that style's record and
    // not to a record of its own.
    EXPECT_EQ(style->get_normal()->m_SourceStyle, style);

    // A free-standing offset's values are copied: later changes to it stay
    // out of the style.
    qe::RectOffset* free = NewOffset(1, 2, 3, 4);
    style->set_margin(free);
    free->set_left(50);
    // Offset 1 is the margin. It still holds the 1 copied at the assignment, although the source
    // offset now has 50.
    EXPECT_EQ(Record(style).m_Offsets[1].m_Left, 1);
    EXPECT_EQ(style->get_margin()->get_left(), 1);

    // An offset taken from a style sees later changes made through it.
    qe::RectOffset* view = style->get_padding();
    EXPECT_EQ(view->m_SourceStyle, style);
    style->set_padding(NewOffset(6, 7, 8, 9));
    EXPECT_EQ(view->get_left(), 6);
    EXPECT_EQ(view->get_horizontal(), 13);
    // The sum is worked out from the record at each call: 6 + 7 gave 13 before, and 6 + 10 gives
    // 16 now.
    Record(style).m_Offsets[2].m_Right = 10;
    EXPECT_EQ(view->get_horizontal(), 16);

    // A state set from another copies its colour; the wrapper stays.
    qe::GUIStyleState* state = mr::New<qe::GUIStyleState>();
    state->Construct();
    state->set_textColor(qe::Color(1.0f, 0.0f, 0.0f, 1.0f));
    // State 0 is the normal state. The wrapper is fetched before SetState so that the test can
    // tell a copied colour from a replaced wrapper.
    qe::GUIStyleState* normal = style->get_normal();
    style->SetState(0, state);
    EXPECT_EQ(style->get_normal(), normal);
    EXPECT_EQ(static_cast<GUIStyleState*>(normal->m_Ptr)->m_TextColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { style->SetState(0, nullptr); })), "NullReferenceException");
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { style->set_margin(nullptr); })), "NullReferenceException");
}

TEST_F(ScriptingAPI_GUIStyles, OffsetsSumTheirSidesAndIndicesOutsideTheRecordAreRefused)
{
    // Four different sides make a mixed-up pair visible: left and right give 3 + 4 = 7, top and
    // bottom give 5 + 6 = 11.
    qe::RectOffset* offset = NewOffset(3, 4, 5, 6);
    EXPECT_EQ(offset->get_horizontal(), 7);
    EXPECT_EQ(offset->get_vertical(), 11);
    EXPECT_EQ(Utf8(offset->ToString()), "RectOffset (l:3 r:4 t:5 b:6)");
    // Sides past the integer range (loaded data) wrap as managed sums do.
    qe::RectOffset* huge = NewOffset(INT32_MAX, 2, INT32_MIN, -1);
    EXPECT_EQ(huge->get_horizontal(), INT32_MIN + 1);
    EXPECT_EQ(huge->get_vertical(), INT32_MAX);

    qe::GUIStyle* style = NewStyle();
    // These are the nearest indices outside the eight states, one below the range and one above
    // it.
    for (int32_t index : {-1, 8})
    {
        // The marker is only compared, never dereferenced. Unlike a null start value, it also
        // shows a refused call that cleared the output.
        void* out = reinterpret_cast<void*>(0x1);
        ManagedObject* raised = apitest::RaisedBy([&] { qe::GUIStyle::INTERNAL_CALL_GetStyleStatePtr(style, index, out); });
        EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException") << index;
        EXPECT_EQ(out, reinterpret_cast<void*>(0x1)) << "no address formed";
        // The handle passed is an offset's and not a state's, so this line depends on the index
        // being refused before anything is read through the handle.
        EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { style->AssignStyleState(index, offset->m_Ptr); })),
                  "ArgumentException");
    }
    for (int32_t index : {-1, 4})
    {
        void* out = nullptr;
        EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([&] { qe::GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(style, index, out); })),
                  "ArgumentException")
            << index;
        EXPECT_EQ(out, nullptr);
    }
    // The last valid index gives the address of the element inside the style's own record, not of
    // a copy.
    void* last = nullptr;
    qe::GUIStyle::INTERNAL_CALL_GetStyleStatePtr(style, 7, last);
    EXPECT_EQ(last, &Record(style).m_States[7]);
}

TEST_F(ScriptingAPI_GUIStyles, CleanupFreesOnceAndAMissingRecordRaisesGetRef)
{
    qe::GUIStyle* style = NewStyle();
    style->Cleanup();
    EXPECT_EQ(style->m_Ptr, nullptr);
    // The first Cleanup set the handle to null, and that is what keeps this second call from
    // freeing the record again.
    style->Cleanup();
    qe::RectOffset* offset = NewOffset(1, 1, 1, 1);
    offset->Cleanup();
    offset->Cleanup();
    qe::GUIStyleState* state = mr::New<qe::GUIStyleState>();
    state->Construct();
    state->Cleanup();
    state->Cleanup();
    // The first three calls reach a cleared handle through an object, while the last passes a null
    // record pointer straight to a static call. Both routes must end in the same exception and
    // message.
    for (ManagedObject* raised : {apitest::RaisedBy([&] { style->get_name(); }), apitest::RaisedBy([&] { offset->get_left(); }),
                                  apitest::RaisedBy([&] { state->set_textColor(qe::Color(1, 1, 1, 1)); }),
                                  apitest::RaisedBy([&] { qe::GUIStyle::Internal_GetLineHeight(nullptr); })})
    {
        EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
        EXPECT_EQ(apitest::MessageOf(raised), "GetRef");
    }
}

TEST_F(ScriptingAPI_GUIStyles, ScreenSizesAddThePaddingRoundedUpAndLineHeightsRoundHalvesToEven)
{
    qe::GUIStyle* style = NewStyle();
    style->set_padding(NewOffset(2, 2, 2, 2));
    // The width is 10.2 + 2 + 2 = 14.2, rounded up to 15. The height is 5 + 2 + 2 = 9, already
    // whole, and stays 9.
    qe::Vector2 size = style->CalcScreenSize(qe::Vector2(10.2f, 5.0f));
    EXPECT_EQ(size.x, 15.0f);
    EXPECT_EQ(size.y, 9.0f);
    style->set_fixedHeight(30.0f);
    // A fixed height replaces the computed one and gets no padding: the result is 30, not 34.
    EXPECT_EQ(style->CalcScreenSize(qe::Vector2(10.2f, 5.0f)).y, 30.0f);

    TextRenderingPrivate::Font* font = Make<TextRenderingPrivate::Font>();
    // The record refers to its font by instance ID, so the line height has to look the font up
    // from that ID.
    Record(style).m_Font = font->GetInstanceID();
    struct Case
    {
        float spacing, rounded;
    };
    // 12.5 is the telling case: it lies midway between 12 and 13 and goes to the even 12, where
    // rounding halves up would give 13. 13.5 goes to 14 under either rule, and the last two simply
    // go to the nearest whole number.
    for (const Case& c : {Case{12.5f, 12.0f}, Case{13.5f, 14.0f}, Case{12.4f, 12.0f}, Case{12.6f, 13.0f}})
    {
        // The same font is changed between the reads, so a line height remembered from an earlier
        // case would fail here.
        font->m_LineSpacing = c.spacing;
        EXPECT_EQ(style->get_lineHeight(), c.rounded) << c.spacing;
    }
}

TEST_F(ScriptingAPI_GUIStyles, TheCursorIsShownForTheFirstHalfOfEachFlashPeriod)
{
    const qe::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case
    {
        float speed, time;
        bool shown;
    };
    // The speed is the length of a period in seconds. At 2 the cursor shows from 0 up to but not
    // including 1, then hides until 2. Time 2.1 is 0.1 into the second period and shows; 3.5 is
    // 1.5 into it and hides. A speed of 0 has no period to divide by and means that the cursor
    // never blinks.
    const Case cases[] = {{0.0f, 0.7f, true}, {0.0f, 1.5f, true}, {2.0f, 0.0f, true},  {2.0f, 0.99f, true},
                          {2.0f, 1.0f, false}, {2.0f, 1.9f, false}, {2.0f, 2.1f, true}, {2.0f, 3.5f, false}};
    for (const Case& c : cases)
    {
        const qe::Color color = qe::GUICursorBlinkColor(white, c.speed, c.time);
        // A hidden cursor is expressed as a colour with zero alpha.
        EXPECT_EQ(color.a, c.shown ? 1.0f : 0.0f) << c.speed << " at " << c.time;
    }

    // The settings' stored speed: -1 reads as the native 2, 0 stays 0.
    qe::GUISettings* settings = mr::New<qe::GUISettings>();
    settings->Construct();
    EXPECT_EQ(settings->m_CursorFlashSpeed, -1.0f);
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    // Zero is a real setting, a steady cursor, so it must not be mistaken for the unset value that
    // falls back to the native speed.
    settings->m_CursorFlashSpeed = 0.0f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.0f);
    EXPECT_EQ(qe::GUISettings::Internal_GetCursorFlashSpeed(), 2.0f);
    EXPECT_EQ(settings->get_cursorColor().a, 1.0f);
    EXPECT_EQ(settings->get_selectionColor().r, 0.5f);
    EXPECT_EQ(settings->get_selectionColor().b, 1.0f);
}

TEST_F(ScriptingAPI_GUIStyles, TheUtilityReadsTheGUIStateAndKeepsTheCopyBuffer)
{
    GUIDisplayState& state = *GetGUIDisplayState(0);
    state.keyboardControl = 12;
    state.pixelsPerPoint = 2.0f;
    // The hot control lives in a record shared between displays, apart from the display state
    // filled above. The numbers 12 and 34 differ so that reading one control for the other is
    // noticed.
    GetGUIControlState()->hotControl = 34;
    EXPECT_EQ(qe::GUIUtility::get_keyboardControl(), 12);
    EXPECT_EQ(qe::GUIUtility::get_hotControl(), 34);
    EXPECT_EQ(qe::GUIUtility::get_pixelsPerPoint(), 2.0f);
    EXPECT_EQ(qe::GUIUtility::get_guiDepth(), 0);
    // The second ID is compared with the first and not with a fixed number, so the test does not
    // depend on where the counting starts.
    const int32_t first = qe::GUIUtility::GetControlID(5, qe::FocusType::Passive);
    EXPECT_EQ(qe::GUIUtility::GetControlID(5, qe::FocusType::Passive), first + 1) << "outside a GUI call: fresh IDs";
    qe::GUIUtility::Internal_ExitGUI();

    // GUI calls outside a GUI pass are refused.
    EXPECT_EQ(apitest::ClassNameOf(apitest::RaisedBy([] { qe::GUI::get_skin(); })), "ArgumentException");
    // The display state is handed the address of this local, so the call must be ended before the
    // local goes out of scope. Between the begin and the end the depth is 1 and the colour and
    // changed flag go to this display's state.
    BehaviourGUIState component;
    state.BeginComponentCall(&component);
    EXPECT_EQ(qe::GUIUtility::get_guiDepth(), 1);
    qe::GUI::set_color(qe::Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(state.color, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(qe::GUI::get_color().g, 0.25f);
    qe::GUI::set_changed(Bool::From(true));
    EXPECT_EQ(state.changed, 1);
    state.EndComponentCall();

    // The text ends in a character outside ASCII, so the round trip also covers the conversion
    // between managed strings and the buffer's UTF-8.
    qe::GUIUtility::set_systemCopyBuffer(Text("copied \xE2\x9C\x93"));
    EXPECT_EQ(Utf8(qe::GUIUtility::get_systemCopyBuffer()), "copied \xE2\x9C\x93");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied \xE2\x9C\x93");
    // Without windows a window's rectangle is empty.
    const qe::Rect window = qe::GUILayoutUtility::Internal_GetWindowRect(3);
    EXPECT_EQ(window.m_Width, 0.0f);
    // Nothing is checked afterwards: moving a window that does not exist only has to return
    // without raising.
    qe::GUILayoutUtility::Internal_MoveWindow(3, qe::Rect(1, 2, 3, 4));

    // The two plain records of the GUI layer.
    qe::SliderState* slider = mr::New<qe::SliderState>();
    EXPECT_EQ(slider->dragStartPos, 0.0f);
    EXPECT_FALSE(slider->isDragging.IsTrue());
    qe::GuiTextEditor* editor = mr::New<qe::GuiTextEditor>();
    editor->Construct();
    EXPECT_EQ(editor->style, qe::GUIStyle::get_none());
    EXPECT_EQ(editor->m_Reserved, 0);
    ASSERT_NE(editor->content, nullptr);
    EXPECT_EQ(editor->m_CursorIndex, -1);
}

class ScriptingAPI_GUISkin : public ScriptingAPI_GUIStyles
{
protected:
    // A new script object skin, destroyed at the end when still alive.
    qe::GUISkin* NewSkin()
    {
        qe::GUISkin* skin = qe::ScriptableObject::CreateInstance<qe::GUISkin>();
        // Creation can give null, so only a real skin is recorded and callers assert on the result
        // before using it.
        if (skin != nullptr)
            m_Skins.push_back(GetInstanceIDFromManagedObject(skin));
        return skin;
    }
    void TearDown() override
    {
        // Skins go before the base tear-down, while the display states still exist. An ID whose
        // skin a test has already destroyed resolves to null and is skipped, so no skin is
        // destroyed twice.
        for (InstanceID id : m_Skins)
        {
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObjectWithChecks(object);
        }
        ScriptingAPI_GUIStyles::TearDown();
    }
    static qe::GUIStyle* Named(const char* name)
    {
        qe::GUIStyle* style = NewStyle();
        style->set_name(Text(name));
        return style;
    }

private:
    // IDs are kept and not pointers, because an ID can still be looked up after its object has
    // gone.
    std::vector<InstanceID> m_Skins;
};

TEST_F(ScriptingAPI_GUISkin, TheCacheHoldsTheBuiltInStylesInSlotOrderThenTheCustomOnes)
{
    qe::GUISkin* skin = NewSkin();
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->m_StyleCache, nullptr) << "enabled skins build their cache";
    // Every empty slot got a plain style named after it.
    for (int slot = 0; slot < qe::GUISkin::kBuiltinStyleCount; ++slot)
    {
        ASSERT_NE(skin->GetBuiltinStyle(slot), nullptr);
        EXPECT_EQ(Utf8(skin->GetBuiltinStyle(slot)->get_name()), qe::GUISkin::BuiltinStyleName(slot));
    }
    // A stored name is replaced by the slot's.
    qe::GUIStyle* button = Named("Whatever");
    // Slot 1 is the button. The name is written into the style object that was passed in, so the
    // caller's own style is renamed.
    skin->SetBuiltinStyle(1, button);
    EXPECT_EQ(Utf8(button->get_name()), "button");

    ManagedArrayOf<qe::GUIStyle*>* custom =
        static_cast<ManagedArrayOf<qe::GUIStyle*>*>(mr::ArrayNew(mr::ClassOf<qe::GUIStyle>(), 3));
    qe::GUIStyle* title = Named("Title");
    qe::GUIStyle* ownLabel = Named("LABEL");
    custom->Data()[0] = title;
    // The null entry must be passed over: it adds no name to the cache and does not stop the entry
    // after it from being taken.
    custom->Data()[1] = nullptr;
    custom->Data()[2] = ownLabel;
    // Setting the array rebuilds the cache from it, so the entries are filled in first.
    skin->set_customStyles(custom);

    // Each position in the cache is mapped to a built-in slot. The two orders differ in one place:
    // slot 6 comes fifth, ahead of slots 4 and 5.
    const int order[] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    ASSERT_EQ(skin->GetCachedStyleCount(), 21) << "twenty built-in names and one new custom name";
    for (int i = 0; i < 20; ++i)
    {
        // Slot 3 is the label. The custom style named LABEL has the same key when case is ignored,
        // so it replaces the cached value and keeps position 3. That is why three custom entries
        // add only one name: 20 + 1 = 21.
        const qe::GUIStyle* expected = order[i] == 3 ? ownLabel : skin->GetBuiltinStyle(order[i]);
        EXPECT_EQ(skin->GetCachedStyle(i), expected) << i;
    }
    // A name the cache did not have yet goes after the built-in ones, so the first new custom
    // style is at index 20.
    EXPECT_EQ(skin->GetCachedStyle(20), title);

    // Names are found without regard to case; a custom style named like a
    // built-in one wins the look-up but not the slot.
    EXPECT_EQ(skin->GetStyle(Text("BUTTON")), button);
    EXPECT_EQ(skin->GetStyle(Text("title")), title);
    EXPECT_EQ(skin->GetStyle(Text("Label")), ownLabel);
    EXPECT_NE(skin->get_label(), ownLabel);
    EXPECT_EQ(skin->FindStyle(Text("Nothing")), nullptr);
}

TEST_F(ScriptingAPI_GUISkin, AMissingNameGivesTheErrorStyleWithAWarningEveryTime)
{
    qe::GUISkin* skin = NewSkin();
    imguitest::LogCapture log;
    qe::GUIStyle* first = skin->GetStyle(Text("Missing"));
    qe::GUIStyle* second = skin->GetStyle(Text("Missing"));
    // Both look-ups return the one shared error style, so a change made to it through one caller
    // is seen by the others.
    EXPECT_EQ(first, qe::GUISkin::get_error());
    EXPECT_EQ(second, first);
    EXPECT_EQ(log.Count("Unable to find style 'Missing'"), 2u);
    // Height stretching and red text are both off a new style's defaults, which tells the error
    // style from a plain one.
    EXPECT_TRUE(first->get_stretchHeight().IsTrue());
    EXPECT_EQ(static_cast<GUIStyleState*>(first->get_normal()->m_Ptr)->m_TextColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    // A null custom array is reported at every Apply and taken as empty.
    log.Take();
    skin->set_customStyles(nullptr);
    EXPECT_EQ(log.Count("custom styles"), 1u);
    EXPECT_EQ(skin->GetCachedStyleCount(), 20);

    // A destroyed skin logs and gives null.
    DestroyObjectWithChecks(static_cast<::Object*>(skin->GetNativePointer()));
    log.Take();
    EXPECT_EQ(skin->FindStyle(Text("button")), nullptr);
    EXPECT_EQ(log.Count("GUISkin is NULL"), 1u);
}

TEST_F(ScriptingAPI_GUISkin, MakingASkinCurrentSetsTheDefaultFontAndNamedStylesComeFromIt)
{
    qe::GUISkin* skin = NewSkin();
    TextRenderingPrivate::Font* font = Make<TextRenderingPrivate::Font>();
    // The font field is written directly and not through set_font, so the default font found below
    // can only have come from MakeCurrent.
    skin->m_Font = static_cast<qe::Font*>(WrapperOf(font));
    ASSERT_NE(skin->m_Font, nullptr);
    skin->MakeCurrent();
    EXPECT_EQ(qe::GUISkin::get_current(), skin);
    EXPECT_EQ(GetGUIDefaultFont(), font->GetInstanceID());
    // Converting a string to a style looks the name up in the current skin, so it depends on the
    // MakeCurrent call above.
    EXPECT_EQ(qe::GUIStyle::op_Implicit(Text("box")), skin->get_box());
    // A font set on the current skin becomes the default font at once.
    skin->set_font(nullptr);
    EXPECT_EQ(GetGUIDefaultFont(), kInstanceIDNone);
    DestroyObjectWithChecks(static_cast<::Object*>(skin->GetNativePointer()));
}
// Names the style class, as the GUI module does, so that style fields are
// stored as styles.
class StyleFieldsHost : public ScriptGUIHost
{
public:
    // Construction installs this host and keeps the one it replaces; destruction puts that one
    // back. Nested hosts must therefore end in the reverse order of their creation.
    StyleFieldsHost() : m_Previous(SetScriptGUIHost(this)) {}
    ~StyleFieldsHost() override { SetScriptGUIHost(m_Previous); }
    int32_t GetGUITargetMask(ManagedClass*) override { return 1; }
    void RegisterGUINode(BehaviourListNode&) override {}
    void RunGUIPass(MonoBehaviour&, MonoBehaviourGUIState*&, ManagedMethod*, InstanceID, void*) override {}
    void DestroyGUIState(MonoBehaviourGUIState*) override {}
    // This is the one answer the test needs: it tells the field transfer which managed class to
    // treat as a style.
    ManagedClass* GetGUIStyleClass() override { return mr::ClassOf<qe::GUIStyle>(); }

private:
    ScriptGUIHost* m_Previous;
};

TEST_F(ScriptingAPI_GUISkin, CustomStylesStoredUnderTheFormerFieldNameAreRead)
{
    // The host is declared first so that it is installed for the tree build, the write and the
    // read alike. If it were missing from one of them, the layouts could disagree.
    StyleFieldsHost host;
    qe::GUISkin* stored = NewSkin();
    ManagedArrayOf<qe::GUIStyle*>* custom =
        static_cast<ManagedArrayOf<qe::GUIStyle*>*>(mr::ArrayNew(mr::ClassOf<qe::GUIStyle>(), 1));
    custom->Data()[0] = Named("Title");
    stored->set_customStyles(custom);

    // The skin as an older layout stored it: its custom styles under
    // "customStyles".
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree);
        int32_t root = 0;
        build.BeginTransfer("Base", "MonoBehaviour", &root, 0);
        // The same field walk builds the tree, writes the bytes and reads them back, so the tree
        // describes exactly the order in which the bytes are laid down.
        TransferScriptFields(build, stored, mr::ClassOf<qe::GUISkin>(), nullptr);
        build.EndTransfer();
    }
    bool renamed = false;
    for (TypeTreeNode& node : tree.Nodes())
    {
        if (std::string(tree.GetString(node.m_NameStrOffset)) == "m_CustomStyles")
        {
            // Only the name in the tree changes; the bytes and the field order stay as they are.
            // The reader finds a field by its name in the tree, so it now meets the former name
            // over unchanged data.
            node.m_NameStrOffset = tree.AssignString("customStyles");
            renamed = true;
        }
    }
    // Without this check a renamed field would leave the tree untouched, and the test would pass
    // by reading the present name.
    ASSERT_TRUE(renamed);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.GetCachedWriter().Init(&sink);
        TransferScriptFields(write, stored, mr::ClassOf<qe::GUISkin>(), nullptr);
        // The writer has to be completed before the bytes are used, since their size and content
        // are taken for the reader below.
        write.GetCachedWriter().CompleteWriting();
    }

    // A fresh skin has no custom styles of its own, so a style named Title can only have come from
    // the stream.
    qe::GUISkin* read = NewSkin();
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    ConversionFunction* converter = nullptr;
    // The root has to be entered before its fields can be matched, with the same name and type
    // that the tree was built with.
    ASSERT_GT(transfer.BeginTransfer("Base", "MonoBehaviour", &converter, kTypeTreeAcceptAnyType), 0);
    TransferScriptFields(transfer, read, mr::ClassOf<qe::GUISkin>(), nullptr);
    transfer.EndTransfer();
    // Failure is read from the reader after the fields are done and before it is closed, so a read
    // past the end of the data is reported here.
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    transfer.GetCachedReader().End();

    ManagedArrayOf<qe::GUIStyle*>* styles = read->get_customStyles();
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->length, 1);
    ASSERT_NE(styles->Data()[0], nullptr);
    EXPECT_EQ(Utf8(styles->Data()[0]->get_name()), "Title");
}
}  // namespace
