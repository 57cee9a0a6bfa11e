// The hero event reactor on real frames of the gameplay harness: its start
// (the ambience stopped, MusicStart unless the music runs), its hub table
// (the cue fading the hero's tokens out, the declared types that change
// nothing, a next chapter missing from the level table), the token
// displays on the hero's gathering piece and the hero's acceleration.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/HeroEventReactor.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using herotest::HeroDoubles;
using herotest::HeroOptions;
using herotest::HeroParts;
using piecetest::PieceDoubles;
using QuarnEngine::Vector2;

namespace
{
// The cast is unchecked and the index is not tested, so callers must stay within the piece's token
// count.
SpriteStateSwitcher* ReactorToken(LinkedPiece* piece, int32_t index)
{
    return static_cast<SpriteStateSwitcher*>(piece->tokens->get_Item(index));
}

// Builds the world first, then the piece doubles, then the hero doubles that use both; TearDown
// releases them in the opposite order.
class Pieces_HeroEventReactor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        pieces = std::make_unique<PieceDoubles>(*world);
        doubles = std::make_unique<HeroDoubles>(*world, pieces.get());
        // Recording a single type lets the start test compare the complete list with either
        // nothing or one MusicStart.
        world->RecordHubEvents({"MusicStart"});
    }
    void TearDown() override
    {
        doubles.reset();
        pieces.reset();
        world.reset();
    }

    // A hero whose gathering piece starts with two saved tokens, and a
    // preview panel of two slots beside it.
    LinkedPiece* MakeHeroWithTokens()
    {
        // The carried tokens are stored before the hero is made, because its gathering piece picks
        // them up when it starts.
        LevelStateManager::Instance()->heroCarry = IdList::New(0, 2);
        HeroOptions options;
        options.body = false;
        options.rig = false;
        // Three slots for two tokens, so the piece has room to spare.
        options.pieceSlots = 3;
        options.linkedPiece = true;
        hero = doubles->MakeHero(options);
        LinkedPiece* piece = mr::As<LinkedPiece>(hero.piece);
        QuarnEngine::GameObject* panel = world->MakeObject("Preview", Vector2(3.0f, 3.0f));
        preview = panel->AddComponent<TokenPreviewPanel>();
        preview->panelSprite = panel->AddComponent<QuarnEngine::SpriteRenderer>();
        // The slots sit at x = 3 and x = 4 and are called PreviewSlot0 and PreviewSlot1; the
        // display test recognises them by these names.
        for (int i = 0; i < 2; ++i)
            preview->slots->Add(world->MakeObject(("PreviewSlot" + std::to_string(i)).c_str(), Vector2(3.0f + i, 3.0f), panel)->get_transform());
        piece->preview = preview;
        // One frame lets the piece start and take in its saved tokens before a test counts them.
        world->Frames(1);
        return piece;
    }

    HeroEventReactor* MakeReactor(bool musicRunning)
    {
        HeroEventReactor* reactor = world->MakeObject("Reactor", Vector2(0.0f, 0.0f))->AddComponent<HeroEventReactor>();
        reactor->musicRunning = Bool::From(musicRunning);
        // A value that Start does not use, so a displayState of 0 afterwards proves that Start
        // reset it.
        reactor->displayState = 9;
        world->Frames(1);
        return reactor;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<PieceDoubles> pieces;
    std::unique_ptr<HeroDoubles> doubles;
    HeroParts hero;
    TokenPreviewPanel* preview = nullptr;
};
}  // namespace

TEST_F(Pieces_HeroEventReactor, StartStopsTheAmbienceAndAsksForMusicUnlessItRuns)
{
    // The game audio's clip player beside the music: the ambience.
    QuarnEngine::GameObject* audioObject = world->MakeObject("GameAudio", Vector2(0.0f, 0.0f));
    GameAudio* audio = audioObject->AddComponent<GameAudio>();
    audio->ambient = audioObject->AddComponent<AmbientClipPlayer>();
    // A fixed seed keeps anything drawn at random the same from run to run.
    world->SeedRandom(3);
    // The ambience must stop in both passes; only the music request depends on the flag.
    for (const bool musicRunning : {false, true})
    {
        HubEvents().clear();
        // The first pass has stopped the player, so it is set running again or the second pass
        // would prove nothing.
        audio->ambient->running = Bool::From(true);
        HeroEventReactor* reactor = MakeReactor(musicRunning);
        EXPECT_EQ(reactor->displayState, 0);
        EXPECT_FALSE(audio->ambient->running.IsTrue()) << "the ambience ends its cycles";
        EXPECT_EQ(HubEvents(), musicRunning ? std::vector<std::string>{} : std::vector<std::string>{"MusicStart"});
        // Removes this pass's reactor so that it is not still listening during the next one.
        world->DestroyNow(reactor->get_gameObject());
    }
}

TEST_F(Pieces_HeroEventReactor, TheCueFadesTheHerosTokensOutAndTheDeclaredTypesChangeNothing)
{
    LinkedPiece* piece = MakeHeroWithTokens();
    ASSERT_EQ(piece->TokenCount(), 2);
    // With the music marked as running, Start asks for none, which leaves the token cue as the
    // subject of the test.
    HeroEventReactor* reactor = MakeReactor(true);
    System::Collections::Generic::List<ManagedString*>* types = HeroEventReactor::GetEventTypes(reactor);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < types->get_Count(); ++i)
        texts.push_back(mr::StringToUtf8(types->get_Item(i)));
    // The exact order matters as well as the names, because the handler picks its case by position
    // in this list.
    EXPECT_EQ(texts, (std::vector<std::string>{"MimicCue", "ReactorIgnoredB", "ReactorIgnoredC", "NextChapter", "CharacterCueA"}));

    gameplaytest::LoggedErrors().clear();
    for (const char* key : {"MimicCue", "ReactorIgnoredB", "ReactorIgnoredC"})
        EventHub::Instance()->Send(WorldEventType(key));
    world->Frames(5);
    EXPECT_EQ(reactor->displayState, 0);
    // Five frames are enough for a fade to show, so an alpha of exactly 1 means that none was
    // started.
    EXPECT_EQ(ReactorToken(piece, 0)->spriteRenderer->get_color().a, 1.0f);
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());

    EventHub::Instance()->Send(WorldEventType("CharacterCueA"));
    // Gives the fade time to reach an alpha of exactly 0, not just a low value.
    world->Frames(130);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(ReactorToken(piece, i)->spriteRenderer->get_color().a, 0.0f) << "faded within 2.5 s";
    // Fading changes how the tokens look; the piece still holds both of them.
    EXPECT_EQ(piece->TokenCount(), 2) << "the lists are kept";
}

TEST_F(Pieces_HeroEventReactor, TokenDisplaysLayOutShowTheSlotsOrFadeAndTheStateIsKept)
{
    LinkedPiece* piece = MakeHeroWithTokens();
    HeroEventReactor* reactor = MakeReactor(true);

    reactor->SetTokenDisplay(1);
    EXPECT_EQ(reactor->displayState, 1);
    // The preview moves the tokens to the panel by re-parenting: token 0 goes under PreviewSlot0
    // and token 1 under PreviewSlot1.
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(ReactorToken(piece, i)->spriteRenderer->get_enabled().IsTrue()) << i;
        EXPECT_EQ(mr::StringToUtf8(ReactorToken(piece, i)->get_transform()->GetParent()->get_gameObject()->get_name()),
                  "PreviewSlot" + std::to_string(i));
    }

    // The parents change back within the call itself, while the positions need the frames that
    // follow to settle.
    reactor->SetTokenDisplay(0);
    EXPECT_EQ(reactor->displayState, 0);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(mr::StringToUtf8(ReactorToken(piece, i)->get_transform()->GetParent()->get_gameObject()->get_name()),
                  "HeroPiece/slot" + std::to_string(i))
            << "laid out in the piece's slots again";
    world->Frames(80);
    for (int32_t i = 0; i < 2; ++i)
    {
        const QuarnEngine::Vector3 at = ReactorToken(piece, i)->get_transform()->get_localPosition();
        // Each token must rest within 0.15 of its slot's centre. Squared distances avoid a square
        // root, so the limit is 0.0225 plus a small allowance for rounding.
        EXPECT_LE(at.x * at.x + at.y * at.y, 0.15f * 0.15f + 1e-6f) << i;
    }

    // 5 has no display of its own, so it takes the fading branch, and the number is still stored
    // as given.
    reactor->SetTokenDisplay(5);
    EXPECT_EQ(reactor->displayState, 5);
    world->Frames(130);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(ReactorToken(piece, i)->spriteRenderer->get_color().a, 0.0f) << "any other state fades the tokens out";
}

TEST_F(Pieces_HeroEventReactor, ANextChapterMissingFromTheLevelTableIsLoggedAndLeavesNothing)
{
    HeroEventReactor* reactor = MakeReactor(true);
    LevelStateManager* state = LevelStateManager::Instance();
    // The level state is a shared instance, so its group is remembered here and put back at the
    // end.
    const int32_t groupBefore = state->currentGroup;
    state->SetCurrentGroup(900);
    // A marker value: finding 77 again after the event shows that the failed lookup did not write
    // a target.
    state->targetLevel = 77;
    gameplaytest::LoggedErrors().clear();
    EventHub::Instance()->Send(WorldEventType("NextChapter"));
    EXPECT_EQ(state->targetLevel, 77);
    ASSERT_EQ(gameplaytest::LoggedErrors().size(), 1u);
    // Group 900 plus one gives 901, the number expected in the message. The text is searched for,
    // not compared whole, so anything the log adds around it does no harm.
    EXPECT_NE(gameplaytest::LoggedErrors()[0].find(std::string(kReactorNoChapterText) + "901"), std::string::npos);
    state->SetCurrentGroup(groupBefore);
    (void)reactor;
}

TEST_F(Pieces_HeroEventReactor, StopHeroAccelerationReachesTheHerosMotor)
{
    MakeHeroWithTokens();
    HeroEventReactor* reactor = MakeReactor(true);
    // The motor must be accelerating first, or the check would pass without the reactor having
    // done anything.
    hero.motor->SetAccelerate(Bool::From(true));
    reactor->StopHeroAcceleration();
    EXPECT_FALSE(hero.motor->accelerate.IsTrue());
}
