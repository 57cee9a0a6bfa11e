// The speech bubble on real frames of the gameplay harness (0.02 s a
// frame) with its label in the built-in font's face: the full opening's
// staged fades and its length by pace, the busy refusals, the text change
// with its width tween, the closing, the background's pivot, the
// companion, the offset, the alternation flag and the core's UI table rows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/GameServices.h"
#include "Game/UI/Bubbles/Testing/BubbleScenes.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
class GameUI_TextBubble : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        // The base builds the world, so it runs before scenes, which is constructed from it.
        gameuitest::GameUiWorldTest::SetUp();
        scenes = std::make_unique<bubbletest::BubbleScenes>(*world);
        // The flag is static and outlives a single bubble or test, so each test starts with it
        // cleared.
        TextBubble::ResetAlternation();
    }
    void TearDown() override
    {
        gameuitest::GameUiWorldTest::TearDown();
        scenes.reset();
    }

    // A started bubble, closed once as the storytellers do.
    TextBubble* StartedClosedBubble(float pivotX, bool companion = false, float pace = 1.0f)
    {
        TextBubble* bubble = scenes->MakeTextBubble(Vector2(2.0f, 1.0f), pivotX, companion);
        bubble->pace = pace;
        // One frame lets the bubble start before Hide is asked of it.
        world->Frames(1);
        // Closing a bubble that was never opened still runs the whole closing and sets wasClosed,
        // which makes the next Show take the full opening instead of the text change. The closing
        // takes about 25 frames, well inside the limit of 100.
        bubble->Hide();
        FramesWhileBusy(bubble, 100);
        return bubble;
    }
    // Frames while the bubble is busy (at most the limit); the number run.
    int FramesWhileBusy(TextBubble* bubble, int limit)
    {
        // Returns 0 for an idle bubble and the limit for one that never finishes, so a caller that
        // cares must check the state afterwards.
        int frames = 0;
        while (bubble->IsBusy().IsTrue() && frames < limit)
        {
            world->Frames(1);
            ++frames;
        }
        return frames;
    }
    // Reads the graphic's own colour only. A canvas group's fade does not show here, so tests of
    // the label or the whole bubble read the group's alpha.
    static float Alpha(qe::UI::CanvasGraphic* graphic) { return graphic->GetColour().a; }
    static float Width(TextBubble* bubble) { return bubble->background->GetRectTransform()->get_sizeDelta().x; }
    static float LabelWidth(TextBubble* bubble) { return bubble->label->GetRectTransform()->get_sizeDelta().x; }

    std::unique_ptr<bubbletest::BubbleScenes> scenes;
};
}  // namespace

// The frame at which each part first shows (alpha above 0), counted from
// the Show; -1 when it never did.
struct Stages
{
    int lead = -1, companion = -1, background = -1, tail = -1, label = -1, end = -1;
};

// At pace 1 the parts are due at frames 15 (lead), 20 (background), 35 (tail) and 50 (label), with
// the end at 65. At pace 2 each of these doubles, up to 130.
TEST_F(GameUI_TextBubble, TheFullOpeningStagesItsFadesAndLastsPaceTimesItsPauses)
{
    struct Case
    {
        float pace;
        bool companion;
    };
    // Filled by the first case and compared in the second, so the pace 1 case must stay first in
    // the list.
    int framesAtPaceOne = 0;
    for (const Case& c : {Case{1.0f, true}, Case{2.0f, false}})
    {
        SCOPED_TRACE(c.pace);
        TextBubble* bubble = StartedClosedBubble(0.5f, c.companion, c.pace);
        ASSERT_TRUE(bubble->wasClosed.IsTrue());
        EXPECT_EQ(bubble->companionImage != nullptr, c.companion);
        bubble->Show(mr::StringFromUtf8("Hello there"));
        ASSERT_TRUE(bubble->IsBusy().IsTrue()) << "busy from the call on";
        EXPECT_EQ(bubbletest::Utf8(bubble->label->GetText()), "Hello there") << "the text set at once";
        Stages seen;
        // The limit of 200 leaves room for the 130 frames of pace 2. A sequence that never ended
        // would leave seen.end at -1 and fail the lower bound below.
        for (int frame = 1; frame <= 200 && seen.end < 0; ++frame)
        {
            world->Frames(1);
            // Keeps the first frame only: once a stage is set, later calls leave it alone.
            auto mark = [&](int& at, float alpha) {
                if (at < 0 && alpha > 0.0f)
                    at = frame;
            };
            mark(seen.lead, Alpha(bubble->leadGraphic));
            if (c.companion)
                mark(seen.companion, Alpha(bubble->companionImage));
            mark(seen.background, Alpha(bubble->background));
            mark(seen.tail, Alpha(bubble->tail));
            mark(seen.label, bubble->labelGroup->get_alpha());
            // Frame 10 falls in the first pause at both paces, since the lead graphic is due at
            // frame 15 or 30.
            if (frame == 10)
            {
                // Requests while it runs change nothing, not even the text.
                bubble->Show(mr::StringFromUtf8("Ignored"));
                bubble->Hide();
                EXPECT_EQ(bubbletest::Utf8(bubble->pendingText), "Hello there");
            }
            if (!bubble->IsBusy().IsTrue())
                seen.end = frame;
        }
        // 50 frames a second; each wait may end up to a frame late.
        const auto near = [&](int at, float seconds) {
            // For the tail at pace 2 this gives 0.7 x 2 x 50 = 70 frames. The allowance of 6 is
            // not scaled by pace, because lateness comes from the number of waits (five up to the
            // end) and not from their length.
            const int frames = static_cast<int>(std::lround(seconds * c.pace * 50.0f));
            EXPECT_GE(at, frames) << seconds;
            EXPECT_LE(at, frames + 6) << seconds;
        };
        near(seen.lead, 0.3f);
        near(seen.background, 0.4f);
        near(seen.tail, 0.7f);
        near(seen.label, 1.0f);
        near(seen.end, 1.3f);
        // The windows above overlap (the lead may show at 15 to 21, the background at 20 to 26),
        // so the order needs its own checks.
        EXPECT_LT(seen.lead, seen.background);
        EXPECT_LT(seen.background, seen.tail);
        EXPECT_LT(seen.tail, seen.label);
        EXPECT_EQ(seen.companion, c.companion ? seen.lead : -1) << "the companion fades with the lead graphic";
        if (c.pace == 1.0f)
            framesAtPaceOne = seen.end;
        else
            EXPECT_EQ(seen.end - framesAtPaceOne, 65) << "pace 2 doubles the 1.3 s of pauses";
        EXPECT_TRUE(bubble->isOpen.IsTrue());
        EXPECT_FALSE(bubble->wasClosed.IsTrue());
        // The label's fade starts at 1.0 s and lasts 0.5 s, but the bubble counts as open at 1.3
        // s. These 0.6 s let the last fade run out before the final values are compared.
        world->Frames(30);
        EXPECT_EQ(Width(bubble), LabelWidth(bubble) + 100.0f) << "the background is the label's width plus 100";
        EXPECT_GT(LabelWidth(bubble), 100.0f) << "the label's fitter sized it to the line";
        // The list needs a single element type, so the background is cast to the base that the
        // tail already has.
        for (qe::UI::CanvasGraphic* part : {static_cast<qe::UI::CanvasGraphic*>(bubble->leadGraphic),
                                            static_cast<qe::UI::CanvasGraphic*>(bubble->background), bubble->tail})
            EXPECT_EQ(Alpha(part), 1.0f);
        EXPECT_EQ(bubble->labelGroup->get_alpha(), 1.0f);
        EXPECT_EQ(bubble->label->GetFontSize(), 38);
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(GameUI_TextBubble, APivotOfOneGrowsTheBubbleLeftKeepingTailAndLabelAtTheirHomesLessTheWidth)
{
    struct Case
    {
        float pivotX;
        bool growsLeft;
    };
    // The third pivot is a float just above 1 that differs from it by less than 1e-6, so it proves
    // a tolerance where an exact comparison would fail.
    for (const Case& c : {Case{0.5f, false}, Case{1.0f, true}, Case{1.0f + 5e-7f, true}})
    {
        SCOPED_TRACE(c.pivotX);
        TextBubble* bubble = StartedClosedBubble(c.pivotX);
        EXPECT_EQ(bubble->growsLeft.IsTrue(), c.growsLeft);
        // The local positions the scene gives the tail and the label; they must agree with
        // MakeTextBubble.
        const Vector3 tailHome(-40.0f, -40.0f, 0.0f);
        const Vector3 labelHome(10.0f, 0.0f, 0.0f);
        bubble->Show(mr::StringFromUtf8("Hello there"));
        FramesWhileBusy(bubble, 200);
        // The width depends on the font, so it is read back and not written as a number. With a
        // label 150 wide, a bubble growing left has its tail at -40 - 150 = -190.
        const float w = LabelWidth(bubble);
        const float shift = c.growsLeft ? w : 0.0f;
        EXPECT_EQ(bubble->tail->get_transform()->get_localPosition(), tailHome - Vector3(shift, 0.0f, 0.0f));
        EXPECT_EQ(bubble->label->get_transform()->get_localPosition(), labelHome - Vector3(shift, 0.0f, 0.0f));

        // A longer line: the width tweens and the tail keeps to the left end.
        bubble->Show(mr::StringFromUtf8("Hello there, a longer line"));
        FramesWhileBusy(bubble, 200);
        // The bubble is free again after 0.7 s, while the width tween that began at 0.3 s runs
        // until 0.9 s. The extra frames let it land.
        world->Frames(40);
        const float w2 = LabelWidth(bubble);
        ASSERT_GT(w2, w);
        EXPECT_EQ(Width(bubble), w2 + 100.0f);
        const float shift2 = c.growsLeft ? w2 : 0.0f;
        // The tail's place comes from the tweened width less 100, which may round, so it is
        // compared with a float tolerance; the label's is compared exactly.
        EXPECT_FLOAT_EQ(bubble->tail->get_transform()->get_localPosition().x, tailHome.x - shift2);
        EXPECT_EQ(bubble->label->get_transform()->get_localPosition(), labelHome - Vector3(shift2, 0.0f, 0.0f));
    }
}

TEST_F(GameUI_TextBubble, ATextChangeFadesOnlyTheLabelAndTweensTheBackgroundsWidth)
{
    TextBubble* bubble = StartedClosedBubble(0.5f);
    bubble->Show(mr::StringFromUtf8("Hi"));
    FramesWhileBusy(bubble, 200);
    const float from = Width(bubble);
    bubble->Show(mr::StringFromUtf8("Hello there, a longer line"));
    ASSERT_TRUE(bubble->IsBusy().IsTrue());
    EXPECT_EQ(bubbletest::Utf8(bubble->label->GetText()), "Hi") << "the text changes once the label has faded out";
    // The label fades out over 0.2 s, the rest stays shown.
    world->Frames(11);
    EXPECT_EQ(bubble->labelGroup->get_alpha(), 0.0f);
    EXPECT_EQ(Alpha(bubble->background), 1.0f);
    EXPECT_EQ(Alpha(bubble->leadGraphic), 1.0f);
    // The width tween (easing 7, 0.6 s) starts 0.1 s later from the old width.
    std::vector<float> widths;
    // Of these 45 frames about 5 pass in the pause and 30 in the tween, which leaves some 10 at
    // rest on the final width.
    for (int frame = 0; frame < 45; ++frame)
    {
        world->Frames(1);
        widths.push_back(Width(bubble));
    }
    // Read after the loop, because the label has its new size only once the new text is laid out.
    const float to = LabelWidth(bubble) + 100.0f;
    ASSERT_GT(to, from);
    EXPECT_EQ(widths.front(), from) << "not before the 0.1 s pause";
    EXPECT_EQ(widths.back(), to);
    int between = 0;
    for (float width : widths)
    {
        EXPECT_GE(width, from - 1.0f);
        EXPECT_LE(width, to + 1.0f);
        // Counts widths strictly between the ends, so frames before the tween starts and after it
        // lands add nothing. A jump straight to the final width would give 0.
        between += width > from && width < to ? 1 : 0;
    }
    EXPECT_GE(between, 20) << "the width moves over most of 0.6 s (30 frames)";
    EXPECT_FALSE(bubble->IsBusy().IsTrue()) << "the change takes 0.7 s";
    EXPECT_EQ(bubble->labelGroup->get_alpha(), 1.0f);
    EXPECT_TRUE(bubble->isOpen.IsTrue());
    EXPECT_FALSE(bubble->wasClosed.IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(GameUI_TextBubble, HideClosesWithOneFadeAndANewBubbleChangesTextOnInvisibleGraphics)
{
    TextBubble* bubble = StartedClosedBubble(0.5f);
    bubble->Show(mr::StringFromUtf8("Hello"));
    FramesWhileBusy(bubble, 200);
    bubble->Hide();
    ASSERT_TRUE(bubble->IsBusy().IsTrue());
    // About half of the 25 frames of the fade, so the alpha must lie strictly between its ends.
    world->Frames(13);
    const float midway = bubble->bubbleGroup->get_alpha();
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 1.0f) << "the whole bubble fades out over 0.5 s";
    const int frames = FramesWhileBusy(bubble, 100);
    EXPECT_LE(frames, 14);
    // The parts now hide by their own alpha. With the group left at 0, the fades of the next
    // opening could not be seen.
    EXPECT_EQ(bubble->bubbleGroup->get_alpha(), 1.0f) << "back at 1, its parts cleared";
    for (qe::UI::CanvasGraphic* part : {static_cast<qe::UI::CanvasGraphic*>(bubble->leadGraphic),
                                        static_cast<qe::UI::CanvasGraphic*>(bubble->background), bubble->tail})
    {
        const qe::Color colour = part->GetColour();
        EXPECT_EQ(colour, qe::Color(1.0f, 1.0f, 1.0f, 0.0f));
    }
    EXPECT_EQ(bubble->labelGroup->get_alpha(), 0.0f);
    EXPECT_FALSE(bubble->isOpen.IsTrue());
    EXPECT_TRUE(bubble->wasClosed.IsTrue());

    // An open bubble's full opening closes it first: a hide, then a show
    // while open runs the text change; a show after a close opens fully.
    bubble->Show(mr::StringFromUtf8("Again"));
    // At 0.4 s the lead graphic's fade, due at 0.3 s, has begun. The text change would have left
    // its alpha at 0, so this tells the two paths apart.
    world->Frames(20);
    EXPECT_GT(Alpha(bubble->leadGraphic), 0.0f) << "the full opening";

    // A bubble that was never closed runs the text change: its graphics
    // stay invisible.
    TextBubble* fresh = scenes->MakeTextBubble(Vector2(-3.0f, 0.0f), 0.5f, false);
    // There is no Hide here, unlike in StartedClosedBubble, so wasClosed is not set when Show
    // chooses its path.
    world->Frames(1);
    fresh->Show(mr::StringFromUtf8("Unseen"));
    FramesWhileBusy(fresh, 100);
    EXPECT_TRUE(fresh->isOpen.IsTrue());
    EXPECT_FALSE(fresh->wasClosed.IsTrue());
    EXPECT_EQ(Alpha(fresh->leadGraphic), 0.0f);
    EXPECT_EQ(Alpha(fresh->background), 0.0f);
    EXPECT_EQ(fresh->labelGroup->get_alpha(), 1.0f) << "only the label fades in";

    // The offset is taken from the start position.
    fresh->SetOffset(1.5f);
    // -3 + 1.5 = -1.5. The second call, with 0, gives -3 again, which shows that offsets replace
    // each other and do not add up.
    EXPECT_EQ(fresh->get_transform()->get_position(), Vector3(-1.5f, 0.0f, 0.0f));
    fresh->SetOffset(0.0f);
    EXPECT_EQ(fresh->get_transform()->get_position(), Vector3(-3.0f, 0.0f, 0.0f));
}

TEST_F(GameUI_TextBubble, TheTableFindsTheStorysBubbleAndDrivesItAndTheAlternationFlag)
{
    const GameUiServices* ui = GetGameUiServices();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->findTextBubble(3), nullptr) << "no bubble in the scene";
    TextBubble* other = scenes->MakeTextBubble(Vector2(0.0f, 0.0f), 0.5f, false, 7);
    EXPECT_EQ(ui->findTextBubble(3), nullptr) << "another story's bubble";
    EXPECT_EQ(ui->findTextBubble(7), other);
    TextBubble* any = scenes->MakeTextBubble(Vector2(0.0f, 0.0f), 0.5f, false, 0);
    // The bubble of story 7 is still in the scene and must be passed over.
    EXPECT_EQ(ui->findTextBubble(3), any) << "owner 0 serves any story";
    world->Frames(1);

    ui->textBubbleHide(any);
    EXPECT_TRUE(ui->textBubbleBusy(any));
    // The closing has to end first, since a text set while the bubble is busy would be ignored.
    FramesWhileBusy(any, 100);
    ui->textBubbleSetText(any, mr::StringFromUtf8("Told"));
    EXPECT_TRUE(ui->textBubbleBusy(any));
    EXPECT_EQ(bubbletest::Utf8(any->pendingText), "Told");
    ui->textBubbleSetOffsetX(any, 2.0f);
    // The offset takes effect although the text change is still running; only Show and Hide are
    // refused while busy.
    EXPECT_EQ(any->get_transform()->get_position().x, 2.0f);
    // A null bubble is accepted by these rows: it reads as not busy, and setting its text does
    // nothing.
    EXPECT_FALSE(ui->textBubbleBusy(nullptr));
    ui->textBubbleSetText(nullptr, mr::StringFromUtf8("nothing"));

    // The alternation flag: read as 0 or 1, flipped, cleared by the level
    // builder's row.
    EXPECT_EQ(ui->textBubbleAlternateFlag(), 0);
    ui->textBubbleToggleAlternateFlag();
    EXPECT_EQ(ui->textBubbleAlternateFlag(), 1);
    EXPECT_TRUE(TextBubble::GetAlternation().IsTrue());
    ui->textBubbleToggleAlternateFlag();
    EXPECT_EQ(ui->textBubbleAlternateFlag(), 0);
    // Sets the flag to 1 so that the clearing below has something to undo.
    TextBubble::ToggleAlternation();
    ui->clearTextBubbles();
    EXPECT_EQ(ui->textBubbleAlternateFlag(), 0);
}
