// The sample level's show-hide pair: the game's ShowHidePair that the level
// builder placed from the level file, over a 1 x 1 trigger box (its switched
// collider) and a child panel (its second part), drawing nothing. Once its
// start has hidden it, the sample shows it and closes it, with a listener
// of its own on the game's hub hearing the PairClosed that the closing
// posts.
#include <cstdio>

#include "Game/Core/EventHub.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

const char* const kSamplePairObjectName = "PropPair(Clone)";

namespace
{
// The hub listener that keeps the data of the PairClosed it hears.
struct SamplePairWatcher : ManagedObject
{
    ManagedObject* closed;
    int32_t heard;

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject*)
    {
        auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
        types->Add(WorldEventType("PairClosed"));
        return types;
    }
    static void HandleEvent(ManagedObject* self, GameEvent* event)
    {
        SamplePairWatcher* watcher = static_cast<SamplePairWatcher*>(self);
        watcher->closed = event->GetData();
        ++watcher->heard;
    }
};

const EventListenerVTable kSamplePairWatcherAsListener = {&SamplePairWatcher::HandleEvent, &SamplePairWatcher::GetEventTypes};

const char* PairTruth(bool value) { return value ? "True" : "False"; }

bool PairPanelShown(ShowHidePair* pair) { return pair->otherPart->get_gameObject()->get_activeSelf().IsTrue(); }
bool PairColliderOn(ShowHidePair* pair) { return LevelObjectAlive(pair->switchedBehaviour) && pair->switchedBehaviour->get_enabled().IsTrue(); }
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(SamplePairWatcher);
QUARN_DEFINE_MANAGED_TYPE(SamplePairWatcher)
{
    builder.Name("", "SamplePairWatcher").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("closed", &SamplePairWatcher::closed).Field("heard", &SamplePairWatcher::heard);
    builder.Implements<EventListener>(&kSamplePairWatcherAsListener);
}

void AddSampleLevelPairClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SamplePairWatcher>();
}

void ShowSampleLevelPair()
{
    QuarnEngine::GameObject* object = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kSamplePairObjectName));
    ShowHidePair* pair = object != nullptr ? object->GetComponent<ShowHidePair>() : nullptr;
    // A run without the level (or the level without its pair) says nothing.
    if (!LevelObjectAlive(pair) || !LevelObjectAlive(pair->otherPart))
        return;
    const bool startPanel = PairPanelShown(pair), startCollider = PairColliderOn(pair);
    pair->SetShown(Bool::From(true));
    const bool shown = PairPanelShown(pair) && PairColliderOn(pair) && pair->IsShown().IsTrue();
    SamplePairWatcher* watcher = mr::New<SamplePairWatcher>();
    EventHub* hub = EventHub::Instance();
    hub->AddListener(reinterpret_cast<EventListener*>(watcher));
    pair->Close();
    hub->RemoveListener(reinterpret_cast<EventListener*>(watcher));
    const bool hidden = !PairPanelShown(pair) && !PairColliderOn(pair) && !pair->IsShown().IsTrue();
    std::printf("SampleScript: the level's pair %s starts hidden (its panel shown: %s, its collider on: %s); shown, both are on: %s; "
                "closed, it posts PairClosed with itself: %s and hides again: %s\n",
                kSamplePairObjectName, PairTruth(startPanel), PairTruth(startCollider), PairTruth(shown),
                PairTruth(watcher->heard == 1 && watcher->closed == pair), PairTruth(hidden));
    std::fflush(stdout);
}
