// ShowHidePair: two parts shown or hidden together, a sprite part that
// fades over 0.5 s (optional) and a second object (required), with the
// sound kPairShowSound when shown while the scene is ready and the pair's
// own 2D collider (the switched behaviour, taken as it wakes; optional)
// enabled only while shown. Closing it (Close, called by name from a
// button or a script) hides it and posts PairClosed with the pair as data,
// also when it was hidden already. It starts hidden unless `shown` is set.
//
// Every SetShown restarts the sprite fade (FadeUtil's, on this component).
// A pair without its second object logs kPairNoOtherPartError once and
// shows or hides the rest. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}

extern const char* const kPairShowSound;          // "PairShow"
// Followed by the pair's object name.
extern const char* const kPairNoOtherPartError;   // "ShowHidePair: no other part on "

inline constexpr float kPairFadeSeconds = 0.5f;

struct ShowHidePair : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* spritePart;
    QuarnEngine::Component* otherPart;
    Bool shown;
    QuarnEngine::Behaviour* switchedBehaviour;
    Bool otherPartErrorReported;

    void Awake();
    void Start();
    void SetShown(Bool show);
    Bool IsShown() { return shown; }
    void SetBehaviourEnabled(Bool enabled);
    void Close();
};

QUARN_DECLARE_MANAGED_TYPE(ShowHidePair);

void AddShowHidePairClasses(mr::AssemblyBuilder& assembly);
