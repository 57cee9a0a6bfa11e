// The definitions of StoryDoubles.h; included by exactly one file per
// program, after GameplayHarnessDefinitions.h.
#pragma once

#include <algorithm>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Testing/DefaultPlayerPrefs.h"
#include "UI/EventSystem/UIComponent.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/Story/Testing/StoryDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Tools/DataBuilder/GameTableWriter.h"

// Registers each field under its name with a member pointer. A field added to the struct needs its
// own entry here before the runtime's description of the class includes it.
QUARN_DEFINE_MANAGED_TYPE(storytest::TextBubbleDouble)
{
    typedef storytest::TextBubbleDouble B;
    builder.Name("GameWorldTests", "TextBubbleDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("ownerId", &B::ownerId).Field("busy", &B::busy).Field("text", &B::text).Field("shown", &B::shown);
    builder.Field("offsetX", &B::offsetX).Field("shows", &B::shows).Field("hides", &B::hides);
}

QUARN_DEFINE_MANAGED_TYPE(storytest::PromptDouble)
{
    builder.Name("GameWorldTests", "PromptDouble").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
}

namespace storytest
{
namespace
{
void AddStoryDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TextBubbleDouble>();
    assembly.Add<PromptDouble>();
}
// The comma expression runs the registration during static initialisation and stores true, so the
// classes are on the harness's list before main starts. The constructor's cast to void merely uses
// the constant.
const bool s_StoryDoublesAdded = (gameplaytest::AddGameplayTestClasses(&AddStoryDoubleClasses), true);

// The service table holds plain function pointers, which carry no object, so what they work on has
// to be static. There is one state for the whole program, so the lifetimes of two StoryDoubles
// must not overlap: they would share the bubble list and the saved table pointer.
struct StoryDoubleState
{
    std::vector<TextBubbleDouble*> bubbles;
    // SetGameUiServices is given the address of this member, so it has to stay in place for as
    // long as the table is installed.
    GameUiServices ui{};
    const GameUiServices* uiBefore = nullptr;
};

StoryDoubleState& StoryState()
{
    static StoryDoubleState state;
    return state;
}

// A bubble destroyed during a test stays in the list until the list is cleared, so a null check
// alone is not enough; the engine's own conversion decides whether the object still lives.
bool BubbleAlive(TextBubbleDouble* bubble) { return bubble != nullptr && QuarnEngine::Object::op_Implicit(bubble).IsTrue(); }

// The order of making decides, not the closest match. With owners 5, 0, 7 made in that order,
// story 7 gets the bubble owned by 0, because it comes before the exact match. Null when nothing
// fits.
ManagedObject* DoubleFindBubble(int32_t storyId)
{
    for (TextBubbleDouble* bubble : StoryState().bubbles)
        if (BubbleAlive(bubble) && (bubble->ownerId == 0 || bubble->ownerId == storyId))
            return bubble;
    return nullptr;
}

void DoubleBubbleText(ManagedObject* object, ManagedString* text)
{
    auto* bubble = mr::As<TextBubbleDouble>(object);
    // A busy bubble refuses the text entirely: text, shown and the counter keep their values, so a
    // test can tell a refused call from an accepted one.
    if (bubble == nullptr || bubble->busy.IsTrue())
        return;
    bubble->text = text;
    bubble->shown = Bool::From(true);
    // Counts accepted calls, not changes from hidden to shown: two texts in a row add 2.
    bubble->shows += 1;
}

void DoubleBubbleHide(ManagedObject* object)
{
    auto* bubble = mr::As<TextBubbleDouble>(object);
    // Busy blocks hiding as well, so a test must clear the flag before a hide can take effect. The
    // text is left as it was even by an accepted hide.
    if (bubble == nullptr || bubble->busy.IsTrue())
        return;
    bubble->shown = Bool::From(false);
    bubble->hides += 1;
}

bool DoubleBubbleBusy(ManagedObject* object)
{
    auto* bubble = mr::As<TextBubbleDouble>(object);
    return bubble != nullptr && bubble->busy.IsTrue();
}

// Unlike text and hide, the offset is applied even while the bubble is busy.
void DoubleBubbleOffset(ManagedObject* object, float x)
{
    if (auto* bubble = mr::As<TextBubbleDouble>(object))
        bubble->offsetX = x;
}

DefaultPlayerPrefs s_StoryPrefs;

int32_t DoubleAlternateFlag() { return StoryDoubles::AlternateFlag(); }
// Swaps 0 and 1, so it relies on the flag holding one of those two values.
void DoubleToggleFlag() { StoryDoubles::AlternateFlag() = 1 - StoryDoubles::AlternateFlag(); }
void DoubleOverlayShow() { StoryDoubles::OverlayCount() += 1; }
// Clamped so that a surplus hide is not carried over: from 0, hide then show gives 1, where a
// plain subtraction would end at 0.
void DoubleOverlayHide() { StoryDoubles::OverlayCount() = std::max(0, StoryDoubles::OverlayCount() - 1); }

// Every animation the rig controller and the player name, 0.5 s each; the
// walks 1 s.
std::string StorySkeletonJson()
{
    const char* names[] = {"idle_1", "idle_2", "talk_1", "talk_2", "turn_1", "turn_2", "sleep_1", "sleep_2", "doze_1", "doze_2",
                           "wake_1", "wake_2", "return_1", "return_2", "rest_1", "rest_2", "react1", "react2", "act", "special",
                           "chimeA1", "chimeA2", "chimeB1", "chimeB2", "pressA", "holdA", "pressB", "idle"};
    // Both keys have angle 0, so the root bone never turns; the time of the second key is what
    // gives the animation its length.
    const auto animation = [](const std::string& name, const char* seconds) {
        return "\"" + name + "\": {\"bones\": {\"root\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": " + seconds +
               ", \"angle\": 0}]}}}";
    };
    // The slot, its attachment and the atlas region below share the name "torso"; renaming one
    // means renaming all three, or the attachment finds no region.
    std::string json = R"({"skeleton": {"width": 10, "height": 20}, "bones": [{"name": "root"}],)"
                       R"( "slots": [{"name": "torso", "bone": "root", "attachment": "torso"}],)"
                       R"( "skins": {"default": {"torso": {"torso": {"width": 16, "height": 16}}}},)"
                       R"( "events": {"cue": {"int": 4}},)"
                       R"( "animations": {)";
    for (const char* name : names)
        json += animation(name, "0.5") + ", ";
    // The loop leaves a comma after each entry, so the list has to end with an entry that has
    // none. The last two braces close the animations and the whole document.
    json += animation("walk_1", "1") + ", " + animation("walk_2", "1") + "}}";
    return json;
}

const char* const kStoryAtlas = "\npage.png\nsize: 64,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                "torso\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n"
                                "  index: -1\n";

// LineKey(7, 1, 2) gives "story7.1.2". The part before the line number must equal the prefixes the
// constructor writes into the story rows, or the lines are not found.
std::string LineKey(int32_t id, int32_t set, size_t line)
{
    return "story" + std::to_string(id) + "." + std::to_string(set) + "." + std::to_string(line);
}
}  // namespace

StoryDoubles::StoryDoubles(gameplaytest::GameplayWorld& world, const std::vector<StoryLines>& stories) : m_World(world)
{
    (void)s_StoryDoublesAdded;
    StoryDoubleState& state = StoryState();
    state.bubbles.clear();
    state.uiBefore = GetGameUiServices();
    // Starting from a copy keeps the entries that are not replaced below working as before;
    // without an earlier table they are all null.
    state.ui = state.uiBefore != nullptr ? *state.uiBefore : GameUiServices{};
    state.ui.findTextBubble = &DoubleFindBubble;
    state.ui.textBubbleSetText = &DoubleBubbleText;
    state.ui.textBubbleHide = &DoubleBubbleHide;
    state.ui.textBubbleBusy = &DoubleBubbleBusy;
    state.ui.textBubbleSetOffsetX = &DoubleBubbleOffset;
    state.ui.textBubbleAlternateFlag = &DoubleAlternateFlag;
    state.ui.textBubbleToggleAlternateFlag = &DoubleToggleFlag;
    state.ui.showScreenOverlay = &DoubleOverlayShow;
    state.ui.hideScreenOverlay = &DoubleOverlayHide;
    SetGameUiServices(&state.ui);
    // Both values are static and outlive a single StoryDoubles, so each one starts them again from
    // 0.
    OverlayCount() = 0;
    AlternateFlag() = 0;
    PlayerPrefsBackend* prefsBefore = PlayerPrefs::GetBackend();
    // The test backend is in place just for the Instance call, and the previous one returns
    // straight after it. Moving the call outside this pair would run it against whatever backend
    // was set before.
    PlayerPrefs::SetBackend(&s_StoryPrefs);
    Preferences::Instance();
    PlayerPrefs::SetBackend(prefsBefore);

    std::vector<StoryRow> rows;
    std::vector<LocRow> texts;
    for (const StoryLines& story : stories)
    {
        StoryRow row;
        row.storyId = story.id;
        // For id 7 the three prefixes are "story7.0.", "story7.1." and "story7.2.". They are
        // written even for a set without lines, which then has no text rows.
        row.linePrefix = "story" + std::to_string(story.id) + ".0.";
        row.linePrefixMode1 = "story" + std::to_string(story.id) + ".1.";
        row.linePrefixMode2 = "story" + std::to_string(story.id) + ".2.";
        rows.push_back(row);
        const std::vector<std::string>* sets[] = {&story.set0, &story.set1, &story.set2};
        for (int32_t set = 0; set < 3; ++set)
            for (size_t line = 0; line < sets[set]->size(); ++line)
            {
                const std::string& text = (*sets[set])[line];
                // Lines are numbered from 1 in the keys while the vectors count from 0, hence line
                // + 1. The same text fills all four language columns.
                texts.push_back(LocRow{LineKey(story.id, set, line + 1), text, text, text, text});
            }
    }
    // A table must hold an entry to count as loaded.
    if (rows.empty())
        rows.push_back(StoryRow{1, std::string("none."), std::nullopt, std::nullopt, std::nullopt});
    texts.push_back(LocRow{"story.table.loaded", "x", "x", "x", "x"});
    StoryTable::LoadFromText(mr::StringFromUtf8(WriteStoryTable(rows).c_str()));
    Localization::LoadFromText(mr::StringFromUtf8(WriteLocTable(texts).c_str()), Bool::From(false));
}

StoryDoubles::~StoryDoubles()
{
    SetGameUiServices(StoryState().uiBefore);
    StoryState().bubbles.clear();
    // Assets are kept by instance id, not by pointer, so one that is already gone resolves to null
    // and is skipped.
    for (int32_t id : m_Assets)
        if (Object* asset = Object::IDToPointer(id))
            DeleteObject(asset);
    m_Assets.clear();
}

// Returned by reference, so the service functions and the tests change the same count.
int32_t& StoryDoubles::OverlayCount()
{
    static int32_t count = 0;
    return count;
}

int32_t& StoryDoubles::AlternateFlag()
{
    static int32_t flag = 0;
    return flag;
}

TextBubbleDouble* StoryDoubles::MakeBubble(const char* name, int32_t ownerId)
{
    TextBubbleDouble* bubble = m_World.MakeObject(name, QuarnEngine::Vector2(0.0f, 3.0f))->AddComponent<TextBubbleDouble>();
    bubble->ownerId = ownerId;
    // Appended at the end, which sets the bubble's place in the search: make a bubble owned by 0
    // last if the specific ones should win.
    StoryState().bubbles.push_back(bubble);
    return bubble;
}

StoryCharacter StoryDoubles::MakeCharacter(const char* name, float x, int32_t storyId, int32_t initialSide)
{
    using QuarnEngine::Vector2;
    StoryCharacter made;
    // Made outside the character's root, so the bubble is already active and listed while the root
    // is still switched off.
    made.bubble = MakeBubble((std::string(name) + "Bubble").c_str(), storyId);
    QuarnEngine::GameObject* root = m_World.MakeObject(name, Vector2(x, 0.0f));
    // Every part in place before any of them wakes, as in a prefab.
    root->SetActive(Bool::From(false));
    QuarnEngine::GameObject* body = m_World.MakeObject("Character", Vector2(x, 0.0f), root);
    made.skeleton = body->AddComponent<SkeletonKit::SkeletonAnimation>();
    const std::string texts[] = {StorySkeletonJson(), kStoryAtlas};
    QuarnEngine::TextAsset* assets[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        TextAsset* asset = static_cast<TextAsset*>(
            ClassRegistry::CreateObject(TextAsset::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        asset->SetScriptText(texts[i].data(), texts[i].size());
        // Recorded so that the destructor deletes the native asset; the skeleton is given just its
        // managed wrapper.
        m_Assets.push_back(asset->GetInstanceID());
        assets[i] = static_cast<QuarnEngine::TextAsset*>(ManagedWrapperForObject(asset));
    }
    made.skeleton->skeletonJson = assets[0];
    made.skeleton->atlasText = assets[1];
    made.rig = body->AddComponent<RigCharacterController>();
    made.rig->firstSideAnchor = m_World.MakeObject("SideOne", Vector2(x - 1.0f, 0.0f), root)->get_transform();
    made.rig->secondSideAnchor = m_World.MakeObject("SideTwo", Vector2(x + 1.0f, 0.0f), root)->get_transform();
    made.character = body->AddComponent<RigStateByLevel>();
    made.character->rig = made.rig;
    made.character->initialSide = initialSide;
    made.tapArea = m_World.MakeBox("TapArea", Vector2(x, 0.0f), Vector2(1.0f, 2.0f), nullptr, nullptr, root)->get_transform();
    made.detectArea = m_World.MakeBox("DetectArea", Vector2(x, 0.0f), Vector2(6.0f, 2.0f), nullptr, nullptr, root)->get_transform();
    // As triggers both areas report overlaps without physically blocking anything that moves
    // through them.
    made.detectArea->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    made.tapArea->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    QuarnEngine::GameObject* promptObject = m_World.MakeObject("Prompt", Vector2(x, 2.0f), root);
    made.prompt = promptObject->AddComponent<PromptDouble>();
    StoryPiece* piece = m_World.MakeObject("Story", Vector2(x, 0.0f), root)->AddComponent<StoryPiece>();
    piece->character = made.character;
    piece->tapArea = made.tapArea;
    piece->detectArea = made.detectArea;
    piece->prompt = static_cast<QuarnEngine::UI::UIComponent*>(made.prompt);
    piece->storyId = storyId;
    // The scene names the piece's bubble.
    piece->bubble = made.bubble;
    // The rig, the character and the piece refer to each other, so these links can be set only
    // once the piece exists.
    made.rig->storyPiece = piece;
    made.character->storyPiece = piece;
    made.piece = piece;
    // Must stay last: the components wake here and find their references already set.
    root->SetActive(Bool::From(true));
    return made;
}

StoryTeller* StoryDoubles::MakeTeller(const char* name, float x, int32_t storyId)
{
    // The returned pointer is not needed, since the teller's bubble can be found through the list
    // by its story id.
    MakeBubble((std::string(name) + "Bubble").c_str(), storyId);
    QuarnEngine::GameObject* object = m_World.MakeObject(name, QuarnEngine::Vector2(x, 0.0f));
    object->SetActive(Bool::From(false));
    StoryTeller* teller = object->AddComponent<StoryTeller>();
    // Set while the object is inactive, so the id is in place when the teller wakes.
    teller->storyId = storyId;
    object->SetActive(Bool::From(true));
    return teller;
}

std::string StoryDoubles::Current(RigCharacterController* rig)
{
    ManagedString* name = rig->CurrentName();
    return name != nullptr ? mr::StringToUtf8(name) : std::string();
}

// No state, nothing on track 0 and nothing queued all give "". With turn_1 playing and idle_1
// queued behind it, the result is "idle_1". The rig itself must not be null.
std::string StoryDoubles::Queued(RigCharacterController* rig)
{
    SkeletonKit::AnimationState* state = rig->State();
    SkeletonKit::TrackEntry* current = state != nullptr ? state->GetCurrent(0) : nullptr;
    SkeletonKit::TrackEntry* next = current != nullptr ? current->get_Next() : nullptr;
    return next != nullptr ? mr::StringToUtf8(next->get_AnimationName()) : std::string();
}

// Hiding does not clear the text, so a hidden bubble still returns its last one; check shown for
// visibility.
std::string BubbleText(TextBubbleDouble* bubble)
{
    return bubble != nullptr && bubble->text != nullptr ? mr::StringToUtf8(bubble->text) : std::string();
}

std::vector<std::string> HubTypes()
{
    std::vector<std::string> types;
    // "talk:3" becomes "talk". Without a colon find gives npos, and substr then keeps the whole
    // line.
    for (const std::string& line : gameplaytest::HubEvents())
        types.push_back(line.substr(0, line.find(':')));
    return types;
}
}  // namespace storytest
