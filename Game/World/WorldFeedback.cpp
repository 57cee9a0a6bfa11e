#include "Game/World/WorldFeedback.h"

#include "Game/Core/EventHub.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"

bool WorldSceneReady()
{
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    return hooks == nullptr || hooks->isSceneReady == nullptr || hooks->isSceneReady();
}

void WorldPlaySfx(ManagedString* name)
{
    if (name == nullptr || mr::StringToUtf8(name).empty())
        return;
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    if (hooks != nullptr && hooks->playSound != nullptr)
        hooks->playSound(name, true);
}

void WorldPlaySfxOn(QuarnEngine::GameObject* target, ManagedString* name)
{
    if (target == nullptr || name == nullptr || mr::StringToUtf8(name).empty())
        return;
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    if (hooks != nullptr && hooks->playSoundOn != nullptr)
        hooks->playSoundOn(target, name);
}

void WorldStopSoundsOn(QuarnEngine::GameObject* target)
{
    if (target == nullptr)
        return;
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    if (hooks != nullptr && hooks->stopSoundsOn != nullptr)
        hooks->stopSoundsOn(target);
}

const char* WorldMessage(const char* key)
{
    const char* text = worldnames::TextOf(worldnames::Messages(), key);
    return text != nullptr ? text : key;
}

int32_t WorldEventCase(GameEvent* event, System::Collections::Generic::List<ManagedString*>*& cases,
                       std::initializer_list<const char*> keys)
{
    ManagedString* type = event != nullptr ? event->GetEventType() : nullptr;
    if (type == nullptr)
        return -1;
    if (cases == nullptr)
    {
        auto* texts = mr::New<System::Collections::Generic::List<ManagedString*>>();
        for (const char* key : keys)
            texts->Add(WorldEventType(key));
        cases = texts;
    }
    return cases->IndexOf(type);
}
