/*
 * Holds the one installed controller class, which it does not own, and finds a controller's index
 * by comparing addresses over that class's list.
 */
#include "Kits/Shell/ShellGameController.h"

namespace
{
ShellGameControllerClass* s_Class = nullptr;
}

ShellGameControllerClass* ShellSetGameControllerClass(ShellGameControllerClass* controllerClass)
{
    // Handed back so that a caller can reinstall it later.
    ShellGameControllerClass* previous = s_Class;
    s_Class = controllerClass;
    return previous;
}

ShellGameControllerClass* ShellGetGameControllerClass() { return s_Class; }

int ShellGetGameControllerIndex(const ShellGameController* controller)
{
    if (s_Class == nullptr || controller == nullptr)
        return -1;
    const int count = s_Class->GetControllerCount();
    for (int i = 0; i < count; ++i)
    {
        if (s_Class->GetController(i) == controller)
            return i;
    }
    return -1;
}
