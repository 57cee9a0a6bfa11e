/*
 * Gives the tween code its managed strings, text comparison, logging and access to the argument
 * tables. Has, Get, Put and PlainTable pass their C++ keys through Key, which builds each managed
 * string once through TweenText and then reuses it. Both caches are static maps without a lock, so
 * calls must stay on one thread.
 */
#include "Game/Tween/TweenSupport.h"

#include <unordered_map>

#include "Game/Tween/TweenArgs.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace tweensupport
{
ManagedString* TweenText(const std::string& text)
{
    static std::unordered_map<std::string, ManagedString*> s_Texts;
    auto found = s_Texts.find(text);
    if (found != s_Texts.end())
        return found->second;
    ManagedString* made = mr::StringFromUtf8(text.c_str());
    // The collector does not look into the C++ map, so the strong handle keeps the cached string
    // alive.
    mr::GCHandleNewStrong(made);
    s_Texts.emplace(text, made);
    return made;
}

ManagedString* Key(const char* text)
{
    // Keys are the constants of TweenArgs.h: one lookup per address.
    static std::unordered_map<const char*, ManagedString*> s_Keys;
    auto found = s_Keys.find(text);
    if (found != s_Keys.end())
        return found->second;
    // Equal texts at different addresses get separate entries here but share one managed string.
    ManagedString* made = TweenText(text);
    s_Keys.emplace(text, made);
    return made;
}

bool IsText(const ManagedObject* value)
{
    return value != nullptr && (value->klass->flags & kClassString) != 0;
}

bool TextEquals(ManagedString* a, ManagedString* b)
{
    // Two nulls count as equal, a null and a text do not.
    if (a == nullptr || b == nullptr)
        return a == b;
    return mr::ObjectEqualsStatic(a, b);
}

bool TextIs(ManagedString* text, const char* constant)
{
    return text != nullptr && mr::ObjectEqualsStatic(text, Key(constant));
}

void ReportError(const char* message)
{
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(message));
}

void ReportWarning(const std::string& message)
{
    QuarnEngine::ScriptDebug::ReportWarning(mr::StringFromUtf8(message.c_str()));
}

bool Has(System::Collections::Hashtable* args, const char* key)
{
    return args->ContainsKey(Key(key)).IsTrue();
}

ManagedObject* Get(System::Collections::Hashtable* args, const char* key)
{
    // Null can mean a missing key or a stored null; Has tells the two apart.
    return args->get_Item(Key(key));
}

void Put(System::Collections::Hashtable* args, const char* key, ManagedObject* value)
{
    args->set_Item(Key(key), value);
}

System::Collections::Hashtable* PlainTable(std::initializer_list<std::pair<const char*, ManagedObject*>> entries)
{
    System::Collections::Hashtable* table = System::Collections::Hashtable::New(static_cast<int32_t>(entries.size()));
    // Add raises an error on a repeated key, whereas Put overwrites.
    for (const auto& [key, value] : entries)
        table->Add(Key(key), value);
    return table;
}

bool IsAlive(QuarnEngine::Object* object)
{
    return QuarnEngine::Object::op_Implicit(object).IsTrue();
}
}  // namespace tweensupport
