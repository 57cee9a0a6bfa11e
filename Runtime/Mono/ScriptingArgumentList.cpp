/*
 * Carries the list's slower paths: turning text into managed strings, reporting a full list and
 * comparing the count with a method's parameters. Both string adders check for room first, so a
 * refused argument creates no managed string.
 */
#include "Runtime/Mono/ScriptingArgumentList.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

int ScriptingArgumentList::RefuseArgument() const
{
    // A refusal leaves count at 10, so every further argument is reported as number 11.
    LogFormat(kLogModeError, 0, "A call into managed code takes at most %d arguments; argument %d was dropped.", kMaxArguments, count + 1);
    return -1;
}

void ScriptingArgumentList::AddCString(const char* text)
{
    if (count >= kMaxArguments)
    {
        Reserve(kScriptingArgumentString); // reports the refusal
        return;
    }
    AddReference(kScriptingArgumentString, ManagedStringFromUtf8(text));
}

void ScriptingArgumentList::AddString(const std::string& text)
{
    if (count >= kMaxArguments)
    {
        Reserve(kScriptingArgumentString);
        return;
    }
    AddReference(kScriptingArgumentString, mr::StringFromUtf8(text.data(), text.size()));
}

bool ScriptingArgumentList::MatchesParameterCount(const ManagedMethod* method) const
{
    return count == ManagedMethodParameterCount(method);
}

void ScriptingArgumentList::ClampToParameterCount(const ManagedMethod* method)
{
    const int parameterCount = ManagedMethodParameterCount(method);
    // Only ever shrinks: three arguments for one parameter become one, while one argument for
    // three parameters stays one and still fails MatchesParameterCount.
    if (parameterCount < count)
        count = parameterCount;
}
