/*
 * Picks which of two scene objects is visible from the save's collected state, and starts the
 * change to the finale scene. Start first hides the visuals' effects and then calls Refresh, which
 * can be called again whenever the save may have changed. GoToFinaleScene depends on neither and
 * keeps no state of its own.
 */
#include "Game/World/Story/FinaleButton.h"

#include "Game/Audio/GameAudio.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/SaveManager.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

const char* const kFinaleSceneName = "Finale";

namespace
{
void FinaleSetShown(QuarnEngine::Component* object, bool shown)
{
    if (LevelObjectAlive(object))
        object->get_gameObject()->SetActive(Bool::From(shown));
}
}  // namespace

void FinaleButton::Start()
{
    // Both the table and its entry are optional; without them the objects are still refreshed.
    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals != nullptr && visuals->setEffectsVisible != nullptr)
        visuals->setEffectsVisible(false);
    Refresh();
}

void FinaleButton::Refresh()
{
    // Both objects go off first, so whatever the scene had active, at most one of them is on
    // afterwards.
    FinaleSetShown(completeObject, false);
    FinaleSetShown(incompleteObject, false);
    if (SaveManager::Instance()->IsAllCollected().IsTrue())
        FinaleSetShown(completeObject, true);
    else
        FinaleSetShown(incompleteObject, true);
}

void FinaleButton::GoToFinaleScene()
{
    GameFlow::PlayUiSound();
    // This starts the change and returns while the scene name is still pending in the loader, so
    // the music call below runs in the old scene.
    GameFlow::LoadScene(mr::StringFromUtf8(kFinaleSceneName), kFinaleFadeOut, kFinaleFadeIn);
    GameAudio* audio = GameAudio::Instance();
    if (LevelObjectAlive(audio))
        audio->PauseMusic(Bool::From(true));
}

QUARN_DEFINE_MANAGED_TYPE(FinaleButton)
{
    using namespace gamecore;
    typedef FinaleButton F;
    builder.Name("", "FinaleButton").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("completeObject", &F::completeObject, kFieldAttrPublic);
    builder.Field("incompleteObject", &F::incompleteObject, kFieldAttrPublic);
    builder.Method("Start", &F::Start, kGamePrivate).Method("Refresh", &F::Refresh, kGamePublic);
    builder.Method("GoToFinaleScene", &F::GoToFinaleScene, kGamePublic);
}

void AddFinaleButtonClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<FinaleButton>();
}
