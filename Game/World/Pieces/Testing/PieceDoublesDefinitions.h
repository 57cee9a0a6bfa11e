// The definitions of PieceDoubles.h; included by exactly one file per
// program, after GameplayHarnessDefinitions.h.
#pragma once

#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldNames.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

// Registers the layout under the GameWorldTests namespace. The lists are typed as lists of
// ManagedObject, so what they hold (transforms, boxed vectors, tokens) is kept right by the casts
// in the entries below, not by the type.
QUARN_DEFINE_MANAGED_TYPE(piecetest::ChildLayoutDouble)
{
    typedef piecetest::ChildLayoutDouble L;
    builder.Name("GameWorldTests", "ChildLayoutDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("slots", &L::slots).Field("anchor", &L::anchor).Field("homes", &L::homes);
    builder.Field("count", &L::count).Field("placed", &L::placed);
}

namespace piecetest
{
namespace
{
using System::Collections::Generic::List;

void AddPieceDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ChildLayoutDouble>();
}
// The comma expression turns a call made for its side effect into an initialiser, so the class is
// queued during static initialisation. The constructor of PieceDoubles refers to the constant so
// that it counts as used.
const bool s_PieceDoubleClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddPieceDoubleClasses), true);

// Gives null for an object of another class, and the entries below use the result unchecked, so
// the object passed to them has to be a layout such as LayoutFind returns.
ChildLayoutDouble* AsLayout(ManagedObject* layout)
{
    return mr::As<ChildLayoutDouble>(layout);
}

// Null for a piece made with slotCount 0, because MakePiece adds the component only when there are
// slots.
ManagedObject* LayoutFind(QuarnEngine::GameObject* object)
{
    return object->GetComponent<ChildLayoutDouble>();
}

void LayoutAdd(ManagedObject* layoutObject, QuarnEngine::Component* token)
{
    ChildLayoutDouble* layout = AsLayout(layoutObject);
    // An empty slot list is ruled out because the index below is taken modulo the slot count. In
    // either case count and placed stay as they were.
    if (token == nullptr || layout->slots->get_Count() == 0)
        return;
    // Slots fill in turn and wrap round: with three slots, counts 0, 1, 2 and 3 pick slots 0, 1, 2
    // and 0.
    auto* slot = static_cast<QuarnEngine::Transform*>(layout->slots->get_Item(layout->count % layout->slots->get_Count()));
    token->get_transform()->SetParent(slot);
    layout->placed->Add(token);
    ++layout->count;
}

void LayoutAddAtOrigin(ManagedObject* layoutObject, QuarnEngine::Component* token)
{
    // Parenting comes first, since the zero local position has to be measured from the slot and
    // not from the token's former parent.
    LayoutAdd(layoutObject, token);
    if (token != nullptr)
        token->get_transform()->set_localPosition(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
}

// Forgets the tokens without destroying or reparenting them; they stay children of their slots
// until somebody moves them. Both members are reset together because LayoutFirst reads both.
void LayoutClear(ManagedObject* layoutObject)
{
    ChildLayoutDouble* layout = AsLayout(layoutObject);
    layout->count = 0;
    layout->placed->Clear();
}

int32_t LayoutSlotCount(ManagedObject* layoutObject) { return AsLayout(layoutObject)->slots->get_Count(); }

// The index is passed on unchecked, so it must lie between 0 and the slot count minus 1.
QuarnEngine::Transform* LayoutSlot(ManagedObject* layoutObject, int32_t index)
{
    return static_cast<QuarnEngine::Transform*>(AsLayout(layoutObject)->slots->get_Item(index));
}

QuarnEngine::Transform* LayoutAnchor(ManagedObject* layoutObject) { return AsLayout(layoutObject)->anchor; }

// Answers an index outside the recorded homes with the origin. The homes are a snapshot, so a slot
// moved after RecordHomes still reports its old place.
void LayoutSlotHome(ManagedObject* layoutObject, int32_t index, float* x, float* y, float* z)
{
    ChildLayoutDouble* layout = AsLayout(layoutObject);
    QuarnEngine::Vector3 home(0.0f, 0.0f, 0.0f);
    if (index >= 0 && index < layout->homes->get_Count())
        home = *static_cast<QuarnEngine::Vector3*>(mr::ObjectUnbox(layout->homes->get_Item(index)));
    *x = home.x;
    *y = home.y;
    *z = home.z;
}

// Tokens are appended as they are added, so index 0 is the one that has been in the layout
// longest. An empty layout gives null.
QuarnEngine::Component* LayoutFirst(ManagedObject* layoutObject)
{
    ChildLayoutDouble* layout = AsLayout(layoutObject);
    return layout->count > 0 && layout->placed->get_Count() > 0 ? static_cast<QuarnEngine::Component*>(layout->placed->get_Item(0))
                                                                 : nullptr;
}

// Takes the oldest token off the list and lowers count with it, so the two stay in step. The token
// keeps its slot as parent; moving it is left to the caller.
QuarnEngine::Component* LayoutPopFirst(ManagedObject* layoutObject)
{
    ChildLayoutDouble* layout = AsLayout(layoutObject);
    QuarnEngine::Component* first = LayoutFirst(layoutObject);
    if (first != nullptr)
    {
        layout->placed->RemoveAt(0);
        --layout->count;
    }
    return first;
}

bool DoubleScrolling() { return PieceDoubles::Scrolling(); }
void DoubleHideHint() { ++PieceDoubles::HintHides(); }

bool DoubleSceneReady() { return PieceDoubles::SceneReady(); }

// The setters are handed the addresses of these tables, so they live in static storage and outlast
// a PieceDoubles object.
GameUiServices s_PieceUi;
const LevelFeedbackHooks s_PieceFeedback = {nullptr, &DoubleSceneReady, nullptr, nullptr};
// There is one set of saved pointers for the program, so two PieceDoubles must not be alive
// together: the second would save the first one's tables as the ones to go back to.
const GameWorldServices* s_PieceWorldBefore = nullptr;
const GameUiServices* s_PieceUiBefore = nullptr;
const LevelFeedbackHooks* s_PieceFeedbackBefore = nullptr;
}  // namespace

// Home i belongs to slot i, in the slot's local space. Clearing first lets a second call replace
// the homes instead of appending to them.
void ChildLayoutDouble::RecordHomes()
{
    homes->Clear();
    for (int32_t i = 0; i < slots->get_Count(); ++i)
    {
        const QuarnEngine::Vector3 home = static_cast<QuarnEngine::Transform*>(slots->get_Item(i))->get_localPosition();
        homes->Add(mr::ValueBox(mr::ClassOf<QuarnEngine::Vector3>(), &home));
    }
}

PieceDoubles::PieceDoubles(gameplaytest::GameplayWorld& world) : m_World(world)
{
    (void)s_PieceDoubleClassesAdded;
    // The switches are function statics and keep their values from one test to the next, so a new
    // PieceDoubles puts them back to their defaults.
    Scrolling() = false;
    SceneReady() = true;
    HintHides() = 0;
    // Value initialisation leaves the entries not assigned below null, whatever an earlier
    // instance had put there.
    s_PieceUi = GameUiServices{};
    s_PieceUi.findChildLayout = &LayoutFind;
    s_PieceUi.childLayoutAdd = &LayoutAdd;
    s_PieceUi.childLayoutAddAtOrigin = &LayoutAddAtOrigin;
    s_PieceUi.childLayoutClear = &LayoutClear;
    s_PieceUi.childLayoutSlotCount = &LayoutSlotCount;
    s_PieceUi.childLayoutSlot = &LayoutSlot;
    s_PieceUi.childLayoutAnchor = &LayoutAnchor;
    s_PieceUi.childLayoutSlotHome = &LayoutSlotHome;
    s_PieceUi.childLayoutFirst = &LayoutFirst;
    s_PieceUi.childLayoutPopFirst = &LayoutPopFirst;
    s_PieceUi.levelScrolling = &DoubleScrolling;
    s_PieceUi.hideHintBubble = &DoubleHideHint;
    // The tables in force are read before the new ones go in; the destructor hands these back.
    s_PieceWorldBefore = GetGameWorldServices();
    s_PieceUiBefore = GetGameUiServices();
    s_PieceFeedbackBefore = GetLevelFeedbackHooks();
    SetGameWorldServices(&GameWorldServiceTable());
    SetGameUiServices(&s_PieceUi);
    SetLevelFeedbackHooks(&s_PieceFeedback);

    // The token prefab, far from the pieces.
    m_Prefab = world.MakeObject("TokenPrefab", QuarnEngine::Vector2(100.0f, 100.0f));
    m_Prefab->AddComponent<QuarnEngine::SpriteRenderer>();
    m_Prefab->AddComponent<SpriteStateSwitcher>();
    ResourceManager* catalogue = static_cast<ResourceManager*>(
        ClassRegistry::CreateObject(CLASS_ResourceManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    // The prefab is listed under the prefix joined with the token path, the full path a resource
    // lookup has to ask for.
    const std::string path = std::string(kGamePrefabPrefix) + kTokenPrefabPath;
    catalogue->AddResource(path.c_str(), PPtr<Object>::FromInstanceID(static_cast<QuarnEngine::Object*>(m_Prefab)->GetInstanceIdentifier()));
    GetManagerContext().SetManager(ManagerContext::kResourceManager, catalogue);
    m_Catalogue = catalogue;
    // A prefab cached by an earlier world is gone with it.
    ResourceCache::Instance()->prefabs = ResourceCache::NewCache()->prefabs;
    // The level controller is a singleton that outlives the world, so a press or selection left by
    // an earlier test is dropped here.
    LevelController* controller = LevelController::Instance();
    controller->BeginLevel();
    controller->pressedTarget = nullptr;
    controller->selectedHeroPiece = nullptr;
}

PieceDoubles::~PieceDoubles()
{
    // A waiting press switches touch input off for the whole program. A test that ends in the
    // middle of one would otherwise leave the next test without input.
    TouchTarget::SetInputEnabled(Bool::From(true));
    LevelController::Instance()->pressedTarget = nullptr;
    LevelController::Instance()->selectedHeroPiece = nullptr;
    // The manager slot is emptied before the catalogue is deleted, so the context does not keep a
    // pointer to a deleted object.
    GetManagerContext().SetManager(ManagerContext::kResourceManager, nullptr);
    DeleteObject(m_Catalogue);
    SetGameWorldServices(s_PieceWorldBefore);
    SetGameUiServices(s_PieceUiBefore);
    SetLevelFeedbackHooks(s_PieceFeedbackBefore);
}

bool& PieceDoubles::Scrolling()
{
    static bool scrolling = false;
    return scrolling;
}
bool& PieceDoubles::SceneReady()
{
    static bool ready = true;
    return ready;
}
int& PieceDoubles::HintHides()
{
    static int hides = 0;
    return hides;
}

InteractivePiece* PieceDoubles::MakePiece(const char* name, QuarnEngine::Vector2 at, int32_t slotCount, QuarnEngine::GameObject* parent,
                                          bool linked)
{
    QuarnEngine::GameObject* object = m_World.MakeObject(name, at, parent);
    object->AddComponent<QuarnEngine::SpriteRenderer>();
    QuarnEngine::GameObject* holder = m_World.MakeObject((std::string(name) + "/holder").c_str(), at, object);
    if (slotCount > 0)
    {
        ChildLayoutDouble* layout = object->AddComponent<ChildLayoutDouble>();
        layout->slots = mr::New<List<ManagedObject*>>();
        layout->homes = mr::New<List<ManagedObject*>>();
        layout->placed = mr::New<List<ManagedObject*>>();
        QuarnEngine::GameObject* anchor = m_World.MakeObject((std::string(name) + "/anchor").c_str(), at, object);
        layout->anchor = anchor->get_transform();
        for (int32_t i = 0; i < slotCount; ++i)
        {
            const std::string slotName = std::string(name) + "/slot" + std::to_string(i);
            // Slot i stands at at.x + 1 + i: a piece at x = 2 with three slots gets them at 3, 4
            // and 5, which are homes 1, 2 and 3 in the piece's own space.
            QuarnEngine::GameObject* slot = m_World.MakeObject(slotName.c_str(), QuarnEngine::Vector2(at.x + 1.0f + i, at.y), object);
            layout->slots->Add(slot->get_transform());
        }
        // Needs the full slot list, so it runs after the loop.
        layout->RecordHomes();
    }
    InteractivePiece* piece = linked ? static_cast<InteractivePiece*>(object->AddComponent<LinkedPiece>())
                                     : object->AddComponent<InteractivePiece>();
    // Set once the component exists, so the holder is there for the first frame but not yet while
    // the component wakes.
    piece->holder = holder->get_transform();
    return piece;
}

SpriteStateSwitcher* PieceDoubles::MakeToken(int32_t kind, QuarnEngine::Transform* parent)
{
    // The copy starts where the prefab stands, at (100, 100), and stays there when no parent is
    // given.
    auto* object = quarnapi::CastEngineObject<QuarnEngine::GameObject>(QuarnEngine::Object::Instantiate(m_Prefab));
    SpriteStateSwitcher* token = object->GetComponent<SpriteStateSwitcher>();
    token->state = kind;
    if (parent != nullptr)
    {
        // The order matters: the position is zeroed in the new parent's space, which puts the
        // token exactly on the parent.
        object->get_transform()->SetParent(parent);
        object->get_transform()->set_localPosition(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
    }
    return token;
}

WorldTouchController* PieceDoubles::MakeHolder(const char* name, QuarnEngine::Vector2 at, int32_t tokenCount, int32_t kind, bool tagged)
{
    // Without the tag WorldTouchController::PickAt does not accept the box, so an untagged holder
    // can be seen by physics but is not picked.
    QuarnEngine::GameObject* box =
        m_World.MakeBox(name, at, QuarnEngine::Vector2(0.8f, 0.8f), "PieceLayer", tagged ? "HolderTag" : nullptr);
    MakePiece((std::string(name) + "/piece").c_str(), at, 0, box);
    // The controller finds its piece when it wakes.
    WorldTouchController* holder = box->AddComponent<WorldTouchController>();
    // WorldTouchController::Start passes both values to SetupTokens, so setting them before the
    // first frame is early enough.
    holder->initialTokenCount = tokenCount;
    holder->initialKind = kind;
    return holder;
}
}  // namespace piecetest
