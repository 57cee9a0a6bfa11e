#include "Game/Core/GameFlow.h"

#include <charconv>
#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kGameLevelNamePrefix = "Level";
const char* const kGameSoundTableName = "SoundEffects";
const char* const kGameAudioPrefix = "Audio/";
const char* const kGameMissingClipText = " is not an audio clip of the game's resources";
const char* const kGameLevelSceneName = "LevelScene";

namespace
{
// A whole decimal integer (an optional sign, digits); 0 for anything else.
int32_t FlowSizePart(const std::string& part)
{
    int32_t value = 0;
    const char* first = part.data();
    const char* last = part.data() + part.size();
    if (first != last && *first == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return 0;
    return value;
}
}  // namespace

ManagedString* GameFlow::LevelName(int32_t levelId)
{
    return mr::StringFromUtf8((std::string(kGameLevelNamePrefix) + std::to_string(levelId)).c_str());
}

ManagedString* GameFlow::SoundTableName()
{
    return mr::StringFromUtf8(kGameSoundTableName);
}

QuarnEngine::AudioClip* GameFlow::LoadAudioClip(ManagedString* name)
{
    const std::string text = mr::StringToUtf8(name);
    QuarnEngine::AudioClip* clip =
        QuarnEngine::Resources::Load<QuarnEngine::AudioClip>(mr::StringFromUtf8((kGameAudioPrefix + text).c_str()));
    if (clip == nullptr)
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8((text + kGameMissingClipText).c_str()));
    return clip;
}

GameSizePair GameFlow::ParseSizePair(ManagedString* text)
{
    const std::string whole = mr::StringToUtf8(mr::CheckNull(text));
    const size_t first = whole.find('_');
    if (first == std::string::npos || whole.find('_', first + 1) != std::string::npos)
        return GameSizePair{0, 0};
    return GameSizePair{FlowSizePart(whole.substr(0, first)), FlowSizePart(whole.substr(first + 1))};
}

void GameFlow::SetUiInputEnabled(Bool enabled)
{
    const GameUiServices* ui = GetGameUiServices();
    QuarnEngine::Behaviour* eventSystem = ui != nullptr && ui->currentEventSystem != nullptr ? ui->currentEventSystem() : nullptr;
    if (eventSystem != nullptr)
        eventSystem->set_enabled(enabled);
}

void GameFlow::LoadScene(ManagedString* sceneName, float, float)
{
    SetUiInputEnabled(Bool::From(false));
    QuarnEngine::SceneManagement::SceneManager::LoadSceneAsync(sceneName, QuarnEngine::SceneManagement::LoadSceneMode::Single);
}

void GameFlow::LoadMainScene()
{
    const int32_t kNeverSleep = -1;
    if (QuarnEngine::Screen::get_sleepTimeout() != kNeverSleep)
        QuarnEngine::Screen::set_sleepTimeout(kNeverSleep);
    LoadScene(mr::StringFromUtf8(kGameLevelSceneName), kGameDefaultFadeOut, kGameDefaultFadeIn);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(GameSizePair)
{
    builder.Name("", "GameSizePair").Attributes(gamecore::kGameSealedClass);
    builder.Field("width", &GameSizePair::width, kFieldAttrPublic).Field("height", &GameSizePair::height, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(GameFlow)
{
    using namespace gamecore;
    typedef GameFlow F;
    builder.Name("", "GameFlow").Attributes(kGameSealedClass);
    builder.Method("LevelName", &F::LevelName, kGamePublic).Method("GetLevelName", &F::GetLevelName, kGamePublic);
    builder.Method("SoundTableName", &F::SoundTableName, kGamePublic).Method("LoadAudioClip", &F::LoadAudioClip, kGamePublic);
    builder.Method("ParseSizePair", &F::ParseSizePair, kGamePublic).Method("LoadScene", &F::LoadScene, kGamePublic);
    builder.Method("SetUiInputEnabled", &F::SetUiInputEnabled, kGamePublic);
    builder.Method("LoadMainScene", &F::LoadMainScene, kGamePublic);
}

void AddGameFlowClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GameSizePair>();
    assembly.Add<GameFlow>();
}
