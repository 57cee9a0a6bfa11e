#include "Game/UI/GameUiServices.h"

#include "Game/Core/GameServices.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/RecyclingPool.h"

namespace qe = QuarnEngine;

namespace
{
// The last event system seen current; a weak reference in effect, as it
// is answered only while its engine object lives.
qe::UI::EventSystem* s_LastCurrent = nullptr;
bool s_RootRegistered = false;

bool Alive(qe::Object* object)
{
    return qe::Object::op_Implicit(object).IsTrue();
}
}  // namespace

qe::Behaviour* GameUiCurrentEventSystem()
{
    if (!s_RootRegistered)
    {
        mr::RegisterStaticRoot(reinterpret_cast<ManagedObject**>(&s_LastCurrent));
        s_RootRegistered = true;
    }
    qe::UI::EventSystem* current = qe::UI::EventSystem::get_current();
    if (Alive(current))
    {
        s_LastCurrent = current;
        return current;
    }
    if (Alive(s_LastCurrent))
        return s_LastCurrent;
    s_LastCurrent = nullptr;
    return nullptr;
}

int GameUiRaycastHitCount(qe::Behaviour* eventSystem, float x, float y)
{
    auto* system = mr::As<qe::UI::EventSystem>(eventSystem);
    if (!Alive(system))
        return 0;
    qe::UI::PointerEventRecord* record = qe::UI::PointerEventRecord::New(system);
    record->position = qe::Vector2(x, y);
    qe::UI::ScopedList<qe::UI::RaycastResult> hits;
    system->CollectRaycastHits(record, hits.list);
    return hits.Count();
}

const GameUiServices& GameUiTable()
{
    static const GameUiServices table = [] {
        GameUiServices made{};
        made.currentEventSystem = &GameUiCurrentEventSystem;
        made.raycastHitCount = &GameUiRaycastHitCount;
        return made;
    }();
    return table;
}

void InstallGameUiServices()
{
    SetGameUiServices(&GameUiTable());
}
