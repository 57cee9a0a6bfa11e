// The typed arguments of one call into managed code, held inline so that a
// call can be prepared on the stack every frame without allocating (only
// string arguments allocate: their managed strings are made when added).
// Value kinds are kept in the list's own 8-byte slots and handed to the
// runtime as pointers to those slots; reference kinds are handed over as the
// references themselves. The list points into itself, so it is not copied.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct ManagedArray;
struct ManagedMethod;
struct ManagedObject;

enum ScriptingArgumentType : int32_t
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentString = 3,
    kScriptingArgumentObject = 4,
    kScriptingArgumentStruct = 5,
    kScriptingArgumentArray = 6,
    kScriptingArgumentEnum = 7,
    kScriptingArgumentInt64 = 8,
    kScriptingArgumentIntPtr = 9,
};

struct ScriptingArgumentList
{
    enum { kMaxArguments = 10 };

    // Zero-filled.
    ScriptingArgumentList()
    {
        memset(values, 0, sizeof(values));
        memset(arguments, 0, sizeof(arguments));
        memset(types, 0, sizeof(types));
        count = 0;
    }
    ScriptingArgumentList(const ScriptingArgumentList&) = delete;
    ScriptingArgumentList& operator=(const ScriptingArgumentList&) = delete;

    // Each appends one argument at position count with its type. A list that
    // is full refuses the argument with an error.
    void AddBoolean(bool value)
    {
        const uint8_t byte = value ? 1 : 0;
        AddValue(kScriptingArgumentBoolean, &byte, sizeof(byte));
    }
    void AddInt(int32_t value) { AddValue(kScriptingArgumentInt, &value, sizeof(value)); }
    void AddFloat(float value) { AddValue(kScriptingArgumentFloat, &value, sizeof(value)); }
    void AddEnum(int32_t value) { AddValue(kScriptingArgumentEnum, &value, sizeof(value)); }
    void AddInt64(int64_t value) { AddValue(kScriptingArgumentInt64, &value, sizeof(value)); }
    void AddIntPtr(void* value) { AddValue(kScriptingArgumentIntPtr, &value, sizeof(value)); }
    // A new managed string of the UTF-8 text (null text passes null).
    void AddCString(const char* text);
    void AddString(const std::string& text);
    void AddObject(ManagedObject* object) { AddReference(kScriptingArgumentObject, object); }
    // The caller's value itself: it stays alive until the call returns.
    void AddStruct(void* value) { AddReference(kScriptingArgumentStruct, value); }
    void AddArray(ManagedArray* array) { AddReference(kScriptingArgumentArray, array); }

    int GetCount() const { return count; }
    bool MatchesParameterCount(const ManagedMethod* method) const;
    // A method with fewer parameters than arguments gets only the first ones.
    void ClampToParameterCount(const ManagedMethod* method);

    uint64_t values[kMaxArguments];
    void* arguments[kMaxArguments];
    int32_t types[kMaxArguments];
    int32_t count;

private:
    // The position for a new argument; -1 when the list is full.
    int Reserve(ScriptingArgumentType type)
    {
        if (__builtin_expect(count >= kMaxArguments, 0))
            return RefuseArgument();
        const int position = count++;
        types[position] = type;
        return position;
    }
    // Reports the refusal of an argument to a full list; -1.
    int RefuseArgument() const;
    void AddValue(ScriptingArgumentType type, const void* value, size_t size)
    {
        const int position = Reserve(type);
        if (position < 0)
            return;
        values[position] = 0;
        memcpy(&values[position], value, size);
        arguments[position] = &values[position];
    }
    void AddReference(ScriptingArgumentType type, void* reference)
    {
        const int position = Reserve(type);
        if (position >= 0)
            arguments[position] = reference;
    }
};
