// WorldCanvasPanel: a full panel on a canvas bound to the game's UI camera
// (ComponentRefs2::GetCamera), made on demand from its prefab; one shared
// instance serves every caller. The HUD's menu opens it; a click on its
// close area (through its pointer relay, ComponentUtil) or the release of
// escape (the hub's KeyUp with 27) closes it.
//
//   ShowPanel     the instance, made from kWorldPanelPrefabPath (cached)
//                 when there is none or it was destroyed, then Show; a
//                 missing prefab leaves the resource cache's error and
//                 shows nothing
//   RequestClose  posts KeyUp with 27, as if escape had been released
//   Show / Hide   a 0.5 s fade of panelGroup in (from 0) or out, the group
//                 blocking raycasts while shown
//
// Main thread only.
#pragma once

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

extern const char* const kWorldPanelPrefabPath;  // "WorldCanvasPanel"
inline constexpr float kWorldPanelFadeSeconds = 0.5f;

struct WorldCanvasPanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* closeArea;
    QuarnEngine::CanvasGroup* panelGroup;
    Bool shown;

    static WorldCanvasPanel* GetInstance();
    static void ShowPanel();
    static void RequestClose();

    void Start();
    void OnEnable();
    void OnDisable();
    void Show();
    void Hide();
    Bool IsShown() { return shown; }

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(WorldCanvasPanel);

void AddWorldCanvasPanelClasses(mr::AssemblyBuilder& assembly);
