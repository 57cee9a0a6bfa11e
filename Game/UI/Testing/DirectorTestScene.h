// The level directors' tests' scene on the gameplay harness: the world's
// and the token holders' tables (piecetest::PieceDoubles, with the token
// prefab), a hero (Hero and HeroMotor on a box) that the level controller
// keeps, registered level objects (WorldTouchController holders), hint pairs
// (ShowHidePair with their second part), canvas groups, sprites, the drag
// guide prefab (a TimedShowHide over a target and a canvas group) in the
// prefab cache, and the current level's id and step. It destroys the
// screen overlays the scenes showed.
//
// The scene keeps a save of its own (group 1, no marks) while it lives.
//
// DirectorHubLog records the hub events of the listed types as "<type>",
// "<type>:<data text>" or "<type>@<sender>" (with data "<type>:<data>@<sender>").
//
// Include after GameUiHarness.h; DirectorTestSceneDefinitions.h is included
// by exactly one file per program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/UI/Directors/DirectorSupport.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/TimedShowHide.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace directortest
{
namespace qe = QuarnEngine;

inline void Post(const char* type, ManagedObject* data = nullptr)
{
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(type), data);
}

// The events heard since the last Start, as the header tells.
std::vector<std::string>& HubLog();
void StartHubLog(std::initializer_list<const char*> types);
void StopHubLog();

// A component that writes "<object> item <id> state <state>" into the hub
// log when a registered item on its object tells its change.
struct ItemChangeRecorder : QuarnEngine::MonoBehaviour
{
    void RegisteredItemChanged(ManagedObject* item);
};
}  // namespace directortest

QUARN_DECLARE_MANAGED_TYPE(directortest::ItemChangeRecorder);

namespace directortest
{

class DirectorScene
{
public:
    explicit DirectorScene(gameplaytest::GameplayWorld& world, int32_t levelId = 102)
        : m_World(world), m_RealUi(GetGameUiServices()), m_Pieces(world)
    {
        // The interface's own rows (the overlay, the graphics), with the
        // holders' stand-in layout, scroller and hint bubble.
        const GameUiServices* pieces = GetGameUiServices();
        m_Ui = m_RealUi != nullptr ? *m_RealUi : GameUiServices{};
        m_Ui.findChildLayout = pieces->findChildLayout;
        m_Ui.childLayoutAdd = pieces->childLayoutAdd;
        m_Ui.childLayoutAddAtOrigin = pieces->childLayoutAddAtOrigin;
        m_Ui.childLayoutClear = pieces->childLayoutClear;
        m_Ui.childLayoutSlotCount = pieces->childLayoutSlotCount;
        m_Ui.childLayoutSlot = pieces->childLayoutSlot;
        m_Ui.childLayoutAnchor = pieces->childLayoutAnchor;
        m_Ui.childLayoutSlotHome = pieces->childLayoutSlotHome;
        m_Ui.childLayoutFirst = pieces->childLayoutFirst;
        m_Ui.childLayoutPopFirst = pieces->childLayoutPopFirst;
        m_Ui.levelScrolling = pieces->levelScrolling;
        m_Ui.hideHintBubble = pieces->hideHintBubble;
        SetGameUiServices(&m_Ui);
        LevelStateManager* state = LevelStateManager::Instance();
        m_Level = state->currentLevel;
        m_Gate = state->targetGate;
        m_Group = state->currentGroup;
        m_SaveData = SaveManager::Instance()->data;
        // A save of its own, in group 1: no marks, no records.
        SaveManager::Instance()->data = SaveData::New(mr::StringFromUtf8("director-tests"), mr::StringFromUtf8("now"));
        state->currentGroup = 1;
        state->SetCurrentLevelOnly(levelId);
        state->targetGate = 0;
        state->levelRecords->Clear();
        PerLevelState::Instance()->ClearAll();
        qe::GameObject* guide = world.MakeObject("DragGuidePrefab", qe::Vector2(200.0f, 200.0f));
        qe::GameObject* marker = world.MakeObject("GuideMarker", qe::Vector2(200.0f, 200.0f), guide);
        TimedShowHide* show = guide->AddComponent<TimedShowHide>();
        show->target = marker;
        show->group = guide->AddComponent<qe::CanvasGroup>();
        ResourceCache::Instance()->prefabs->set_Item(mr::StringFromUtf8(kDirectorDragGuidePrefab), guide);
    }
    ~DirectorScene()
    {
        StopHubLog();
        // The overlays the scenes showed are not the world's objects.
        while (ScreenOverlay* left = qe::Object::FindFirstObjectOfType<ScreenOverlay>())
            m_World.DestroyNow(left->get_gameObject());
        TouchTarget::SetInputEnabled(Bool::From(true));
        GameFlow::Settings()->ready = Bool::From(true);
        LevelStateManager* state = LevelStateManager::Instance();
        state->levelRecords->Clear();
        state->SetCurrentLevelOnly(m_Level);
        state->targetGate = m_Gate;
        PerLevelState::Instance()->ClearAll();
        LevelController::Instance()->BeginLevel();
        LevelController::Instance()->SetHero(nullptr);
        SaveManager::Instance()->data = m_SaveData;
        state->currentGroup = m_Group;
        state->previousLevel = 0;
    }
    DirectorScene(const DirectorScene&) = delete;
    DirectorScene& operator=(const DirectorScene&) = delete;

    piecetest::PieceDoubles& Pieces() { return m_Pieces; }

    Hero* MakeHero(qe::Vector2 at = qe::Vector2(0.0f, 0.0f))
    {
        qe::GameObject* body = m_World.MakeBox("Hero", at, qe::Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
        body->SetActive(Bool::From(false));
        body->AddComponent<HeroMotor>();
        Hero* hero = body->AddComponent<Hero>();
        body->SetActive(Bool::From(true));
        LevelController::Instance()->SetHero(hero);
        return hero;
    }
    // A registered holder with the id (flags: the world's required flag,
    // the hint flag; its bonus flag, the effect flag).
    WorldTouchController* MakeLevelObject(int32_t id, qe::Vector2 at, bool hintFlag = false, bool effectFlag = false)
    {
        const std::string name = "Object" + std::to_string(id);
        WorldTouchController* object = m_Pieces.MakeHolder(name.c_str(), at, 0, 0);
        object->id = id;
        object->isRequired = Bool::From(hintFlag);
        object->isBonus = Bool::From(effectFlag);
        LevelController::Instance()->RegisterLevelObject(object);
        return object;
    }
    ShowHidePair* MakePair(const char* name, qe::GameObject* parent = nullptr)
    {
        qe::GameObject* holder = m_World.MakeObject(name, qe::Vector2(0.0f, 0.0f), parent);
        holder->SetActive(Bool::From(false));
        qe::GameObject* other = m_World.MakeObject("Other", qe::Vector2(0.0f, 0.0f), holder);
        ShowHidePair* pair = holder->AddComponent<ShowHidePair>();
        pair->otherPart = other->get_transform();
        holder->SetActive(Bool::From(true));
        return pair;
    }
    qe::CanvasGroup* MakeGroup(const char* name, qe::GameObject* parent = nullptr)
    {
        qe::CanvasGroup* group = m_World.MakeObject(name, qe::Vector2(0.0f, 0.0f), parent)->AddComponent<qe::CanvasGroup>();
        group->set_alpha(1.0f);
        return group;
    }
    qe::SpriteRenderer* MakeSprite(const char* name, qe::GameObject* parent = nullptr)
    {
        return m_World.MakeObject(name, qe::Vector2(0.0f, 0.0f), parent)->AddComponent<qe::SpriteRenderer>();
    }
    // An inactive object for a director; activate it after wiring.
    qe::GameObject* MakeHost(const char* name)
    {
        qe::GameObject* host = m_World.MakeObject(name, qe::Vector2(0.0f, 0.0f));
        host->SetActive(Bool::From(false));
        return host;
    }

    static void SetStep(int32_t step) { PerLevelState::Instance()->SetForCurrentLevel(step); }
    static int32_t Step() { return PerLevelState::Instance()->GetForCurrentLevel(); }
    static void SetArrivalGate(int32_t gate) { LevelStateManager::Instance()->targetGate = gate; }
    // Level `levelId`'s record with key `key` holding `count` pieces.
    static void SetRecord(int32_t levelId, int32_t key, int32_t count)
    {
        LevelStateManager* state = LevelStateManager::Instance();
        LevelRecord* record = state->GetLevelRecord(levelId);
        if (record == nullptr)
        {
            record = LevelRecord::New(levelId);
            state->levelRecords->set_Item(levelId, record);
        }
        IdSet* entry = IdSet::New(key);
        entry->counts->itemCount = count;
        record->objectStates->set_Item(mr::StringFromUtf8(std::to_string(key).c_str()), entry);
    }
    // The save's current group holds the reached mark, or the seen story.
    static void SaveReachedMark(int32_t id)
    {
        SaveManager::Instance()->EnsureCurrentGroup();
        SaveManager::Instance()->GetCurrentGroup()->reachedNodes->Add(id);
    }
    static void SaveSeenStory(int32_t id)
    {
        SaveManager::Instance()->EnsureCurrentGroup();
        SaveManager::Instance()->GetCurrentGroup()->seenStories->Add(id);
    }
    static bool Shown(ShowHidePair* pair) { return pair->IsShown().IsTrue(); }
    static bool Active(qe::Component* component) { return component->get_gameObject()->get_activeSelf().IsTrue(); }

private:
    gameplaytest::GameplayWorld& m_World;
    const GameUiServices* m_RealUi;
    piecetest::PieceDoubles m_Pieces;
    GameUiServices m_Ui{};
    int32_t m_Level = 0;
    int32_t m_Gate = 0;
    int32_t m_Group = 0;
    SaveData* m_SaveData = nullptr;
};
}  // namespace directortest
