// What the tween engine's files share: key texts as kept managed strings,
// boxing and the checked unboxing of table values, text comparisons, the
// script log, and new zero-filled slot arrays. Private to Game/Tween.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreClasses.h"

namespace tweensupport
{
// A text as a managed string made once and kept for the program.
ManagedString* TweenText(const std::string& text);
// A key constant of TweenArgs.h as its kept managed string.
ManagedString* Key(const char* text);

bool IsText(const ManagedObject* value);
// Null-safe text equality; TextIs compares with a key constant.
bool TextEquals(ManagedString* a, ManagedString* b);
bool TextIs(ManagedString* text, const char* constant);

void ReportError(const char* message);
void ReportWarning(const std::string& message);

// Whether the key is in the table (its value may be null).
bool Has(System::Collections::Hashtable* args, const char* key);
// The value under the key, or null when absent.
ManagedObject* Get(System::Collections::Hashtable* args, const char* key);
void Put(System::Collections::Hashtable* args, const char* key, ManagedObject* value);
// A new table of key, value pairs in the order given.
System::Collections::Hashtable* PlainTable(std::initializer_list<std::pair<const char*, ManagedObject*>> entries);

template<class T>
inline bool IsBoxed(const ManagedObject* value)
{
    return value != nullptr && value->klass == mr::ClassOf<T>();
}

// A boxed T, or InvalidCastException (NullReferenceException for null).
template<class T>
inline T Unbox(ManagedObject* value)
{
    if (!IsBoxed<T>(mr::CheckNull(value)))
        mr::RaiseInvalidCast();
    return *static_cast<T*>(mr::ObjectUnbox(value));
}

template<class T>
inline ManagedObject* Box(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

template<class T>
inline ManagedArrayOf<T>* NewSlots(int32_t count)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(mr::ClassOf<T>(), count));
}

// The engine's truth test of an object: false for null and destroyed ones.
bool IsAlive(QuarnEngine::Object* object);
}  // namespace tweensupport
