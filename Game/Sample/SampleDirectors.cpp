// The watchers of level 102's lesson: the step the game's level director
// stands at when its first hint shows, and the states the level's
// registered item tells.
#include <cstdio>

#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Directors/LevelDirectors.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

// Two components print what a running level does, one by polling and one by being called. The
// director watcher checks in its updates until the first pair is shown, prints one line and then
// stays quiet. The item watcher keeps no state and prints for each registered item handed to it.
// Both become known to the runtime through the assembly builder at the end.
const char* const kSampleDirectorWatcherClassName = "SampleDirectorWatcher";
const char* const kSampleItemWatcherClassName = "SampleItemWatcher";

void SampleDirectorWatcher::Update()
{
    if (reported.IsTrue())
        return;
    // The lookup covers only this object, so the watcher must sit on the same object as the
    // director.
    LevelDirectorC* director = get_gameObject()->GetComponent<LevelDirectorC>();
    // A missing director, an unset pair or a hidden one leaves the flag unset, so the next update
    // tries again.
    if (director == nullptr || director->firstPair == nullptr || !director->firstPair->IsShown().IsTrue())
        return;
    reported = Bool::From(true);
    std::printf("SampleDirector: level %d at step %d\n", LevelStateManager::Instance()->GetCurrentLevelId(),
                PerLevelState::Instance()->GetForCurrentLevel());
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleDirectorWatcher)
{
    builder.Name("", kSampleDirectorWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("reported", &SampleDirectorWatcher::reported);
    builder.Method("Update", &SampleDirectorWatcher::Update);
}

void SampleItemWatcher::RegisteredItemChanged(ManagedObject* item)
{
    // An object of another type gives null here and is ignored.
    RegisteredItem* registered = mr::As<RegisteredItem>(item);
    if (registered == nullptr)
        return;
    std::printf("SampleItems: item %d state %d\n", registered->id, registered->state);
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleItemWatcher)
{
    builder.Name("", kSampleItemWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method(kRegisteredItemChanged, &SampleItemWatcher::RegisteredItemChanged);
}

void AddSampleDirectorClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleDirectorWatcher>();
    assembly.Add<SampleItemWatcher>();
}
