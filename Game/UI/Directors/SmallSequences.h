// Two short level scripts in the shape of the level directors
// (DirectorSupport.h).
//
// NoticePanel stores no step. Its enable hides its two groups; unless the
// hero arrived through gate kNoticeSkipGate it starts the introduction
// (after 0.2 s with delayedStart, else at once when introAnimation is set),
// then registers with the hub (registration comes last). The introduction
// shows the screen overlay around the hero's animated introduction
// (HeroSoundEvents::Play, whose end callback is EndIntro); its end hides the
// overlay and walks the player through firstPair and secondPair; closing the
// second moves the main camera to cameraPoint through the
// CameraBoundsTrigger on the panel's own object (MoveMainCameraTo).
//
// PerLevelFadeElement: a compact action-A lesson, steps 1 first hint, 2
// action lesson, 4 done. It always restarts at its first hint at start; the
// stored step only gates the events. The action lesson posts
// SetActionAVisible(1), SetActionAEnabled(1) and PointAtActionA(0), in that
// order.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

struct CanvasGroupSequence;
struct HeroSoundEvents;
struct ProximityCanvasFade;
struct ShowHidePair;

inline constexpr int32_t kNoticeSkipGate = 102;

struct NoticePanel : QuarnEngine::MonoBehaviour
{
    Bool delayedStart;
    QuarnEngine::CanvasGroup* closingGroup;
    QuarnEngine::CanvasGroup* noticeGroup;
    ProximityCanvasFade* proximityFade;
    ShowHidePair* firstPair;
    ShowHidePair* secondPair;
    QuarnEngine::Transform* cameraPoint;
    HeroSoundEvents* introAnimation;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void StartIntro();
    void EndIntro();
    void ShowNotice();
    void OnPairClosed(ShowHidePair* pair);
    void MoveCamera();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct PerLevelFadeElement : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* actionGroup;
    QuarnEngine::CanvasGroup* pressGroup;
    ShowHidePair* firstPair;
    ShowHidePair* secondPair;
    CanvasGroupSequence* sequence;
    Bool noHeroLogged;

    void OnEnable();
    void OnDisable();
    void Start();
    void ShowFirstHint();
    void OnPairClosed(ShowHidePair* pair);
    void StartActionLesson();
    void Finish();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(NoticePanel);
QUARN_DECLARE_MANAGED_TYPE(PerLevelFadeElement);

void AddSmallSequenceClasses(mr::AssemblyBuilder& assembly);
