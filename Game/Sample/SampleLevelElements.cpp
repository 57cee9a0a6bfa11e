// The watcher over level 102's tower, destination and footboard, which the
// level builder placed from the level file: the tower is a level object
// (the game's WorldTouchController) with its holder group, the destination
// and the footboard the game's LevelDestination and Footboard. Their
// prefabs store other values than the file gives, so the line shows the
// builder's writing:
// "SampleLevelElements: level <id>'s tower <name> is level object <uid>
// (registered <b>): link A <n>, <n> tokens of kind <n>, depth <n>, channel
// <n>, required <b>, bonus <b>, holder group <n>; the destination's value
// <n>; the footboard's value <n>".
#include <cstdio>
#include <string>

#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/LevelElements.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kSampleLevelElementsWatcherClassName = "SampleLevelElementsWatcher";

namespace
{
const char* ElementTruth(bool value) { return value ? "True" : "False"; }

// The first component of the type among the level's placed objects.
template <typename T>
T* PlacedElement()
{
    QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kLevelRootName));
    QuarnEngine::Transform* group =
        LevelObjectAlive(root) ? root->get_transform()->Find(mr::StringFromUtf8(kLevelObjectsGroupName)) : nullptr;
    for (int32_t i = 0; LevelObjectAlive(group) && i < group->get_childCount(); ++i)
        if (T* found = group->GetChild(i)->get_gameObject()->GetComponent<T>())
            return found;
    return nullptr;
}

std::string ValueText(bool found, int32_t value) { return found ? std::to_string(value) : std::string("none"); }
}  // namespace

void SampleLevelElementsWatcher::Update()
{
    if (told.IsTrue())
        return;
    told = Bool::From(true);
    WorldTouchController* tower = get_gameObject()->GetComponent<WorldTouchController>();
    const int level = static_cast<int>(LevelStateManager::Instance()->GetCurrentLevelId());
    if (tower == nullptr)
    {
        std::printf("SampleLevelElements: level %d's tower %s has no holder\n", level, mr::StringToUtf8(get_gameObject()->get_name()).c_str());
        std::fflush(stdout);
        return;
    }
    const bool registered = LevelController::Instance()->FindLevelObject(tower->id) == tower;
    LevelDestination* destination = PlacedElement<LevelDestination>();
    Footboard* footboard = PlacedElement<Footboard>();
    std::printf("SampleLevelElements: level %d's tower %s is level object %d (registered %s): link A %d, %d tokens of kind %d, depth %d, "
                "channel %d, required %s, bonus %s, holder group %d; the destination's value %s; the footboard's value %s\n",
                level, mr::StringToUtf8(get_gameObject()->get_name()).c_str(), static_cast<int>(tower->id), ElementTruth(registered),
                static_cast<int>(tower->groupNumber), static_cast<int>(tower->initialTokenCount), static_cast<int>(tower->initialKind),
                static_cast<int>(tower->blockLevel), static_cast<int>(tower->signalId), ElementTruth(tower->isRequired.IsTrue()),
                ElementTruth(tower->isBonus.IsTrue()), static_cast<int>(HolderGroupIdOf(tower)),
                ValueText(destination != nullptr, destination != nullptr ? destination->value : 0).c_str(),
                ValueText(footboard != nullptr, footboard != nullptr ? footboard->value : 0).c_str());
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleLevelElementsWatcher)
{
    builder.Name("", kSampleLevelElementsWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("told", &SampleLevelElementsWatcher::told);
    builder.Method("Update", &SampleLevelElementsWatcher::Update);
}

void AddSampleLevelElementClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleLevelElementsWatcher>(); }
