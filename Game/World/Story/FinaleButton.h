// FinaleButton: a scene component that, when it starts, hides the pooled
// particle effects (the visuals' table) and shows one of two objects: the
// complete one when the save says every item is collected, the incomplete
// one otherwise (also without a loaded save). Its button action, wired in
// the scene, plays the interface click (GameFlow::PlayUiSound), changes to kFinaleSceneName (0.6 s
// out, 1.2 s in) and fades the music out. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

extern const char* const kFinaleSceneName;     // "Finale"

inline constexpr float kFinaleFadeOut = 0.6f;
inline constexpr float kFinaleFadeIn = 1.2f;

struct FinaleButton : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* completeObject;
    QuarnEngine::Component* incompleteObject;

    void Start();
    void Refresh();
    void GoToFinaleScene();
};

QUARN_DECLARE_MANAGED_TYPE(FinaleButton);

void AddFinaleButtonClasses(mr::AssemblyBuilder& assembly);
