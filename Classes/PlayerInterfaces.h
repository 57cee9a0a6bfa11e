// Every installable interface of the layers below the player program, in one
// list, with what installs it in the running player: the setters of
// services, interfaces, hooks and queries (a lower layer declares them, a
// layer above fills them), the members of the hook tables the render
// sequence and the render loops call through, the player loop's hook slots
// and the render node queue's fill registrations per renderer type.
//
// Each entry is one of three kinds:
// - installed: the named module installs it during start-up; its query
//   answers whether it is in place;
// - not built yet: the subsystem that would install it does not exist; the
//   entry says which (as docs/status.md names it, in bold, with the
//   interface in its row); nothing may install it meanwhile, and where a query
//   exists it must answer false;
// - left to the host: a seam whose default the player keeps (tests, tools or
//   the host program install something of their own; nothing is missing
//   when none is).
//
// The player's tests check the list against the headers of the lower layers
// (a new setter needs an entry), against docs/status.md (both ways) and
// against a running player (every installed entry is in place). Main thread.
#pragma once

#include <cstddef>

enum PlayerInterfaceKind
{
    kInterfaceInstalled = 0,
    kInterfaceNotBuiltYet,
    kInterfaceLeftToHost,
};

struct PlayerInterface
{
    // As declared: the setter ("SetForwardRenderLoopServices", or
    // "PlayerPrefs::SetBackend" for a class's static setter), a hook-table
    // member ("CameraRenderHooks::renderHalos"), a player-loop slot
    // ("PlayerLoopHookTable::kHookPhysicsSimulate") or a fill registration
    // ("RenderNodeQueue::RegisterFillCallbacks(kRendererParticle)").
    const char* name;
    PlayerInterfaceKind kind;
    // Installed: the module (source file) that installs it. Not built yet:
    // the subsystem that is missing, as docs/status.md names it. Left to the
    // host: who may install it and what the default does.
    const char* note;
    // Whether it is in place now; null when nothing can tell.
    bool (*isInstalled)();
};

const PlayerInterface* GetPlayerInterfaces(size_t& outCount);
// Null for a name the list does not hold.
const PlayerInterface* FindPlayerInterface(const char* name);
