#include "Runtime/Mono/ScriptingArgumentList.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

ScriptingArgumentList::ScriptingArgumentList()
{
    memset(values, 0, sizeof(values));
    memset(arguments, 0, sizeof(arguments));
    memset(types, 0, sizeof(types));
    count = 0;
}

int ScriptingArgumentList::Reserve(ScriptingArgumentType type)
{
    if (count >= kMaxArguments)
    {
        LogFormat(kLogModeError, 0, "A call into managed code takes at most %d arguments; argument %d was dropped.", kMaxArguments, count + 1);
        return -1;
    }
    const int position = count++;
    types[position] = type;
    return position;
}

void ScriptingArgumentList::AddValue(ScriptingArgumentType type, const void* value, size_t size)
{
    const int position = Reserve(type);
    if (position < 0)
        return;
    values[position] = 0;
    memcpy(&values[position], value, size);
    arguments[position] = &values[position];
}

void ScriptingArgumentList::AddReference(ScriptingArgumentType type, void* reference)
{
    const int position = Reserve(type);
    if (position >= 0)
        arguments[position] = reference;
}

void ScriptingArgumentList::AddBoolean(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    AddValue(kScriptingArgumentBoolean, &byte, sizeof(byte));
}

void ScriptingArgumentList::AddInt(int32_t value)
{
    AddValue(kScriptingArgumentInt, &value, sizeof(value));
}

void ScriptingArgumentList::AddFloat(float value)
{
    AddValue(kScriptingArgumentFloat, &value, sizeof(value));
}

void ScriptingArgumentList::AddEnum(int32_t value)
{
    AddValue(kScriptingArgumentEnum, &value, sizeof(value));
}

void ScriptingArgumentList::AddInt64(int64_t value)
{
    AddValue(kScriptingArgumentInt64, &value, sizeof(value));
}

void ScriptingArgumentList::AddIntPtr(void* value)
{
    AddValue(kScriptingArgumentIntPtr, &value, sizeof(value));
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

void ScriptingArgumentList::AddObject(ManagedObject* object)
{
    AddReference(kScriptingArgumentObject, object);
}

void ScriptingArgumentList::AddStruct(void* value)
{
    AddReference(kScriptingArgumentStruct, value);
}

void ScriptingArgumentList::AddArray(ManagedArray* array)
{
    AddReference(kScriptingArgumentArray, array);
}

bool ScriptingArgumentList::MatchesParameterCount(const ManagedMethod* method) const
{
    return count == ManagedMethodParameterCount(method);
}

void ScriptingArgumentList::ClampToParameterCount(const ManagedMethod* method)
{
    const int parameterCount = ManagedMethodParameterCount(method);
    if (parameterCount < count)
        count = parameterCount;
}
