// The typed arguments of one call into managed code, held inline so that a
// call can be prepared on the stack every frame without allocating (only
// string arguments allocate: their managed strings are made when added).
// Value kinds are kept in the list's own 8-byte slots and handed to the
// runtime as pointers to those slots; reference kinds are handed over as the
// references themselves. The list points into itself, so it is not copied.
#pragma once

#include <cstdint>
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
    ScriptingArgumentList();
    ScriptingArgumentList(const ScriptingArgumentList&) = delete;
    ScriptingArgumentList& operator=(const ScriptingArgumentList&) = delete;

    // Each appends one argument at position count with its type. A list that
    // is full refuses the argument with an error.
    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    // A new managed string of the UTF-8 text (null text passes null).
    void AddCString(const char* text);
    void AddString(const std::string& text);
    void AddObject(ManagedObject* object);
    // The caller's value itself: it stays alive until the call returns.
    void AddStruct(void* value);
    void AddArray(ManagedArray* array);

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
    int Reserve(ScriptingArgumentType type);
    void AddValue(ScriptingArgumentType type, const void* value, size_t size);
    void AddReference(ScriptingArgumentType type, void* reference);
};
