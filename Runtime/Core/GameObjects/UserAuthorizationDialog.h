// The user-authorization dialog object: a hidden game object whose script
// component ("UserAuthorizationDialog") receives immediate-mode GUI events
// before anything else while the dialog is up. The GUI event dispatch asks
// for it each time it runs; the object is made on demand and destroyed once
// nobody requests the dialog any more. Main thread only.
#pragma once

#include <cstdint>

namespace Quarn
{
class Component;
}

struct UserAuthorizationDialogState
{
    bool requested = false;
    // The dialog's game object; 0 when there is none.
    int32_t gameObjectID = 0;
};

// The one global state record.
UserAuthorizationDialogState& GetUserAuthorizationDialogState();

// Brings the dialog object in line with the state: while requested, makes
// the object when it does not exist and returns its script component (class
// 114 exactly; null when the script could not be added); while not
// requested, destroys an existing object and returns null.
Quarn::Component* UpdateUserAuthorizationDialog(UserAuthorizationDialogState& state);
