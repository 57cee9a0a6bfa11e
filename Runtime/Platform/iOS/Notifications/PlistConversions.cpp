/*
 * Two mutually recursive walks convert plist trees to managed object graphs and back. ToManaged
 * and DictionaryToHashtable go one way, ToPlatform, DictionaryToPlatform and ListToPlatform the
 * other, each passing depth + 1 to its children. Managed types are reached by name: Classes()
 * caches the class pointers that both walks share, RequireMethod finds a method, and Call invokes
 * it. A failed lookup or an unsupported value ends in RaiseInvalidKeyValue, which does not return,
 * so code after such a check may rely on it having held. Null is not an error: containers leave
 * out an element that converts to null.
 */
#include "Runtime/Platform/iOS/Notifications/PlistConversions.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

namespace
{
// A pointer stays null when its class was not found, so users test it or pass it to a helper that
// raises on null.
struct PlistManagedClasses
{
    ManagedImage* image = nullptr;
    ManagedClass* hashtable = nullptr;
    ManagedClass* arrayList = nullptr;
    ManagedClass* dateTime = nullptr;
    ManagedClass* string = nullptr;
    ManagedClass* byteClass = nullptr;
    ManagedClass* boolean = nullptr;
    ManagedClass* int32 = nullptr;
    ManagedClass* int64 = nullptr;
    ManagedClass* single = nullptr;
    ManagedClass* doubleClass = nullptr;
    ManagedClass* iDictionary = nullptr;
    ManagedClass* iList = nullptr;
};

// The core library's classes, looked up again when the core library image
// changes (a runtime started anew).
const PlistManagedClasses& Classes()
{
    static PlistManagedClasses s_Classes;
    ManagedImage* core = ManagedCoreLibraryImage();
    // The image comparison catches a restarted runtime, whose old class pointers must not be used
    // again. The hashtable test repeats the lookup for as long as that class has not been found.
    // The struct is refilled in place, so references handed out earlier see the new pointers.
    if (s_Classes.image != core || s_Classes.hashtable == nullptr)
    {
        PlistManagedClasses& c = s_Classes;
        c.image = core;
        c.hashtable = ManagedImageFindClass(core, "System.Collections", "Hashtable");
        c.arrayList = ManagedImageFindClass(core, "System.Collections", "ArrayList");
        c.dateTime = ManagedImageFindClass(core, "System", "DateTime");
        c.string = ManagedImageFindClass(core, "System", "String");
        c.byteClass = ManagedImageFindClass(core, "System", "Byte");
        c.boolean = ManagedImageFindClass(core, "System", "Boolean");
        c.int32 = ManagedImageFindClass(core, "System", "Int32");
        c.int64 = ManagedImageFindClass(core, "System", "Int64");
        c.single = ManagedImageFindClass(core, "System", "Single");
        c.doubleClass = ManagedImageFindClass(core, "System", "Double");
        c.iDictionary = ManagedImageFindClass(core, "System.Collections", "IDictionary");
        c.iList = ManagedImageFindClass(core, "System.Collections", "IList");
    }
    return s_Classes;
}

[[noreturn]] void RaiseQuarn(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseQuarnExceptionV(format, arguments);
}

[[noreturn]] void RaiseInvalidKeyValue()
{
    RaiseQuarn("Invalid key/value type.");
}

// The public entry points start at depth 1, so depth 32 passes and 33 raises. A scalar counts as a
// level too: 31 nested arrays around a number pass, while 32 put the number at depth 33.
void CheckDepth(int depth)
{
    if (depth > kPlistConversionMaxDepth)
        RaiseInvalidKeyValue();
}

// The method under its plain name, else under an explicit interface
// implementation's name: "<interface full name>.<plain name>" where the
// interface's name contains the marker ("ICollection", "IList", ...).
ManagedMethod* FindMethodOrExplicit(ManagedClass* klass, const char* name, int parameterCount, const char* interfaceMarker)
{
    if (klass == nullptr)
        return nullptr;
    ManagedMethod* method = ManagedClassFindMethod(klass, name, parameterCount);
    if (method != nullptr || interfaceMarker == nullptr)
        return method;
    // Explicit implementations are matched by the end of their name. For "get_Count" (9
    // characters) and "System.Collections.ICollection.get_Count" (40), the character at index 30
    // must be the dot and the rest must equal the name. Parents are searched as well, because an
    // array such as int[] inherits these members from System.Array.
    const size_t nameLength = std::strlen(name);
    for (ManagedClass* c = klass; c != nullptr; c = ManagedClassGetParent(c))
    {
        dynamic_array<ManagedMethod*> methods(kMemTempAlloc);
        ManagedClassGetMethods(c, methods);
        for (ManagedMethod* candidate : methods)
        {
            const char* candidateName = ManagedMethodGetName(candidate);
            const size_t length = std::strlen(candidateName);
            // The length test comes first because the index is unsigned: for a shorter candidate,
            // length - nameLength - 1 would wrap around and read out of bounds.
            if (length > nameLength + 1 && candidateName[length - nameLength - 1] == '.' &&
                std::strcmp(candidateName + length - nameLength, name) == 0 && std::strstr(candidateName, interfaceMarker) != nullptr &&
                ManagedMethodParameterCount(candidate) == parameterCount)
                return candidate;
        }
    }
    return nullptr;
}

// Without an interfaceMarker only the plain name is tried. A null klass also ends in the
// exception, since the search returns null for it, so callers can pass a class from Classes()
// unchecked.
ManagedMethod* RequireMethod(ManagedClass* klass, const char* name, int parameterCount, const char* interfaceMarker = nullptr)
{
    ManagedMethod* method = FindMethodOrExplicit(klass, name, parameterCount, interfaceMarker);
    if (method == nullptr)
        RaiseInvalidKeyValue();
    return method;
}

// Calls the method; a managed exception it raised goes on to the script.
ManagedObject* Call(ManagedMethod* method, ManagedObject* target, void** arguments, int count)
{
    ManagedObject* exception = nullptr;
    ManagedObject* result = ManagedRuntimeInvoke(method, target, arguments, count, &exception, 0);
    if (exception != nullptr)
        mr::Raise(exception);
    return result;
}

ManagedObject* NewObject(ManagedClass* klass)
{
    if (klass == nullptr)
        RaiseInvalidKeyValue();
    ManagedObject* object = ManagedObjectNew(klass);
    if (object == nullptr)
        RaiseInvalidKeyValue();
    // Allocation alone does not run a constructor. The search is limited to this class so that a
    // base class's constructor is not taken for its own; if there is none without parameters, the
    // object is returned as allocated.
    if (ManagedMethod* constructor = ManagedClassFindMethodFiltered(klass, ".ctor", 0, kManagedMethodRejectStatic | kManagedMethodThisClassOnly))
        Call(constructor, object, nullptr, 0);
    return object;
}

// T must have exactly the layout of klass's value, because boxing reads the value through an
// untyped pointer. That is why Boolean is boxed from Bool and Byte from uint8_t.
template<class T>
ManagedObject* Box(ManagedClass* klass, T value)
{
    if (klass == nullptr)
        RaiseInvalidKeyValue();
    return ManagedValueBox(klass, &value);
}

ManagedObject* ToManaged(const ShellPlist* object, int depth);

ManagedObject* DictionaryToHashtable(const ShellPlist* dictionary, int depth)
{
    // Checked here as well as in ToManaged, because PlatformDictionaryToHashtable enters directly.
    CheckDepth(depth);
    const PlistManagedClasses& classes = Classes();
    ManagedObject* table = NewObject(classes.hashtable);
    ManagedMethod* add = RequireMethod(classes.hashtable, "Add", 2);
    if (dictionary == nullptr)
        return table;
    for (const auto& entry : dictionary->entries)
    {
        const ShellPlist* key = entry.first.get();
        if (key == nullptr || key->kind != ShellPlistKind::kString)
            RaiseInvalidKeyValue();
        ManagedObject* value = ToManaged(entry.second.get(), depth + 1);
        // The entry is dropped after its key's kind was checked but before its text is, so a key
        // that is not a string raises even when its value would be left out.
        if (value == nullptr)
            continue;
        // A key text that does not survive as a managed string (a zero byte,
        // malformed UTF-8) could name an entry already added.
        ManagedString* managedKey = mr::StringFromUtf8(key->text.data(), key->text.size());
        // Comparing the text after a round trip finds every key that changed on the way. Without
        // it, two different platform keys could become equal managed strings, and Hashtable.Add
        // throws on a duplicate key.
        if (mr::StringToUtf8(managedKey) != key->text)
            RaiseInvalidKeyValue();
        void* arguments[2] = {managedKey, value};
        Call(add, table, arguments, 2);
    }
    return table;
}

ManagedObject* ToManaged(const ShellPlist* object, int depth)
{
    if (object == nullptr)
        return nullptr;
    CheckDepth(depth);
    const PlistManagedClasses& classes = Classes();
    switch (object->kind)
    {
    case ShellPlistKind::kDictionary:
        return DictionaryToHashtable(object, depth);
    case ShellPlistKind::kArray:
    {
        ManagedObject* list = NewObject(classes.arrayList);
        ManagedMethod* add = RequireMethod(classes.arrayList, "Add", 1);
        for (const ShellPlistRef& item : object->items)
        {
            ManagedObject* element = ToManaged(item.get(), depth + 1);
            // Leaving out nulls shifts later elements down, so indices in the ArrayList can differ
            // from those in the platform array.
            if (element == nullptr)
                continue;
            void* arguments[1] = {element};
            Call(add, list, arguments, 1);
        }
        return list;
    }
    case ShellPlistKind::kString:
        return mr::StringFromUtf8(object->text.data(), object->text.size());
    case ShellPlistKind::kData:
    {
        // Each byte costs a boxed object and a managed call, so the size is checked before any is
        // made; exactly 1,048,576 bytes still pass. Empty data gives an empty ArrayList, which
        // ListToPlatform turns into an empty array, not back into data.
        if (object->bytes.size() > kPlistConversionMaxDataBytes)
            RaiseInvalidKeyValue();
        ManagedObject* list = NewObject(classes.arrayList);
        ManagedMethod* add = RequireMethod(classes.arrayList, "Add", 1);
        for (uint8_t byte : object->bytes)
        {
            void* arguments[1] = {Box<uint8_t>(classes.byteClass, byte)};
            Call(add, list, arguments, 1);
        }
        return list;
    }
    case ShellPlistKind::kDate:
    {
        // Outside DateTime's range (or not a number) the date has no managed form.
        const double scaled = object->real * 10000000.0;
        // Written as a negated range so that NaN, for which both comparisons are false, raises
        // too. The rough bounds keep the cast and the addition below within int64_t; the exact
        // DateTime limits are tested on the resulting ticks.
        if (!(scaled > -6.4e17 && scaled < 2.6e18))
            RaiseInvalidKeyValue();
        // The cast truncates towards the reference date. For example, 1.5 seconds scale to
        // 15,000,000 and give 631139040015000000 ticks.
        const int64_t ticks = static_cast<int64_t>(scaled) + kReferenceDateTicks;
        if (ticks < 0 || ticks > 3155378975999999999LL)
            RaiseInvalidKeyValue();
        if (classes.dateTime == nullptr)
            RaiseInvalidKeyValue();
        const uint64_t zero = 0;
        // The box starts out as a zero DateTime, and the constructor invoked on it below then
        // fills in the value.
        ManagedObject* date = ManagedValueBox(classes.dateTime, &zero);
        // A platform date is an instant: the value is marked universal when
        // DateTime has the constructor with a kind.
        if (ManagedMethod* withKind = ManagedClassFindMethod(classes.dateTime, ".ctor", 2))
        {
            int64_t ticksArgument = ticks;
            int32_t utc = 1;
            // Value-type arguments are passed as addresses of the values, whereas object
            // arguments, as in the Add calls, are passed as the object pointers themselves.
            void* arguments[2] = {&ticksArgument, &utc};
            Call(withKind, date, arguments, 2);
        }
        else
        {
            int64_t ticksArgument = ticks;
            void* arguments[1] = {&ticksArgument};
            Call(RequireMethod(classes.dateTime, ".ctor", 1), date, arguments, 1);
        }
        return date;
    }
    case ShellPlistKind::kNumber:
    {
        const std::string& encoding = object->text;
        // An unknown encoding yields null rather than an exception, so a container drops such a
        // number and still converts the rest.
        if (encoding.size() != 1)
            return nullptr;
        switch (encoding[0])
        {
        case 'c':
            return Box<Bool>(classes.boolean, Bool::From(object->BoolValue()));
        case 'd':
            return Box<double>(classes.doubleClass, object->real);
        case 'f':
        {
            // Beyond the single range the value is an infinity, as the platform reads it.
            const double real = object->real;
            // Converting a double outside float's range is undefined in C++, so both infinities
            // are chosen explicitly: 1e39 becomes HUGE_VALF. NaN fails both comparisons and goes
            // through the cast.
            const float single = real > FLT_MAX ? HUGE_VALF : (real < -FLT_MAX ? -HUGE_VALF : static_cast<float>(real));
            return Box<float>(classes.single, single);
        }
        case 'i':
            return Box<int32_t>(classes.int32, static_cast<int32_t>(object->integer));
        case 'q':
            return Box<int64_t>(classes.int64, object->integer);
        default:
            return nullptr;
        }
    }
    case ShellPlistKind::kOther:
        break;
    }
    RaiseInvalidKeyValue();
}

int32_t UnboxInt32(ManagedObject* boxed)
{
    if (boxed == nullptr)
        RaiseInvalidKeyValue();
    return *static_cast<int32_t*>(ManagedObjectUnbox(boxed));
}

// A null result counts as false, so it ends the enumeration loops instead of raising.
bool UnboxBool(ManagedObject* boxed)
{
    return boxed != nullptr && static_cast<Bool*>(ManagedObjectUnbox(boxed))->IsTrue();
}

ShellPlistRef ToPlatform(ManagedObject* object, int depth);

// Walks an enumerable's enumerator, calling visit with each element.
template<class Visit>
void Enumerate(ManagedObject* enumerable, Visit&& visit)
{
    // Methods are looked up on the object's own class, not on the interface, hence the marker that
    // lets explicit implementations be found as well.
    ManagedMethod* getEnumerator = RequireMethod(ManagedObjectGetClass(enumerable), "GetEnumerator", 0, "IEnumerable");
    ManagedObject* enumerator = Call(getEnumerator, enumerable, nullptr, 0);
    if (enumerator == nullptr)
        RaiseInvalidKeyValue();
    ManagedClass* enumeratorClass = ManagedObjectGetClass(enumerator);
    ManagedMethod* moveNext = RequireMethod(enumeratorClass, "MoveNext", 0, "IEnumerator");
    ManagedMethod* current = RequireMethod(enumeratorClass, "get_Current", 0, "IEnumerator");
    while (UnboxBool(Call(moveNext, enumerator, nullptr, 0)))
        visit(Call(current, enumerator, nullptr, 0));
}

// Makes no depth check of its own, because its caller ToPlatform has just done it. The first
// element alone decides the form: Bytes 1, 2 give two bytes of data and Byte 1, Int32 2 raises.
// Int32 1, Byte 2 also raises, since it takes the array path and ToPlatform has no case for a
// single Byte.
ShellPlistRef ListToPlatform(ManagedObject* list, int depth)
{
    const PlistManagedClasses& classes = Classes();
    ManagedClass* klass = ManagedObjectGetClass(list);
    const int32_t count = UnboxInt32(Call(RequireMethod(klass, "get_Count", 0, "ICollection"), list, nullptr, 0));
    bool isData = false;
    // An empty list has no element 0, and asking for it would throw, so it goes on to the array
    // path.
    if (count > 0)
    {
        int32_t index = 0;
        void* arguments[1] = {&index};
        ManagedObject* first = Call(RequireMethod(klass, "get_Item", 1, "IList"), list, arguments, 1);
        isData = first != nullptr && classes.byteClass != nullptr && ManagedObjectGetClass(first) == classes.byteClass;
    }
    if (isData)
    {
        if (count > kPlistConversionMaxDataBytes)
            RaiseInvalidKeyValue();
        std::vector<uint8_t> bytes;
        bytes.reserve(static_cast<size_t>(count));
        Enumerate(list, [&](ManagedObject* element) {
            // The size is tested again for each element because the enumerator, which is separate
            // code, may yield more elements than get_Count reported.
            if (element == nullptr || ManagedObjectGetClass(element) != classes.byteClass || bytes.size() >= kPlistConversionMaxDataBytes)
                RaiseInvalidKeyValue();
            bytes.push_back(*static_cast<uint8_t*>(ManagedObjectUnbox(element)));
        });
        return ShellPlist::Data(std::move(bytes));
    }
    ShellPlistRef array = ShellPlist::Array();
    Enumerate(list, [&](ManagedObject* element) {
        ShellPlistRef item = ToPlatform(element, depth + 1);
        if (item != nullptr)
            array->Add(item);
    });
    return array;
}

ShellPlistRef DictionaryToPlatform(ManagedObject* dictionary, int depth)
{
    CheckDepth(depth);
    ShellPlistRef result = ShellPlist::Dictionary();
    if (dictionary == nullptr)
        return result;
    const PlistManagedClasses& classes = Classes();
    ManagedObject* enumerator = Call(RequireMethod(ManagedObjectGetClass(dictionary), "GetEnumerator", 0, "IEnumerable"), dictionary, nullptr, 0);
    if (enumerator == nullptr)
        RaiseInvalidKeyValue();
    ManagedClass* enumeratorClass = ManagedObjectGetClass(enumerator);
    ManagedMethod* moveNext = RequireMethod(enumeratorClass, "MoveNext", 0, "IEnumerator");
    // The key and value are read through IDictionaryEnumerator, which generic dictionaries'
    // enumerators implement explicitly; the marker makes those members reachable.
    ManagedMethod* getKey = RequireMethod(enumeratorClass, "get_Key", 0, "IDictionaryEnumerator");
    ManagedMethod* getValue = RequireMethod(enumeratorClass, "get_Value", 0, "IDictionaryEnumerator");
    while (UnboxBool(Call(moveNext, enumerator, nullptr, 0)))
    {
        ManagedObject* key = Call(getKey, enumerator, nullptr, 0);
        if (key == nullptr || classes.string == nullptr || ManagedObjectGetClass(key) != classes.string)
            RaiseInvalidKeyValue();
        ShellPlistRef platformKey = ShellPlist::String(ManagedStringToUtf8(static_cast<ManagedString*>(key)));
        ShellPlistRef value = ToPlatform(Call(getValue, enumerator, nullptr, 0), depth + 1);
        if (value != nullptr)
            result->Set(platformKey, value);
    }
    return result;
}

ShellPlistRef ToPlatform(ManagedObject* object, int depth)
{
    if (object == nullptr)
        return nullptr;
    CheckDepth(depth);
    const PlistManagedClasses& classes = Classes();
    ManagedClass* klass = ManagedObjectGetClass(object);
    // The order matters for a class that implements both interfaces: it is converted as a
    // dictionary.
    if (classes.iDictionary != nullptr && ManagedClassIsSubclassOf(klass, classes.iDictionary))
        return DictionaryToPlatform(object, depth);
    if (classes.iList != nullptr && ManagedClassIsSubclassOf(klass, classes.iList))
        return ListToPlatform(object, depth);
    if (classes.string != nullptr && ManagedClassIsSubclassOf(klass, classes.string))
        return ManagedStringToPlatformString(static_cast<ManagedString*>(object));
    if (classes.dateTime != nullptr && ManagedClassIsSubclassOf(klass, classes.dateTime))
    {
        // DateTime treats a value of unspecified kind as local time here, so its ticks shift by
        // the local offset. Dates marked universal by ToManaged come back unshifted.
        ManagedObject* universal = Call(RequireMethod(klass, "ToUniversalTime", 0), object, nullptr, 0);
        if (universal == nullptr)
            RaiseInvalidKeyValue();
        ManagedObject* ticksBoxed = Call(RequireMethod(ManagedObjectGetClass(universal), "get_Ticks", 0), universal, nullptr, 0);
        if (ticksBoxed == nullptr)
            RaiseInvalidKeyValue();
        const int64_t ticks = *static_cast<int64_t*>(ManagedObjectUnbox(ticksBoxed));
        // Subtracting as integers first keeps precision: raw ticks near 6.3e17 exceed the 2^53 up
        // to which a double holds every integer. 631139040015000000 ticks leave 15,000,000, which
        // is 1.5 seconds.
        return ShellPlist::Date(static_cast<double>(ticks - kReferenceDateTicks) / 10000000.0);
    }
    // The number classes are compared exactly, so a boxed enum, which has a class of its own,
    // raises even if its underlying type is Int32. A class pointer that is null matches nothing,
    // as klass comes from an existing object.
    if (klass == classes.int32)
        return ShellPlist::Int32(*static_cast<int32_t*>(ManagedObjectUnbox(object)));
    if (klass == classes.int64)
        return ShellPlist::Int64(*static_cast<int64_t*>(ManagedObjectUnbox(object)));
    if (klass == classes.single)
        return ShellPlist::Float(*static_cast<float*>(ManagedObjectUnbox(object)));
    if (klass == classes.doubleClass)
        return ShellPlist::Double(*static_cast<double*>(ManagedObjectUnbox(object)));
    if (klass == classes.boolean)
        return ShellPlist::Boolean(static_cast<Bool*>(ManagedObjectUnbox(object))->IsTrue());
    RaiseInvalidKeyValue();
}
}  // namespace

ManagedObject* PlatformObjectToManaged(const ShellPlist* object) { return ToManaged(object, 1); }

ManagedObject* PlatformDictionaryToHashtable(const ShellPlist* dictionary) { return DictionaryToHashtable(dictionary, 1); }

ShellPlistRef ManagedObjectToPlatform(ManagedObject* object) { return ToPlatform(object, 1); }

ShellPlistRef ManagedDictionaryToPlatform(ManagedObject* dictionary) { return DictionaryToPlatform(dictionary, 1); }

ShellPlistRef ManagedStringToPlatformString(ManagedString* string)
{
    if (string == nullptr)
        return nullptr;
    return ShellPlist::String(ManagedStringToUtf8(string));
}

std::string PlatformStringToEngineString(const ShellPlist* string)
{
    return string != nullptr ? string->Utf8Text() : std::string();
}

ShellPlistRef NewPlatformDictionaryWithCapacity(size_t capacity)
{
    ShellPlistRef dictionary = ShellPlist::Dictionary();
    // Reserves room only; the dictionary is returned without entries.
    dictionary->entries.reserve(capacity);
    return dictionary;
}

void SetPlatformDictionaryStringEntry(ShellPlist* dictionary, const char* key, const char* value)
{
    // A missing argument or a target that is not a dictionary is ignored silently, unlike the
    // conversions above, which raise.
    if (dictionary == nullptr || !dictionary->IsDictionary() || key == nullptr || value == nullptr)
        return;
    dictionary->Set(ShellPlist::String(key), ShellPlist::String(value));
}
