/*
 * Turns hub events and direct calls into actions on the hero's tokens, the hero's motor, the music
 * and the level flow. Start registers the reactor with the hub and OnDisable takes it off again;
 * in between, HandleEvent maps an event to a case number and calls the matching public method. The
 * hero is looked up afresh on each call and not stored, so a hero that is replaced or destroyed
 * needs no bookkeeping here. The registration at the end exposes the same methods to the runtime
 * by name.
 */
#include "Game/World/Pieces/HeroEventReactor.h"
#include "Game/Tween/TweenSupport.h"

#include <iterator>
#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;

const char* const kReactorNoChapterText = "HeroEventReactor: the level table has no entry for chapter ";

namespace
{
// The handled types in the listener's order; the case number is the index.
enum ReactorCase : int32_t
{
    kReactorCaseMimicCue = 0,
    kReactorCaseIgnoredB,
    kReactorCaseIgnoredC,
    kReactorCaseNextChapter,
    kReactorCaseCueA,
};
// The order must match ReactorCase, since the position is the case number: "NextChapter" at index
// 3 is kReactorCaseNextChapter. A key inserted in one place only would send events to the wrong
// case.
const char* const kReactorCaseKeys[] = {"MimicCue", "ReactorIgnoredB", "ReactorIgnoredC", "NextChapter", "CharacterCueA"};

// Gives null both when the controller's object is not a Hero and when the hero has been destroyed,
// so callers need a single null check.
Hero* LevelHero()
{
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return tweensupport::IsAlive(hero) ? hero : nullptr;
}

// A hero whose piece is of another type also gives null, which turns the token operations into
// no-ops.
LinkedPiece* HeroLinkedPiece()
{
    Hero* hero = LevelHero();
    LinkedPiece* piece = hero != nullptr ? mr::As<LinkedPiece>(hero->GetPiece()) : nullptr;
    return tweensupport::IsAlive(piece) ? piece : nullptr;
}
}  // namespace

void HeroEventReactor::Start()
{
    // Whatever value was stored before is dropped; the tokens themselves are not touched here.
    displayState = 0;
    // The cast works on the managed object itself: the hub reaches the handlers through the
    // listener table registered for this type below, not through a C++ base class.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    StopLoopPlayer();
    if (!musicRunning.IsTrue())
        RequestMusic();
}

void HeroEventReactor::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

List<ManagedString*>* HeroEventReactor::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes(kReactorCaseKeys, static_cast<int32_t>(std::size(kReactorCaseKeys)));
}

void HeroEventReactor::HandleEvent(ManagedObject* self, GameEvent* event)
{
    HeroEventReactor* reactor = static_cast<HeroEventReactor*>(self);
    // The case lookup is kept in the type's statics, so all reactors share it.
    switch (WorldEventCase(event, mr::StaticsOf<HeroEventReactor, WorldEventStatics>().eventCases, kReactorCaseKeys,
                           static_cast<int32_t>(std::size(kReactorCaseKeys))))
    {
    case kReactorCaseNextChapter:
        reactor->GoToNextChapter();
        break;
    case kReactorCaseCueA:
        reactor->FadeHeroTokens();
        break;
    // MimicCue and the two ignored types end here, although they are subscribed to.
    default:
        break;
    }
}

void HeroEventReactor::StopLoopPlayer()
{
    GameAudio* audio = GameAudio::Instance();
    // The audio object and its ambience player are checked separately, since either may be absent
    // or destroyed on its own.
    if (tweensupport::IsAlive(audio) && tweensupport::IsAlive(audio->ambient))
        audio->ambient->FadeOutAndPause();
}

void HeroEventReactor::RequestMusic()
{
    EventHub::Instance()->Send(WorldEventType("MusicStart"));
}

void HeroEventReactor::GoToNextChapter()
{
    LevelStateManager* state = LevelStateManager::Instance();
    // The current group number plus one names the next chapter: from group 900 the table is asked
    // for 901.
    const int32_t chapter = state->GetCurrentMusicGroup() + 1;
    const GroupInfoEntry* next = LevelInfoTable::GetLevelExtra(chapter);
    if (next == nullptr)
    {
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8((kReactorNoChapterText + std::to_string(chapter)).c_str()));
        return;
    }
    // The target has to be stored before leaving, because LeaveToTargetLevel takes no argument and
    // goes by this field.
    state->targetLevel = next->firstLevelId;
    state->LeaveToTargetLevel();
}

void HeroEventReactor::FadeHeroTokens()
{
    if (LinkedPiece* piece = HeroLinkedPiece())
        piece->FadeOutTokens();
}

void HeroEventReactor::SetTokenDisplay(int32_t state)
{
    if (LinkedPiece* piece = HeroLinkedPiece())
    {
        if (state == 0)
            piece->LayOutTokens();
        else if (state == 1)
            piece->ShowPreview();
        else
            piece->FadeOutTokens();
    }
    // Stored even when there is no piece to act on, so displayState records the last request and
    // not what is on screen.
    displayState = state;
}

void HeroEventReactor::StopHeroAcceleration()
{
    Hero* hero = LevelHero();
    HeroMotor* motor = hero != nullptr ? hero->GetMotor() : nullptr;
    if (tweensupport::IsAlive(motor))
        motor->SetAccelerate(Bool::From(false));
}

namespace
{
// The entries follow the order of EventListenerVTable: the handler first, then the type list.
const EventListenerVTable kReactorAsListener = {&HeroEventReactor::HandleEvent, &HeroEventReactor::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(HeroEventReactor)
{
    using namespace gamecore;
    typedef HeroEventReactor R;
    builder.Name("", "HeroEventReactor").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("musicRunning", &R::musicRunning, kFieldAttrPublic).Field("displayState", &R::displayState);
    // Reserves the per-type storage that HandleEvent reads its case lookup from; without it
    // StaticsOf would have nothing to refer to.
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kReactorAsListener);
    // Registered by name so the engine can call them as messages, even though they are private on
    // the managed side.
    builder.Method("Start", &R::Start, kGamePrivate).Method("OnDisable", &R::OnDisable, kGamePrivate);
    builder.Method("StopLoopPlayer", &R::StopLoopPlayer, kGamePublic).Method("RequestMusic", &R::RequestMusic, kGamePublic);
    builder.Method("GoToNextChapter", &R::GoToNextChapter, kGamePublic).Method("FadeHeroTokens", &R::FadeHeroTokens, kGamePublic);
    builder.Method("SetTokenDisplay", &R::SetTokenDisplay, kGamePublic);
    builder.Method("StopHeroAcceleration", &R::StopHeroAcceleration, kGamePublic);
}

void AddHeroEventReactorClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HeroEventReactor>();
}
