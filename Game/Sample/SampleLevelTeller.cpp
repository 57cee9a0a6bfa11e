// The sample level's storyteller: the game's StoryTeller that the level
// builder placed from the level file with its story id. Once the level has
// started, the sample tells its story as the game's requirement stories are
// shown and advances it with the Space command on the game's hub, a
// listener of its own counting the story's hub events.
#include <cstdio>

#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/StoryPiece.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

const char* const kSampleTellerObjectName = "PropTeller(Clone)";

namespace
{
// The hub listener that counts the story's events: started, next, shown, ended.
struct SampleStoryWatcher : ManagedObject
{
    int32_t started;
    int32_t next;
    int32_t shown;
    int32_t ended;

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject*)
    {
        auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
        for (const char* key : {"StoryStarted", "StoryLineNext", "StoryLineShown", "StoryEnded"})
            types->Add(WorldEventType(key));
        return types;
    }
    static void HandleEvent(ManagedObject* self, GameEvent* event)
    {
        SampleStoryWatcher* watcher = static_cast<SampleStoryWatcher*>(self);
        const std::string type = mr::StringToUtf8(event->GetEventType());
        if (type == "StoryStarted")
            ++watcher->started;
        else if (type == "StoryLineNext")
            ++watcher->next;
        else if (type == "StoryLineShown")
            ++watcher->shown;
        else
            ++watcher->ended;
    }
};

const EventListenerVTable kSampleStoryWatcherAsListener = {&SampleStoryWatcher::HandleEvent, &SampleStoryWatcher::GetEventTypes};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(SampleStoryWatcher);
QUARN_DEFINE_MANAGED_TYPE(SampleStoryWatcher)
{
    builder.Name("", "SampleStoryWatcher").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("started", &SampleStoryWatcher::started).Field("next", &SampleStoryWatcher::next);
    builder.Field("shown", &SampleStoryWatcher::shown).Field("ended", &SampleStoryWatcher::ended);
    builder.Implements<EventListener>(&kSampleStoryWatcherAsListener);
}

void AddSampleLevelTellerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleStoryWatcher>();
}

void ShowSampleLevelTeller()
{
    QuarnEngine::GameObject* object = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kSampleTellerObjectName));
    StoryTeller* teller = object != nullptr ? object->GetComponent<StoryTeller>() : nullptr;
    // A run without the level (or the level without its storyteller) says nothing.
    if (!LevelObjectAlive(teller))
        return;
    SampleStoryWatcher* watcher = mr::New<SampleStoryWatcher>();
    EventHub* hub = EventHub::Instance();
    hub->AddListener(reinterpret_cast<EventListener*>(watcher));
    teller->ShowStory(StoryTable::Get(teller->storyId), 0);
    int32_t advances = 0;
    int32_t space = kStoryKeyAdvance;
    while (teller->telling.IsTrue() && advances < 10)
    {
        hub->SendWithData(WorldEventType("KeyCommand"), mr::ValueBox(mr::ClassOf<int32_t>(), &space));
        ++advances;
    }
    hub->RemoveListener(reinterpret_cast<EventListener*>(watcher));
    std::printf("SampleScript: the level's storyteller %s tells story %d of the level file: %d lines shown (%d started, %d next), "
                "ended by the Space command after %d advances: %s\n",
                kSampleTellerObjectName, static_cast<int>(teller->storyId), static_cast<int>(watcher->shown),
                static_cast<int>(watcher->started), static_cast<int>(watcher->next), static_cast<int>(advances),
                watcher->ended == 1 && !teller->telling.IsTrue() ? "True" : "False");
    std::fflush(stdout);
}
