// Doubles for the tests of the scene reactions, sprite hints, relays and
// the paged text panel, on the gameplay harness: the world's and the
// interface's tables copied from what was installed, with the entries these
// components use answered from plain maps and recorded in Calls() (as
// "<call> <object name> ..."), a sound player whose empty table notes the
// effects asked for, an accepting preference store, the animator stand-in, and the scene-settled test's
// two states through a real scene change (GameFlow::LoadScene of no scene:
// its fade out and in on the harness's frames).
//
// Included by tests only, after the harness.
#pragma once

#include <cstdio>
#include <map>
#include <type_traits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/Testing/AnimatorStandIn.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/DefaultPlayerPrefs.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"

namespace reactiontest
{
// The doubles are plain functions without an object of their own, so their answers and records
// live here. An object missing from a map makes the matching read report false or null, as if it
// were not of that kind.
struct DoubleState
{
    std::vector<std::string> calls;
    std::map<ManagedObject*, bool> flags;
    // One entry per requirement, true when it is met.
    std::map<ManagedObject*, std::vector<bool>> lists;
    std::map<ManagedObject*, bool> zones;
    // The id and the second flag that DReadTouchable hands out.
    std::map<ManagedObject*, std::pair<int32_t, bool>> touchables;
    std::map<int32_t, ManagedObject*> levelObjects;
    // A vector rather than a map, because gates are also asked for by index and must keep the
    // order the test gave them.
    std::vector<std::pair<ManagedObject*, int32_t>> gates;
    // The step, then the duration.
    std::map<ManagedObject*, std::pair<float, float>> scrollers;
    std::map<ManagedObject*, std::string> pageKeys;
    // The handlers attached to each page, in attach order (pairs of
    // completed and closed).
    std::map<ManagedObject*, std::vector<std::pair<ManagedObject*, ManagedObject*>>> pageHandlers;
    // Typing counts as finished unless a test sets this to false to hold a label in the middle of
    // it.
    bool labelDone = true;
    ManagedObject* hero = nullptr;
};

// ReactionDoubles resets this state when it is built and when it goes, so a test must fill in its
// answers after building one.
inline DoubleState& Doubles()
{
    static DoubleState state;
    return state;
}
inline std::vector<std::string>& Calls() { return Doubles().calls; }

// A component gives the name of its game object, so a call notes the same text whether it was
// passed the component or the object.
inline std::string NameOf(ManagedObject* object)
{
    if (auto* component = mr::As<QuarnEngine::Component>(object))
        return mr::StringToUtf8(component->get_gameObject()->get_name());
    if (auto* gameObject = mr::As<QuarnEngine::GameObject>(object))
        return mr::StringToUtf8(gameObject->get_name());
    return object != nullptr ? "(object)" : "(null)";
}

// The %g form drops trailing zeros, so 2.0f reads "2" and 0.5f reads "0.5" in the expected calls.
inline std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

inline void Note(const std::string& call) { Calls().push_back(call); }

// --- The world's entries ---
inline bool DReadFlag(ManagedObject* object, bool* isSet)
{
    // For an unknown object the result is false and the output is left as the caller had it. The
    // other read doubles follow the same rule.
    auto found = Doubles().flags.find(object);
    if (found == Doubles().flags.end())
        return false;
    *isSet = found->second;
    return true;
}
// The entries {true, false, true} give a count of 3, 2 met and all false. An empty list counts as
// all met, since 0 equals 0, which differs from an object with no list at all.
inline bool DReadList(ManagedObject* object, int32_t* count, int32_t* met, bool* all)
{
    auto found = Doubles().lists.find(object);
    if (found == Doubles().lists.end())
        return false;
    *count = static_cast<int32_t>(found->second.size());
    *met = 0;
    for (bool entry : found->second)
        *met += entry ? 1 : 0;
    *all = *met == *count;
    return true;
}
// An index outside the list, or an object without one, is answered as not met. The check for a
// negative index must come before the cast to size_t.
inline bool DEntryMet(ManagedObject* object, int32_t index)
{
    auto found = Doubles().lists.find(object);
    return found != Doubles().lists.end() && index >= 0 && index < static_cast<int32_t>(found->second.size()) &&
           found->second[static_cast<size_t>(index)];
}
inline bool DReadZone(ManagedObject* object, bool* active)
{
    auto found = Doubles().zones.find(object);
    if (found == Doubles().zones.end())
        return false;
    *active = found->second;
    return true;
}
inline void DZoneSolved(ManagedObject* zone, bool solved) { Note("solved " + NameOf(zone) + (solved ? " true" : " false")); }
// An id that was not registered gives null.
inline ManagedObject* DFindLevelObject(int32_t id)
{
    auto found = Doubles().levelObjects.find(id);
    return found != Doubles().levelObjects.end() ? found->second : nullptr;
}
inline void DDeactivate(ManagedObject* object) { Note("deactivate " + NameOf(object)); }
// Reports success whatever the object is, so the caller's failure path is not reached through this
// double.
inline bool DAttached(QuarnEngine::GameObject* object)
{
    Note("attached " + NameOf(object));
    return true;
}
inline bool DSensorDone(QuarnEngine::GameObject* object)
{
    Note("sensor done " + NameOf(object));
    return true;
}
inline void DActivateSensor(ManagedObject* sensor) { Note("sensor fired " + NameOf(sensor)); }
inline void DStoryParts(ManagedObject* piece, bool enabled) { Note(std::string(enabled ? "parts on " : "parts off ") + NameOf(piece)); }
inline void DStoryState(ManagedObject* piece, int32_t state) { Note("character " + NameOf(piece) + " " + std::to_string(state)); }
inline void DPoseEnter(ManagedObject* hero) { Note("pose enter " + NameOf(hero)); }
inline void DPoseLeave(ManagedObject* hero) { Note("pose leave " + NameOf(hero)); }
inline void DHeroControl(ManagedObject* hero, bool control) { Note("control " + NameOf(hero) + (control ? " on" : " off")); }
// Null until the test sets a hero.
inline ManagedObject* DGetHero() { return Doubles().hero; }
inline void DHeroStop(ManagedObject* hero) { Note("stop " + NameOf(hero)); }
inline int32_t DGateCount() { return static_cast<int32_t>(Doubles().gates.size()); }
// An index outside the list throws through at() instead of reading past the end.
inline ManagedObject* DGateAt(int32_t index) { return Doubles().gates.at(static_cast<size_t>(index)).first; }
// Finds the gate by identity. A gate that is not listed returns false and leaves the level
// untouched.
inline bool DGateTarget(ManagedObject* gate, int32_t* level)
{
    for (const auto& entry : Doubles().gates)
    {
        if (entry.first == gate)
        {
            *level = entry.second;
            return true;
        }
    }
    return false;
}
inline void DEnterGate(ManagedObject* gate) { Note("enter " + NameOf(gate)); }
inline void DPageShown(ManagedObject* page, bool shown) { Note(std::string(shown ? "page show " : "page hide ") + NameOf(page)); }
// A page without a key gives a null string, not an empty one.
inline ManagedString* DPageKey(ManagedObject* page)
{
    auto found = Doubles().pageKeys.find(page);
    return found != Doubles().pageKeys.end() ? mr::StringFromUtf8(found->second.c_str()) : nullptr;
}
// Handlers are matched by identity, and both of a pair must match, so a detach has to pass the
// very objects that were attached. Attaching a pair twice and detaching it once leaves one entry,
// which lets a test find a handler left behind. Detaching an unknown pair changes nothing.
inline void DPageHandlers(ManagedObject* page, ManagedObject* completed, ManagedObject* closed, bool attach)
{
    auto& list = Doubles().pageHandlers[page];
    if (attach)
    {
        list.emplace_back(completed, closed);
        return;
    }
    // One removal undoes one add, as a delegate removal would.
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (it->first == completed && it->second == closed)
        {
            list.erase(it);
            // Leaves at once: the erase has made the iterator invalid, and further equal pairs
            // must stay.
            return;
        }
    }
}
inline bool DReadTouchable(ManagedObject* object, int32_t* id, bool* second)
{
    auto found = Doubles().touchables.find(object);
    if (found == Doubles().touchables.end())
        return false;
    *id = found->second.first;
    *second = found->second.second;
    return true;
}

// --- The interface's entries ---
inline void DBubbleShow(ManagedString* text, bool localize, float x, float y)
{
    // The word after the text tells how it was passed: "bubble show hello key 1 2.5" for a text to
    // localize, "bubble show hello text 1 2.5" for a literal one.
    Note("bubble show " + mr::StringToUtf8(text) + (localize ? " key " : " text ") + Number(x) + " " + Number(y));
}
inline void DBubbleHide() { Note("bubble hide"); }
inline void DOverlayShow() { Note("overlay show"); }
// The label itself is not noted, so tests with several labels cannot tell them apart by these
// calls.
inline void DLabelText(ManagedObject*, ManagedString* text) { Note("label " + mr::StringToUtf8(text)); }
inline void DLabelType(ManagedObject*) { Note("label type"); }
inline bool DLabelDone(ManagedObject*) { return Doubles().labelDone; }
inline void DLabelClear(ManagedObject*) { Note("label clear"); }
inline bool DReadScroller(ManagedObject* object, float* step, float* duration)
{
    auto found = Doubles().scrollers.find(object);
    if (found == Doubles().scrollers.end())
        return false;
    *step = found->second.first;
    *duration = found->second.second;
    return true;
}

// T is the element type as the array holds it. For ManagedString* the pointer is removed, because
// the array is made from the element's class; a value type such as int32_t passes through
// unchanged.
template<class T>
ManagedArrayOf<T>* NewArray(int32_t length)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<std::remove_pointer_t<T>>(), length));
}


// Static, so the backend pointer given to PlayerPrefs stays valid for the whole life of a
// ReactionDoubles.
inline DefaultPlayerPrefs& TestPrefs()
{
    static DefaultPlayerPrefs prefs;
    return prefs;
}

// The doubles installed over copies of the tables found, given back when it goes.
class ReactionDoubles
{
public:
    // The world is kept by reference and must outlive this object. What was installed is
    // remembered before it is replaced, so that the destructor can put it back.
    explicit ReactionDoubles(gameplaytest::GameplayWorld& world) : m_World(world)
    {
        Doubles() = DoubleState();
        m_PreviousPrefs = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&TestPrefs());
        m_AnimatorStandIn = visualstest::InstallAnimatorStandIn();
        m_PreviousWorld = GetGameWorldServices();
        m_PreviousUi = GetGameUiServices();
        // Copying keeps the installed functions for the entries not replaced below. With no table
        // installed, those entries stay null.
        m_WorldTable = m_PreviousWorld != nullptr ? *m_PreviousWorld : GameWorldServices{};
        m_UiTable = m_PreviousUi != nullptr ? *m_PreviousUi : GameUiServices{};
        GameWorldServices& w = m_WorldTable;
        w.readActorFlag = &DReadFlag;
        w.readRequirementList = &DReadList;
        w.requirementEntryMet = &DEntryMet;
        w.readHintZoneFlag = &DReadZone;
        w.hintZoneSetSolved = &DZoneSolved;
        w.findLevelObject = &DFindLevelObject;
        w.levelObjectDeactivate = &DDeactivate;
        w.setLevelObjectAttached = &DAttached;
        w.markTimedSensorDone = &DSensorDone;
        w.activateTimedSensor = &DActivateSensor;
        w.storyPieceSetParts = &DStoryParts;
        w.storyPieceSetCharacterState = &DStoryState;
        w.heroEnterActionPose = &DPoseEnter;
        w.heroLeaveActionPose = &DPoseLeave;
        w.heroSetControl = &DHeroControl;
        w.heroStopMotor = &DHeroStop;
        w.getHero = &DGetHero;
        w.gateCount = &DGateCount;
        w.gateAt = &DGateAt;
        w.gateTargetLevel = &DGateTarget;
        w.enterGate = &DEnterGate;
        w.pageSetShown = &DPageShown;
        w.pageTextKey = &DPageKey;
        w.pageSetHandlers = &DPageHandlers;
        w.readTouchable = &DReadTouchable;
        GameUiServices& u = m_UiTable;
        u.showHintBubble = &DBubbleShow;
        u.hideHintBubble = &DBubbleHide;
        u.showScreenOverlay = &DOverlayShow;
        u.typedLabelSetText = &DLabelText;
        u.typedLabelStartTyping = &DLabelType;
        u.typedLabelIsDone = &DLabelDone;
        u.typedLabelClear = &DLabelClear;
        u.readScroller = &DReadScroller;
        // The installed pointers lead into this object's own members, so the tables may be changed
        // only for as long as it lives.
        SetGameWorldServices(&m_WorldTable);
        SetGameUiServices(&m_UiTable);
        GameFlow::Settings()->MarkSceneReady();
        QuarnEngine::GameObject* object = world.MakeObject("Sounds", QuarnEngine::Vector2(0.0f, 0.0f));
        m_Sounds = object->AddComponent<SoundPlayer>();
        // Uses the pool right after AddComponent, so the player must have created its list by
        // then.
        m_Sounds->pool->Add(object->AddComponent<QuarnEngine::AudioSource>());
    }
    ~ReactionDoubles()
    {
        SetGameWorldServices(m_PreviousWorld);
        SetGameUiServices(m_PreviousUi);
        // A test may end in the middle of a scene change; this keeps the unsettled state from
        // reaching the next one.
        GameFlow::Settings()->MarkSceneReady();
        // Drops the object pointers used as keys, which belong to this test's world.
        Doubles() = DoubleState();
        PlayerPrefs::SetBackend(m_PreviousPrefs);
    }
    // A copy would carry the same previous pointers and restore them a second time, while the
    // installed tables still pointed into the first object.
    ReactionDoubles(const ReactionDoubles&) = delete;
    ReactionDoubles& operator=(const ReactionDoubles&) = delete;

    // The sound effects asked for since the last call, in order (each name
    // once: the player notes an unknown name once).
    std::vector<std::string> TakeSounds()
    {
        std::vector<std::string> names;
        // The names are copied out as plain strings before the list is cleared, so the result does
        // not depend on it.
        for (int32_t i = 0; i < m_Sounds->reportedUnknown->get_Count(); ++i)
            names.push_back(mr::StringToUtf8(m_Sounds->reportedUnknown->get_Item(i)));
        m_Sounds->reportedUnknown->Clear();
        return names;
    }
    // The animator plays and bool sets since the last call.
    static std::vector<std::string> TakePlayed()
    {
        // Only the record is emptied. The known state names and the state each animator was last
        // told to play remain, so a later state query still answers.
        std::vector<std::string> played = visualstest::Played();
        visualstest::Played().clear();
        return played;
    }
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls = Calls();
        Calls().clear();
        return calls;
    }

    // A scene change begins (the settled test false until it has faded in).
    void BeginSceneChange() { GameFlow::LoadScene(mr::StringFromUtf8(""), 0.2f, 0.2f); }
    // Frames until the scene change has ended; false when it did not within 100.
    bool FinishSceneChange()
    {
        // Runs no frames when the scene is already settled. The two 0.2 s fades take about 20
        // frames of 0.02 s, so 100 leaves ample room.
        for (int i = 0; i < 100 && !GameFlow::Settings()->IsFirstScene().IsTrue(); ++i)
            m_World.Frames(1);
        // Asked again because the loop also ends when its frames run out.
        return GameFlow::Settings()->IsFirstScene().IsTrue();
    }

    // The two branches of the settled test, for tables.
    enum Branch
    {
        kSettled,
        kSceneChange,
    };
    // The constructor leaves the scene settled, so kSettled needs no action. Call this on a
    // settled scene: it does not finish a change already under way.
    void Enter(Branch branch)
    {
        if (branch == kSceneChange)
            BeginSceneChange();
    }

private:
    gameplaytest::GameplayWorld& m_World;
    std::unique_ptr<visualstest::AnimatorStandInScope> m_AnimatorStandIn;
    PlayerPrefsBackend* m_PreviousPrefs = nullptr;
    const GameWorldServices* m_PreviousWorld = nullptr;
    const GameUiServices* m_PreviousUi = nullptr;
    // Held by value because the services keep only a pointer to the table.
    GameWorldServices m_WorldTable{};
    GameUiServices m_UiTable{};
    // Belongs to the "Sounds" object in the world, so it is not deleted here.
    SoundPlayer* m_Sounds = nullptr;
};
}  // namespace reactiontest
