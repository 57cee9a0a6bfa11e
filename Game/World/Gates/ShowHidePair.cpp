/*
 * Start and Close switch the pair through SetShown, which stores the state and then applies it to
 * the sprite part, the second part, the sound and the collider in turn. Awake has to run first,
 * because it finds the collider that SetShown later switches. Each of these objects is checked for
 * being alive on its own, so a lost one does not keep the others from following. The functions at
 * the end describe the type to the managed runtime by name.
 */
#include "Game/World/Gates/ShowHidePair.h"

#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ScriptDebug.h"

const char* const kPairShowSound = "PairShow";
const char* const kPairNoOtherPartError = "ShowHidePair: no other part on ";

void ShowHidePair::Awake()
{
    switchedBehaviour = get_gameObject()->GetComponent<QuarnEngine::Collider2D>();
}

void ShowHidePair::Start()
{
    // A pair set shown is left as the scene has it: no fade, no sound and no change to its parts.
    if (!shown.IsTrue())
        SetShown(Bool::From(false));
}

void ShowHidePair::SetShown(Bool show)
{
    shown = show;
    if (LevelObjectAlive(spritePart))
    {
        // The fade runs on this component, not on the sprite's object, so hiding can switch that
        // object off first and the fade still reaches its end.
        spritePart->get_gameObject()->SetActive(show);
        StartCoroutine(FadeUtil::FadeSprite(spritePart, show, kPairFadeSeconds));
    }
    if (LevelObjectAlive(otherPart))
        otherPart->get_gameObject()->SetActive(show);
    else if (!otherPartErrorReported.IsTrue())
    {
        // A broken scene set-up: said once, the rest still switches.
        otherPartErrorReported = Bool::From(true);
        const std::string text = kPairNoOtherPartError + mr::StringToUtf8(get_gameObject()->get_name());
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
    }
    if (show.IsTrue() && WorldSceneReady())
        WorldPlaySfx(mr::StringFromUtf8(kPairShowSound));
    SetBehaviourEnabled(show);
}

void ShowHidePair::SetBehaviourEnabled(Bool enabled)
{
    if (LevelObjectAlive(switchedBehaviour))
        switchedBehaviour->set_enabled(enabled);
}

void ShowHidePair::Close()
{
    SetShown(Bool::From(false));
    // Sent after hiding, so a listener that asks IsShown already gets false.
    EventHub::Instance()->SendWithData(WorldEventType("PairClosed"), this);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ShowHidePair)
{
    using namespace gamecore;
    typedef ShowHidePair P;
    const uint32_t kScene = kFieldAttrPublic;
    builder.Name("", "ShowHidePair").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("spritePart", &P::spritePart, kScene).Field("otherPart", &P::otherPart, kScene);
    builder.Field("shown", &P::shown, kScene).Field("switchedBehaviour", &P::switchedBehaviour);
    builder.Field("otherPartErrorReported", &P::otherPartErrorReported, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Method("Awake", &P::Awake, kGamePrivate).Method("Start", &P::Start, kGamePrivate);
    builder.Method("SetShown", &P::SetShown, kGamePublic).Method("IsShown", &P::IsShown, kGamePublic);
    builder.Method("SetBehaviourEnabled", &P::SetBehaviourEnabled, kGamePublic).Method("Close", &P::Close, kGamePublic);
}

void AddShowHidePairClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ShowHidePair>();
}
