#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Level/LevelBuilder.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/GameUiServices.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/World/WorldServices.h"
#include "Kits/BaseLib/BaseLib.h"
#include "Kits/Gestures/GesturesAssembly.h"
#include "Kits/Skeleton/Component/SkeletonKitAssembly.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "UI/Graphics/UIAssembly.h"

void RegisterPlayerAssemblies()
{
    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    QuarnEngine::UI::RegisterUIAssembly();
    RegisterSkeletonKitAssembly();
    RegisterGesturesAssembly();
    RegisterGameBehaviours();
    RegisterGameAudio();
    RegisterGameWorld();
    RegisterGameVisuals();
    RegisterGameUi();
    RegisterGameLevel();
    RegisterGameAssembly();
    RegisterSampleGameAssembly();
    // The gameplay world's part of the game core's tables: the level
    // controller, the token holders, the hero, the actor flags, the gates'
    // requirement lists and the map gates; and the arrival relays' receivers.
    InstallGameWorldServices();
    // The game UI's rows of the core's UI table: the UI layer's current event
    // system and its raycast hits, which keep touches over the UI from the
    // game world, and the slot layout the token holders lay tokens out in.
    InstallGameUiServices();
    // The game's analytics events, one line each in the persistent data
    // folder's event log (this build has no analytics service to send them to).
    SetGameAnalyticsSink(&AppendAnalyticsEventToLog);
}
