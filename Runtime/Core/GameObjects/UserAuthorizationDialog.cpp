#include "Runtime/Core/GameObjects/UserAuthorizationDialog.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"

namespace
{
UserAuthorizationDialogState s_State;

GameObject* DialogGameObject(const UserAuthorizationDialogState& state)
{
    if (state.gameObjectID == kInstanceIDNone)
        return nullptr;
    // Anything else may have destroyed the object since it was made, or the
    // ID may now name an object of another class.
    return dynamic_cast<GameObject*>(Object::IDToPointer(state.gameObjectID));
}
}  // namespace

UserAuthorizationDialogState& GetUserAuthorizationDialogState()
{
    return s_State;
}

Component* UpdateUserAuthorizationDialog(UserAuthorizationDialogState& state)
{
    GameObject* gameObject = DialogGameObject(state);
    if (!state.requested)
    {
        if (gameObject != nullptr)
            DestroyObjectWithChecks(gameObject);
        // A refused destruction (during activation, say) keeps the ID so
        // that the next update tries again instead of losing the object.
        if (Object::IDToPointer(state.gameObjectID) == nullptr)
            state.gameObjectID = kInstanceIDNone;
        return nullptr;
    }

    if (gameObject == nullptr)
    {
        gameObject = CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        if (gameObject == nullptr)
        {
            state.gameObjectID = kInstanceIDNone;
            return nullptr;
        }
        state.gameObjectID = gameObject->GetInstanceID();
        gameObject->SetHideFlags(1);
    }
    return gameObject->GetComponentExactClass(CLASS_MonoBehaviour);
}
