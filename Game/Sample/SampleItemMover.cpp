// The sample level's moving item: a move-by tween of the game's tween
// engine started when the item starts, after the level builder placed it;
// and the watcher of the level's flag prop.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedTransform.h"

// Starts one tween on the moving item and reports the state of an actor flag to standard output.
// The mover acts once, in Start; the flag watcher checks its stored fields in Start and then
// prints a line whenever its object is told of a flag change. The registration function at the end
// adds these two classes to the assembly together with the hint, result and fader watchers.
const char* const kSampleItemMoverClassName = "SampleItemMover";
const char* const kSampleFlagWatcherClassName = "SampleFlagWatcher";

void SampleItemMover::Start()
{
    QuarnEngine::GameObject* item = get_gameObject();
    // Read before the tween starts, so the printed position is the starting point; from (2, 1) the
    // item would end at (2.5, 1).
    const QuarnEngine::Vector3 at = get_transform()->get_position();
    TweenEngine::StartMoveByTween(item, QuarnEngine::Vector3(0.5f, 0.0f, 0.0f), 0.05f);
    std::printf("SampleItemMover: %s moves from (%g, %g) by (0.5, 0, 0)\n", mr::StringToUtf8(item->get_name()).c_str(),
                static_cast<double>(at.x), static_cast<double>(at.y));
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleItemMover)
{
    builder.Name("", kSampleItemMoverClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Start", &SampleItemMover::Start);
}

void SampleFlagWatcher::Start()
{
    QuarnEngine::GameObject* holder = get_gameObject();
    // True needs a stored reference that is an ActorFlag and sits on this very object; a flag on
    // another object prints False.
    const bool besideIt =
        flagBeside != nullptr && mr::As<ActorFlag>(flagBeside) != nullptr && flagBeside->get_gameObject() == holder;
    std::printf("SampleFlagWatcher: %s keeps its stored fields: the flag beside it %s, mark %d\n",
                mr::StringToUtf8(holder->get_name()).c_str(), besideIt ? "True" : "False", static_cast<int>(mark));
    std::fflush(stdout);
}

void SampleFlagWatcher::ActorFlagChanged(ManagedObject* flag)
{
    ActorFlag* actorFlag = mr::As<ActorFlag>(flag);
    if (actorFlag == nullptr)
        return;
    // Both states are printed here, so clearing the flag is reported as well as setting it.
    std::printf("SampleFlagWatcher: the actor flag of %s is %s\n", mr::StringToUtf8(get_gameObject()->get_name()).c_str(),
                actorFlag->IsSet().IsTrue() ? "set" : "clear");
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleFlagWatcher)
{
    builder.Name("", kSampleFlagWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Nothing in the class assigns these two fields, so Start shows whatever values were stored
    // for them.
    builder.Field("flagBeside", &SampleFlagWatcher::flagBeside, kFieldAttrPublic);
    builder.Field("mark", &SampleFlagWatcher::mark, kFieldAttrPublic);
    builder.Method("Start", &SampleFlagWatcher::Start);
    builder.Method(WorldMessage("ActorFlagChanged"), &SampleFlagWatcher::ActorFlagChanged);
}

void AddSampleItemMoverClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleItemMover>();
    assembly.Add<SampleFlagWatcher>();
    assembly.Add<SampleHintWatcher>();
    assembly.Add<SampleResultWatcher>();
    assembly.Add<SampleFaderWatcher>();
}
