#include "Runtime/Player/Services/DefaultCursor.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Process/RuntimeStatic.h"

namespace
{
RuntimeStatic<DefaultCursorState> s_DefaultCursor(kMemManager, 16, "PlayerServices", "DefaultCursor",
                                                  kRuntimeStaticCreateOnFirstUse);
}  // namespace

void SetDefaultCursor(Object* texture, const Vector2f& hotspot)
{
    if (texture == nullptr)
        return;
    DefaultCursorState* state = s_DefaultCursor.Get();
    if (state == nullptr)
        return;
    state->texture = texture->GetInstanceID();
    state->hotspot = hotspot;
    state->changed = true;
}

DefaultCursorState* GetDefaultCursorState()
{
    return s_DefaultCursor.GetIfCreated();
}
