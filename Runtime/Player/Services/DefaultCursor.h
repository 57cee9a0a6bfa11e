// The default cursor: the texture and hotspot the player settings name, kept
// by the engine until shutdown. The record is created on first use; nothing
// in this player draws a cursor, so the record is all there is.
#pragma once

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Vector2.h"

class Object;

struct DefaultCursorState
{
    InstanceID texture = kInstanceIDNone;
    Vector2f hotspot;
    // Set by every accepted SetDefaultCursor; whoever applies the cursor
    // clears it.
    bool changed = false;
};

// Stores the texture's instance ID and the hotspot and marks the cursor
// changed; a null texture changes nothing.
void SetDefaultCursor(Object* texture, const Vector2f& hotspot);
// Null until a cursor was first set.
DefaultCursorState* GetDefaultCursorState();
