// The watcher over level 102's enter-button trigger (the prefab
// "Levels/LevelEnterButton"): the game's EnterButtonTrigger sits on the
// child "EnterArea" with its trigger box and its enter button, the child
// "EnterButton". The trigger shows only in a level the save has marked,
// which this game never does, so it deactivates its own object when it
// starts; the watcher on the prefab's root stays active and, at its second
// update (every start of the level has run by then: the builder's objects
// made in one frame may start in the next, after the watcher's first
// update), prints
// "SampleEnterButton: level <id>'s trigger for "<message key>" is active
// <True|False>, its button active <True|False>".
#include <cstdio>

#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Panels/MessagePopup.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

const char* const kSampleEnterButtonWatcherClassName = "SampleEnterButtonWatcher";

namespace
{
const char* EnterTruth(bool value) { return value ? "True" : "False"; }
}  // namespace

void SampleEnterButtonWatcher::Update()
{
    if (told.IsTrue() || ++updates < 2)
        return;
    told = Bool::From(true);
    EnterButtonTrigger* trigger = get_gameObject()->FindComponentInChildren<EnterButtonTrigger>(Bool::From(true));
    const int level = static_cast<int>(LevelStateManager::Instance()->GetCurrentLevelId());
    if (trigger == nullptr)
    {
        std::printf("SampleEnterButton: level %d has no enter-button trigger under %s\n", level,
                    mr::StringToUtf8(get_gameObject()->get_name()).c_str());
        std::fflush(stdout);
        return;
    }
    const bool button = trigger->enterButton != nullptr && trigger->enterButton->get_activeSelf().IsTrue();
    std::printf("SampleEnterButton: level %d's trigger for \"%s\" is active %s, its button active %s\n", level,
                trigger->messageKey != nullptr ? mr::StringToUtf8(trigger->messageKey).c_str() : "",
                EnterTruth(trigger->get_gameObject()->get_activeSelf().IsTrue()), EnterTruth(button));
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleEnterButtonWatcher)
{
    builder.Name("", kSampleEnterButtonWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("told", &SampleEnterButtonWatcher::told).Field("updates", &SampleEnterButtonWatcher::updates);
    builder.Method("Update", &SampleEnterButtonWatcher::Update);
}

void AddSampleEnterButtonClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleEnterButtonWatcher>(); }
