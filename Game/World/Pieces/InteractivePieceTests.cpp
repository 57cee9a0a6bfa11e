// Token holders on real frames of the gameplay harness: the give rules and
// their order, the kind a piece carries, the set-up of tokens with and
// without a top slot and a layout, tokens received over frames with their
// flights and events, the look effects sampled frame by frame, and the
// preview panel's slots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Game/World/Pieces/Testing/PieceDoublesDefinitions.h"

using gameplaytest::GameplayWorld;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// One journal serves every piece of a test. It is a function-local static, so its lines outlive
// the fixture: SetUp empties it, and a test with several phases clears it again between them.
std::vector<std::string>& PieceJournal()
{
    static std::vector<std::string> lines;
    return lines;
}

// The frame number written on the next journal lines. The handlers cannot see the world, so
// whoever raises events must set this first; Frames does it before each frame.
int& PieceJournalFrame()
{
    static int frame = 0;
    return frame;
}

// The label is the object the delegate is bound to, passed as the first argument, so one function
// can serve all four events. Text is appended only for a TextEventArgs: a top token created in
// frame 12 gives "filled TopCreated @12", a plain event gives "settled @12".
void HeardPieceEvent(ManagedString* label, ManagedObject*, System::EventArgs* args)
{
    std::string line = mr::StringToUtf8(label);
    if (TextEventArgs* text = mr::As<TextEventArgs>(args))
        line += " " + mr::StringToUtf8(text->text);
    PieceJournal().push_back(line + " @" + std::to_string(PieceJournalFrame()));
}

PieceEventHandler* Journalled(const char* label)
{
    return mr::DelegateFromFunction<PieceEventHandler>(mr::StringFromUtf8(label), &HeardPieceEvent);
}

// The labels name the event and not the sender. When two pieces are journalled in one test, the
// lines show the order of events across both of them.
void JournalEvents(InteractivePiece* piece)
{
    piece->AddTopFilled(Journalled("filled"));
    piece->AddEmptied(Journalled("emptied"));
    piece->AddSettled(Journalled("settled"));
    piece->AddReceiving(Journalled("receiving"));
}

// The journal without the frame marks.
std::vector<std::string> JournalLines()
{
    std::vector<std::string> lines;
    for (const std::string& line : PieceJournal())
        lines.push_back(line.substr(0, line.find(" @")));
    return lines;
}

// Finds the first line that starts with the prefix and reads the number after " @", the 2 skipping
// those two characters. Without such a line it gives -1, which no frame mark equals.
int JournalFrameOf(const std::string& prefix)
{
    for (const std::string& line : PieceJournal())
        if (line.rfind(prefix, 0) == 0)
            return std::stoi(line.substr(line.find(" @") + 2));
    return -1;
}

// The lists hold plain managed objects and the cast is unchecked, so the list must be one of
// tokens and the index must be in range.
SpriteStateSwitcher* TokenOf(System::Collections::Generic::List<ManagedObject*>* list, int32_t index)
{
    return static_cast<SpriteStateSwitcher*>(list->get_Item(index));
}

// A filter on the piece's object, as the piece would find it when it wakes.
void AddFilter(InteractivePiece* piece, int32_t kind)
{
    PieceFilter* filter = piece->get_gameObject()->AddComponent<PieceFilter>();
    filter->requiredKind = kind;
    // The field is set by hand because the pieces here have already run their first frame when the
    // filter is added.
    piece->filter = filter;
}

float AlphaOf(InteractivePiece* piece)
{
    return piece->spriteRenderer->get_color().a;
}

// Each test gets its own world and its own doubles, while the journal and the doubles' scrolling
// flag are static and have to be reset explicitly.
class Pieces_InteractivePiece : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<PieceDoubles>(*world);
        // A fixed seed makes the random flight delays and spin speeds repeat from run to run.
        world->SeedRandom(11);
        PieceJournal().clear();
        PieceJournalFrame() = 0;
    }
    void TearDown() override
    {
        // The doubles were built on the world, so they go before it, in the reverse order of
        // SetUp.
        doubles.reset();
        world.reset();
    }

    // Frames with the journal's frame mark following them.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The mark is set before the frame runs because the handlers fire during it; the + 1
            // names the frame about to run. Calling world->Frames directly leaves the mark stale,
            // which matters only to a test that reads the journal.
            PieceJournalFrame() = world->FrameNumber() + 1;
            world->Frames(1);
        }
    }

    // A started piece; its reach as given.
    InteractivePiece* Started(const char* name, Vector2 at, float reach = 2.0f, int32_t slots = 0)
    {
        InteractivePiece* piece = doubles->MakePiece(name, at, slots);
        Frames(1);
        // Written after the first frame, so that the reach the piece takes while starting cannot
        // replace the test's value. With slots left at 0 the piece has no layout.
        piece->reach = reach;
        return piece;
    }

    void AddListed(InteractivePiece* piece, int32_t kind)
    {
        // Goes straight into the list: no event is raised, nothing becomes pending and no slot is
        // chosen. That lets a test build a state without running the set-up it is not testing.
        piece->tokens->Add(doubles->MakeToken(kind, piece->holder));
    }
    void AddTop(InteractivePiece* piece, int32_t kind)
    {
        // Fills the top list whatever hasTopSlot says, which the CarriesSpecial cases use on
        // purpose.
        piece->topTokens->Add(doubles->MakeToken(kind, piece->holder));
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> doubles;
};
}  // namespace

// Most cases make two conditions true at once, and the expected code shows which one is tested
// first. The pieces stand 1 apart and the source reaches 2, so an untouched pair is within reach.
TEST_F(Pieces_InteractivePiece, CheckGiveAnswersTheFirstRuleThatHoldsInItsOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(InteractivePiece* source, InteractivePiece* target)> arrange;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"allowed", [this](InteractivePiece* s, InteractivePiece*) { AddListed(s, 0); }, 0},
        {"busy before nothing to give", [](InteractivePiece* s, InteractivePiece*) { s->pendingCount = 1; }, 1},
        {"nothing to give before a refusing target", [](InteractivePiece*, InteractivePiece* t) { t->lockFlags = 2; }, 3},
        {"kind mismatch before a refusing target",
         [this](InteractivePiece* s, InteractivePiece* t) {
             AddListed(s, 0);
             AddFilter(t, 1);
             t->lockFlags = 2;
         },
         4},
        {"target refuses before out of reach",
         [this](InteractivePiece* s, InteractivePiece* t) {
             // With a token to give and a matching kind, the earlier rules pass. Both lock bits
             // are set and the reach of 0.1 falls short of the distance 1, yet the refusal wins.
             AddListed(s, 0);
             t->lockFlags = 3;
             s->reach = 0.1f;
         },
         2},
        {"out of reach before a filled top",
         [this](InteractivePiece* s, InteractivePiece* t) {
             AddListed(s, 0);
             AddTop(t, 0);
             s->reach = 0.5f;
         },
         6},
        {"the target's radius extends the reach",
         [this](InteractivePiece* s, InteractivePiece* t) {
             AddListed(s, 0);
             // Reach 0.5 plus radius 0.5 is exactly the distance 1, so this also fixes that the
             // limit itself counts as within reach.
             s->reach = 0.5f;
             t->radius = 0.5f;
         },
         0},
        {"filled top before the scroller",
         [this](InteractivePiece* s, InteractivePiece* t) {
             AddListed(s, 0);
             AddTop(t, 1);
             PieceDoubles::Scrolling() = true;
         },
         5},
        {"scrolling", [this](InteractivePiece* s, InteractivePiece*) { AddListed(s, 0); PieceDoubles::Scrolling() = true; }, 8},
        {"a matching filter", [this](InteractivePiece* s, InteractivePiece* t) { AddListed(s, 0); AddFilter(t, 0); }, 0},
    };
    for (const Case& c : cases)
    {
        // The scrolling flag is static, so a case that sets it would otherwise change the answers
        // of the cases after it.
        PieceDoubles::Scrolling() = false;
        InteractivePiece* source = Started("source", Vector2(0.0f, 0.0f));
        InteractivePiece* target = Started("target", Vector2(1.0f, 0.0f));
        c.arrange(source, target);
        EXPECT_EQ(source->CheckGive(target), c.expected) << c.name;
        // Both pieces go at once, so the next case starts its own pair on the same spots with
        // nothing left from this one.
        world->DestroyNow(source->get_gameObject());
        world->DestroyNow(target->get_gameObject());
    }
    PieceDoubles::Scrolling() = false;
    InteractivePiece* lone = Started("lone", Vector2(0.0f, 0.0f));
    // With a listed token, distance 0 and no lock, no other rule would stop this give, so the
    // answer can come only from the self rule.
    AddListed(lone, 0);
    EXPECT_EQ(lone->CheckGive(lone), kGiveToSelf) << "a piece never gives to itself";
    // GiveTo is called here without regard to CheckGive's answer and must hold by itself: the
    // token stays listed and nothing becomes pending.
    lone->GiveTo(lone);
    EXPECT_EQ(lone->TokenCount(), 1);
    EXPECT_EQ(lone->pendingCount, 0);
}

TEST_F(Pieces_InteractivePiece, CarriesSpecialReadsTheTopTokenFirstAndTheListOnlyWithoutATopSlot)
{
    struct Case
    {
        bool hasTopSlot;
        int32_t topKind;  // -1: no top token
        std::vector<int32_t> listed;
        int32_t expected;
    };
    // An empty top slot answers 0 even over a list of special tokens, and a plain top token hides
    // a special one below it. Without a top slot one special token anywhere in the list is enough,
    // as {0, 1} shows. The last case has a top token although the flag is off, and that token
    // still decides.
    const Case cases[] = {
        {true, -1, {1, 1}, 0}, {true, 1, {}, 1}, {true, 0, {1}, 0}, {false, -1, {}, 0},
        {false, -1, {0, 1}, 1}, {false, -1, {0, 0}, 0}, {false, 1, {0}, 1},
    };
    for (const Case& c : cases)
    {
        InteractivePiece* piece = Started("piece", Vector2(0.0f, 0.0f));
        piece->hasTopSlot = Bool::From(c.hasTopSlot);
        if (c.topKind >= 0)
            AddTop(piece, c.topKind);
        for (int32_t kind : c.listed)
            AddListed(piece, kind);
        EXPECT_EQ(piece->CarriesSpecial(), c.expected)
            << "top slot " << c.hasTopSlot << ", top kind " << c.topKind << ", listed " << c.listed.size();
        world->DestroyNow(piece->get_gameObject());
    }
}

TEST_F(Pieces_InteractivePiece, SetupTokensFillsTheTopSlotThenTheListAndPullsTheSlotsHalfway)
{
    // No token: no event, and the layout's slots still move halfway to the anchor.
    InteractivePiece* empty = Started("empty", Vector2(0.0f, 0.0f), 2.0f, 2);
    JournalEvents(empty);
    empty->SetupTokens(0, 0);
    EXPECT_TRUE(PieceJournal().empty());
    EXPECT_EQ(empty->TokenCount() + empty->TopTokenCount(), 0);
    // As gives null for a missing layout or one of another type, so the assertion below ends the
    // test before the slots are read.
    auto* layout = mr::As<piecetest::ChildLayoutDouble>(empty->layout);
    ASSERT_NE(layout, nullptr);
    EXPECT_FLOAT_EQ(static_cast<QuarnEngine::Transform*>(layout->slots->get_Item(0))->get_localPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(static_cast<QuarnEngine::Transform*>(layout->slots->get_Item(1))->get_localPosition().x, 1.0f);

    // One special token with a top slot: hidden in the top slot, no settling.
    InteractivePiece* special = Started("special", Vector2(3.0f, 0.0f));
    JournalEvents(special);
    special->SetupTokens(1, 1);
    // The only token went to the top slot and the list stayed empty, so there is a filled event
    // and no settled event.
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"filled TopCreated"}));
    ASSERT_EQ(special->TopTokenCount(), 1);
    EXPECT_EQ(special->TokenCount(), 0);
    SpriteStateSwitcher* top = TokenOf(special->topTokens, 0);
    EXPECT_EQ(top->GetKind(), 1);
    // Hidden means that the renderer is disabled; the token object still exists under the holder.
    EXPECT_FALSE(top->spriteRenderer->get_enabled().IsTrue());
    EXPECT_EQ(top->get_transform()->GetParent(), special->holder);
    EXPECT_EQ(special->CarriesSpecial(), 1);

    // Three plain tokens without a top slot or a layout: hidden under the holder, one settling.
    PieceJournal().clear();
    InteractivePiece* plain = Started("plain", Vector2(-3.0f, 0.0f));
    // Must be off before SetupTokens, which decides by it whether the first token goes to the top
    // slot or into the list.
    plain->hasTopSlot = Bool::From(false);
    JournalEvents(plain);
    plain->SetupTokens(3, 0);
    // Settled is raised once for the whole list, not once for each of the three tokens.
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"settled"}));
    ASSERT_EQ(plain->TokenCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(TokenOf(plain->tokens, i)->get_transform()->GetParent(), plain->holder);
        EXPECT_FALSE(TokenOf(plain->tokens, i)->spriteRenderer->get_enabled().IsTrue());
    }

    // With a top slot and a layout: the rest go to the slots in turn, at their origins.
    PieceJournal().clear();
    InteractivePiece* laid = Started("laid", Vector2(0.0f, 2.0f), 2.0f, 2);
    JournalEvents(laid);
    laid->SetupTokens(4, 0);
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"filled TopCreated", "settled"}));
    EXPECT_EQ(laid->TopTokenCount(), 1);
    ASSERT_EQ(laid->TokenCount(), 3);
    auto* laidLayout = mr::As<piecetest::ChildLayoutDouble>(laid->layout);
    // The slot index counts listed tokens only, so the top token uses up no slot: listed tokens 0,
    // 1 and 2 go to slots 0, 1 and 0.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(TokenOf(laid->tokens, i)->get_transform()->GetParent(), laidLayout->slots->get_Item(i % 2)) << i;
    EXPECT_EQ(laidLayout->count, 3);

    // Setting up again discards the lists.
    laid->SetupTokens(1, 0);
    // The earlier top token is discarded with the list. Had it stayed, the new token would have
    // found the top slot taken.
    EXPECT_EQ(laid->TopTokenCount(), 1);
    EXPECT_EQ(laid->TokenCount(), 0);
}

TEST_F(Pieces_InteractivePiece, ReceivedTokensFillTheTopAtOnceAndSettleAfterTheLaterArrival)
{
    // The pieces stand 3 apart, so the default reach of 2 would not do; 4 covers the distance.
    InteractivePiece* source = Started("source", Vector2(-1.5f, 0.0f), 4.0f);
    // GiveTo hands over listed tokens only. Without a top slot all three are listed, and all three
    // can be given. The set-up runs before the journal is attached, so its settled event is not
    // recorded.
    source->hasTopSlot = Bool::From(false);
    source->SetupTokens(3, 0);
    InteractivePiece* target = Started("target", Vector2(1.5f, 0.0f));
    JournalEvents(source);
    JournalEvents(target);
    // Kept from before the give, to show below that this very list is emptied and that the target
    // has not taken it over as its own.
    System::Collections::Generic::List<ManagedObject*>* sourceList = source->tokens;

    const int given = world->FrameNumber();
    // GiveTo raises events outside any frame, so the mark is set by hand here.
    PieceJournalFrame() = given;
    ASSERT_EQ(source->CheckGive(target), kGiveAllowed);
    source->GiveTo(target);
    EXPECT_EQ(source->TokenCount(), 0);
    EXPECT_EQ(sourceList->get_Count(), 0);
    EXPECT_NE(target->tokens, sourceList) << "the target keeps its own list";
    EXPECT_EQ(target->TopTokenCount(), 1);
    EXPECT_EQ(target->TokenCount(), 2);
    EXPECT_EQ(target->pendingCount, 2) << "the top token is not pending";
    // The target takes the tokens and raises its event first; only then does the source report
    // that it is empty.
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"receiving", "emptied"}));
    // The target's own reach of 2 would not cover the 3 back to the source either, but being busy
    // is tested earlier.
    EXPECT_EQ(target->CheckGive(source), kGiveBusy);

    // The top token flies at once: its first step moves it; listed ones wait 0.1 to 0.4 s.
    SpriteStateSwitcher* top = TokenOf(target->topTokens, 0);
    EXPECT_TRUE(top->spriteRenderer->get_enabled().IsTrue()) << "shown for the flight";
    const float topStart = top->get_transform()->get_position().x;
    const float listedStart = TokenOf(target->tokens, 0)->get_transform()->get_position().x;
    // Three frames are 0.06 s, less than the shortest delay of 0.1 s, so the top token has moved
    // while the listed ones must still be where they were.
    Frames(3);
    EXPECT_GT(top->get_transform()->get_position().x, topStart);
    EXPECT_FLOAT_EQ(TokenOf(target->tokens, 0)->get_transform()->get_position().x, listedStart);

    // The count keeps a lost arrival from looping forever. The longest flight ends after 0.4 + 0.7
    // = 1.1 s, or 55 frames, well inside the 80 frames.
    for (int i = 0; i < 80 && target->pendingCount > 0; ++i)
        Frames(1);
    EXPECT_EQ(target->pendingCount, 0);
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"receiving", "emptied", "filled TopArrived", "settled"}));
    const int filled = JournalFrameOf("filled") - given;
    const int settled = JournalFrameOf("settled") - given;
    // 0.7 s flights on 0.02 s frames (the tween begins on the frame after
    // its start); the listed ones start 0.1 to 0.4 s late.
    EXPECT_NEAR(filled, 36, 2);
    // The settled event waits for the last pending token. Delays of 0.1 to 0.4 s are 5 to 20
    // frames, and the upper bound below allows one frame more for rounding.
    EXPECT_GE(settled, filled + 5);
    EXPECT_LE(settled, filled + 21);
    EXPECT_FALSE(top->spriteRenderer->get_enabled().IsTrue()) << "the arrived top token is hidden";
    for (int32_t i = 0; i < 2; ++i)
    {
        SpriteStateSwitcher* token = TokenOf(target->tokens, i);
        EXPECT_EQ(token->get_transform()->GetParent(), target->holder);
        EXPECT_FALSE(token->spriteRenderer->get_enabled().IsTrue()) << "hidden without a layout";
        EXPECT_LT(std::abs(token->get_transform()->get_localPosition().x), 0.16f) << "drifting at the holder";
    }
    // The target's top is filled by now as well, but having nothing to give is tested before that.
    EXPECT_EQ(source->CheckGive(target), kGiveNothing);
}

TEST_F(Pieces_InteractivePiece, AppearEffectGrowsAlphaAndScaleFrameByFrame)
{
    InteractivePiece* piece = Started("piece", Vector2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(AlphaOf(piece), 0.0f) << "un-highlighted at start";
    EXPECT_EQ(piece->spinDirection, -1);
    EXPECT_GE(piece->spinSpeed, 3.0f);
    EXPECT_LT(piece->spinSpeed, 8.0f);

    piece->SetHighlighted(Bool::From(true));
    EXPECT_EQ(piece->spinDirection, 1);
    // The first sample is taken before any frame, so entry 0 is what the call itself set and entry
    // i is the state after i frames.
    std::vector<float> alphas{AlphaOf(piece)};
    std::vector<float> scales{piece->get_transform()->get_localScale().x};
    for (int i = 0; i < 30; ++i)
    {
        Frames(1);
        alphas.push_back(AlphaOf(piece));
        scales.push_back(piece->get_transform()->get_localScale().x);
    }
    EXPECT_FLOAT_EQ(alphas.front(), 0.6f);
    EXPECT_FLOAT_EQ(scales.front(), 0.6f);
    // 0.5 s of 0.02 s steps: 25 growing steps, then the end alpha; the scale keeps its last step.
    for (size_t i = 1; i < 25; ++i)
    {
        EXPECT_GT(alphas[i], alphas[i - 1]) << i;
        EXPECT_GT(scales[i], scales[i - 1]) << i;
    }
    EXPECT_FLOAT_EQ(alphas.back(), 1.0f);
    EXPECT_LT(scales.back(), 1.0f);
    // Even growth from 0.6 that stops at step 24 of 25 ends at 0.6 + 0.4 * 0.96 = 0.984, which
    // lies between the two bounds.
    EXPECT_GT(scales.back(), 0.98f);
    // The 30 frames are 0.6 s, longer than the effect, so the flag stays set after the growth is
    // over.
    EXPECT_TRUE(piece->effectRunning.IsTrue());

    // A running effect blocks the selection's fade-in until an un-highlight.
    piece->SetSelected(Bool::From(true));
    // The spin direction follows the selection at once, even though the fade-in is blocked.
    EXPECT_EQ(piece->spinDirection, 0);
    Frames(4);
    // A fade-in would have set the alpha to 20/255 at its start, so an unchanged 1 shows that it
    // never began.
    EXPECT_FLOAT_EQ(AlphaOf(piece), 1.0f);
    piece->SetSelected(Bool::From(false));
    EXPECT_FALSE(piece->effectRunning.IsTrue());
    EXPECT_FLOAT_EQ(AlphaOf(piece), 0.0f);
    EXPECT_EQ(piece->spinDirection, -1);

    // The stepped fade-in: 20/255 at once, a step every 0.03 s, 15 steps in all.
    piece->SetSelected(Bool::From(true));
    std::vector<float> steps{AlphaOf(piece)};
    for (int i = 0; i < 40; ++i)
    {
        Frames(1);
        // Steps of 0.03 s do not fall evenly on frames of 0.02 s, so only changes are kept. Even
        // if every wait took two frames, the 14 waits would need 28 of the 40 frames.
        if (AlphaOf(piece) != steps.back())
            steps.push_back(AlphaOf(piece));
    }
    ASSERT_EQ(steps.size(), 15u);
    // From the 13th step on the expected value is above 1 (260/255, up to 300/255 at the end), so
    // the renderer must give the colour back unclamped.
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_FLOAT_EQ(steps[i], static_cast<float>(20 * (i + 1)) / 255.0f) << i;

    // A highlight while tokens are pending is an un-highlight.
    piece->pendingCount = 1;
    piece->SetHighlighted(Bool::From(true));
    EXPECT_FLOAT_EQ(AlphaOf(piece), 0.0f);
    EXPECT_EQ(piece->spinDirection, -1);
    EXPECT_FALSE(piece->effectRunning.IsTrue());
}

TEST_F(Pieces_InteractivePiece, HintHighlightEndsAtAnAlphaInItsRangeAndSpinTurnsThePiece)
{
    // The end alpha is random, so several seeds are tried; a single one could land in the range by
    // chance. Without the hint the effect ends at 1.
    for (int32_t seed : {1, 2, 3, 4})
    {
        world->SeedRandom(seed);
        InteractivePiece* piece = Started("hinted", Vector2(0.0f, 0.0f));
        piece->SetHint(Bool::From(true));
        piece->SetHighlighted(Bool::From(true));
        Frames(30);
        EXPECT_GE(AlphaOf(piece), 0.4f) << seed;
        EXPECT_LT(AlphaOf(piece), 0.8f) << seed;
        const float before = piece->get_transform()->GetLocalEulerAngles().z;
        Frames(1);
        // At less than 8 degrees per second the piece turns under 5 degrees in these 31 frames, so
        // the angle does not wrap at 360 and a plain difference is enough.
        const float turned = piece->get_transform()->GetLocalEulerAngles().z - before;
        EXPECT_NEAR(turned, piece->spinSpeed * 0.02f, 1e-3f) << "counter-clockwise while highlighted";
        world->DestroyNow(piece->get_gameObject());
    }
}

TEST_F(Pieces_InteractivePiece, PreviewPanelPlacesTokenIOnSlotIModuloTheSlotCount)
{
    QuarnEngine::GameObject* panelObject = world->MakeObject("panel", Vector2(0.0f, 3.0f));
    QuarnEngine::SpriteRenderer* panelSprite = panelObject->AddComponent<QuarnEngine::SpriteRenderer>();
    TokenPreviewPanel* panel = panelObject->AddComponent<TokenPreviewPanel>();
    // The panel's Awake does nothing, so its sprite has to be assigned here.
    panel->panelSprite = panelSprite;
    for (int i = 0; i < 2; ++i)
        panel->slots->Add(world->MakeObject("slot", Vector2(-1.0f + 2.0f * i, 3.0f), panelObject)->get_transform());
    auto* tokens = mr::New<System::Collections::Generic::List<ManagedObject*>>();
    for (int i = 0; i < 3; ++i)
        tokens->Add(doubles->MakeToken(0, panelObject->get_transform()));

    QuarnEngine::Color clear = panelSprite->get_color();
    clear.a = 0.0f;
    // The panel starts transparent, so that the fade-in can be told apart from a sprite that was
    // visible all along.
    panelSprite->set_color(clear);
    panel->ShowTokens(tokens, Bool::From(false));
    ASSERT_EQ(panel->shownTokens->get_Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // The tokens began directly under the panel, so a slot as parent proves the move. Token 2
        // wraps round to slot 0.
        EXPECT_EQ(TokenOf(tokens, i)->get_transform()->GetParent(), panel->slots->get_Item(i % 2)) << i;
        EXPECT_FLOAT_EQ(TokenOf(tokens, i)->get_transform()->get_localPosition().x, 0.0f) << i;
    }

    // Without a slot the panel refuses with an error instead of dividing by zero.
    panel->slots->Clear();
    gameplaytest::LoggedErrors().clear();
    auto* more = mr::New<System::Collections::Generic::List<ManagedObject*>>();
    more->Add(doubles->MakeToken(0, panelObject->get_transform()));
    panel->ShowTokens(more, Bool::From(true));
    EXPECT_EQ(gameplaytest::LoggedErrors(), (std::vector<std::string>{kPreviewNoSlotMessage}));
    // The three are those of the first call: a refused list leaves the shown tokens as they were.
    EXPECT_EQ(panel->shownTokens->get_Count(), 3) << "nothing placed";

    // The panel faded in over 0.5 s; hiding it fades it out.
    world->Frames(12);
    // 12 frames are 0.24 s of the 0.5 s fade, so the alpha must lie strictly between its ends. The
    // 20 frames after this bring the total to 0.64 s, past the end.
    const float halfway = panelSprite->get_color().a;
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 1.0f);
    world->Frames(20);
    EXPECT_FLOAT_EQ(panelSprite->get_color().a, 1.0f);
    panel->Hide();
    world->Frames(30);
    EXPECT_FLOAT_EQ(panelSprite->get_color().a, 0.0f);
}
