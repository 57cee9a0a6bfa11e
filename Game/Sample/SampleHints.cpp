// The watchers of the sample levels' hint props and result screen: what the
// game's start pose, blinker and hint object did with their flag, and which
// object the game's result screen shows.
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/LevelStateVisuals.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/SpriteHints.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"

const char* const kSampleHintWatcherClassName = "SampleHintWatcher";
const char* const kSampleResultWatcherClassName = "SampleResultWatcher";

namespace
{
const char* SampleTruth(bool value) { return value ? "True" : "False"; }
}  // namespace

void SampleHintWatcher::ActorFlagChanged(ManagedObject* flag)
{
    ActorFlag* actorFlag = mr::As<ActorFlag>(flag);
    if (actorFlag == nullptr || !actorFlag->IsSet().IsTrue())
        return;
    QuarnEngine::GameObject* holder = get_gameObject();
    const std::string name = mr::StringToUtf8(holder->get_name());
    if (AnimatorOnStart* pose = holder->GetComponent<AnimatorOnStart>())
        std::printf("SampleHintWatcher: the start pose of %s was told its flag with its stored animator: %s\n", name.c_str(),
                    SampleTruth(pose->animator != nullptr));
    if (SpriteBlinker* blinker = holder->GetComponent<SpriteBlinker>())
        std::printf("SampleHintWatcher: the blinker of %s is opaque once its flag is set: %s\n", name.c_str(),
                    SampleTruth(blinker->spriteRenderer != nullptr && blinker->spriteRenderer->get_color().a == 1.0f));
    if (HintObject* hint = holder->GetComponent<HintObject>())
    {
        const bool spriteShown = hint->spriteRenderer != nullptr && hint->spriteRenderer->get_gameObject()->get_activeSelf().IsTrue();
        const bool otherHidden = hint->other != nullptr && !hint->other->get_activeSelf().IsTrue();
        std::printf("SampleHintWatcher: the hint of %s shows its sprite: %s and hides its other part: %s\n", name.c_str(),
                    SampleTruth(spriteShown), SampleTruth(otherHidden));
    }
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleHintWatcher)
{
    builder.Name("", kSampleHintWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method(WorldMessage("ActorFlagChanged"), &SampleHintWatcher::ActorFlagChanged);
}

void SampleResultWatcher::OnEnable()
{
    QuarnEngine::GameObject* holder = get_gameObject();
    ShowBySaveFlag* screen = holder->GetComponent<ShowBySaveFlag>();
    if (screen == nullptr)
        return;
    const auto shown = [](QuarnEngine::GameObject* object) { return object != nullptr && object->get_activeSelf().IsTrue(); };
    std::printf("SampleResultWatcher: the result screen %s shows object C: %s, object A: %s\n",
                mr::StringToUtf8(holder->get_name()).c_str(), SampleTruth(shown(screen->objectC)), SampleTruth(shown(screen->objectA)));
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleResultWatcher)
{
    builder.Name("", kSampleResultWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnEnable", &SampleResultWatcher::OnEnable);
}
