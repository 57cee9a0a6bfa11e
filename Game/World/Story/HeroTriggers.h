// Two 2D triggers the hero walks through.
//
// DelayedMessageTrigger: a solid collider (not itself a trigger) whose tag
// is `tag` (any tag when `tag` is empty; kHeroTag's text by default) entering
// the trigger becomes `lastCollider` and starts `enterMessages` (the game's
// delayed-message list: each entry, after its delay, sends its method name
// to its target with this trigger as the argument; a list with its once
// option fires once); leaving starts `exitMessages` the same way. Side
// markers of the rig characters (RigCharacter.h) are fed this way.
//
// HeroTrigger: the hero's solid collider leaving it sends the hero's
// skeleton form back to its idle loop (the hero's parts table,
// HeroParts.h); entering tells the form nothing visible. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

struct DelayedMessageStarter;
namespace QuarnEngine
{
struct Collider2D;
}

struct DelayedMessageTrigger : QuarnEngine::MonoBehaviour
{
    ManagedString* tag;
    DelayedMessageStarter* enterMessages;
    DelayedMessageStarter* exitMessages;
    QuarnEngine::Collider2D* lastCollider;

    // tag: the hero tag's text.
    static void Construct(ManagedObject* self);
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void OnTriggerExit2D(QuarnEngine::Collider2D* other);
    QuarnEngine::Collider2D* GetLastCollider() { return lastCollider; }
    void OnRefresh() {}
};

struct HeroTrigger : QuarnEngine::MonoBehaviour
{
    Bool invertSide;
    ManagedObject* hero;  // Hero

    void Start();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void OnTriggerExit2D(QuarnEngine::Collider2D* other);
    void OnRefresh() {}
};

QUARN_DECLARE_MANAGED_TYPE(DelayedMessageTrigger);
QUARN_DECLARE_MANAGED_TYPE(HeroTrigger);

void AddHeroTriggerClasses(mr::AssemblyBuilder& assembly);
