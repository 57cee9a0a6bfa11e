/*
 * Checks the conversion between shell property lists and managed objects in both directions,
 * together with the small dictionary and string helpers used for headers. Each test builds a value
 * on one side, converts it, and compares the result with an expected value built by hand or
 * unboxed piece by piece. Refused values must raise one particular managed exception. The first
 * half registers three managed classes that wrap the base library's collections under
 * interface-qualified method names. The fixture hands that registration to the runtime's one-time
 * start, so it must be in place before the first managed object is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Platform/iOS/Notifications/PlistConversions.h"
#include "Runtime/Platform/iOS/Notifications/Testing/NotificationTestSupport.h"

using namespace notificationtest;
using System::Collections::ArrayList;
using System::Collections::Hashtable;

namespace notificationtest
{
// The header's earlier extern declaration gives this constant external linkage; a const at
// namespace scope would otherwise be private to its own source file.
const char* const kNotificationTestAssemblyName = "NotificationTests.dll";

namespace
{
int32_t ExplicitCount(ExplicitList* self) { return self->items->size; }
ManagedObject* ExplicitItem(ExplicitList* self, int32_t index) { return baselib::ArrayListGetItem(self->items, index); }
ManagedObject* ExplicitListEnumerator(ExplicitList* self)
{
    // The method is looked up on the list's runtime class and invoked, so the caller receives the
    // ArrayList's own enumerator, not a wrapper.
    return ManagedRuntimeInvoke(ManagedClassFindMethod(self->items->klass, "GetEnumerator", 0), self->items, nullptr, 0, nullptr, 0);
}
Bool ExplicitMoveNext(ExplicitDictionaryEnumerator* self)
{
    // An invoked method hands back its result as an object, so the Boolean arrives boxed and has
    // to be unboxed before it can be returned.
    ManagedObject* moved = ManagedRuntimeInvoke(ManagedClassFindMethod(self->inner->klass, "MoveNext", 0), self->inner, nullptr, 0, nullptr, 0);
    return *static_cast<Bool*>(ManagedObjectUnbox(moved));
}
// Key and value are read straight from the inner enumerator; the wrapper keeps no position or copy
// of its own.
ManagedObject* ExplicitKey(ExplicitDictionaryEnumerator* self) { return self->inner->key; }
ManagedObject* ExplicitValue(ExplicitDictionaryEnumerator* self) { return self->inner->value; }
ManagedObject* ExplicitDictionaryGetEnumerator(ExplicitDictionary* self)
{
    // The dictionary hands out a wrapper instead of the Hashtable's own enumerator, so that a walk
    // over it also has to go through interface-qualified names.
    ExplicitDictionaryEnumerator* enumerator = mr::New<ExplicitDictionaryEnumerator>();
    enumerator->inner = static_cast<System::Collections::HashtableEnumerator*>(
        ManagedRuntimeInvoke(ManagedClassFindMethod(self->table->klass, "GetEnumerator", 0), self->table, nullptr, 0, nullptr, 0));
    return enumerator;
}
}  // namespace

// Passed as a function pointer to EnsureNotificationRuntime, which calls it before the runtime
// starts and opens the assembly by the same name afterwards.
void RegisterNotificationTestAssembly()
{
    mr::RegisterAssembly(kNotificationTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        assembly.Add<ExplicitList>();
        assembly.Add<ExplicitDictionaryEnumerator>();
        assembly.Add<ExplicitDictionary>();
    });
}
}  // namespace notificationtest

QUARN_DEFINE_MANAGED_TYPE(notificationtest::ExplicitList)
{
    using notificationtest::ExplicitList;
    builder.Name("NotificationTests", "ExplicitList").Attributes(kTypeAttrPublic);
    // The class declares the non-generic IList, while the methods below carry names qualified with
    // generic interfaces. A lookup of plain "get_Count" or "get_Item" on this class therefore
    // meets no such name.
    builder.Implements<System::Collections::IList>();
    builder.Field("items", &ExplicitList::items);
    builder.InstanceMethod("System.Collections.Generic.ICollection<System.Object>.get_Count", &notificationtest::ExplicitCount, kMethodAttrPrivate);
    builder.InstanceMethod("System.Collections.Generic.IList<System.Object>.get_Item", &notificationtest::ExplicitItem, kMethodAttrPrivate);
    builder.InstanceMethod("System.Collections.Generic.IEnumerable<System.Object>.GetEnumerator", &notificationtest::ExplicitListEnumerator,
                           kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(notificationtest::ExplicitDictionaryEnumerator)
{
    using notificationtest::ExplicitDictionaryEnumerator;
    // No interface is declared for this class, so its members can be reached only through the
    // qualified method names below.
    builder.Name("NotificationTests", "ExplicitDictionaryEnumerator").Attributes(kTypeAttrPublic);
    builder.Field("inner", &ExplicitDictionaryEnumerator::inner);
    builder.InstanceMethod("System.Collections.IEnumerator.MoveNext", &notificationtest::ExplicitMoveNext, kMethodAttrPrivate);
    builder.InstanceMethod("System.Collections.IDictionaryEnumerator.get_Key", &notificationtest::ExplicitKey, kMethodAttrPrivate);
    builder.InstanceMethod("System.Collections.IDictionaryEnumerator.get_Value", &notificationtest::ExplicitValue, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(notificationtest::ExplicitDictionary)
{
    using notificationtest::ExplicitDictionary;
    builder.Name("NotificationTests", "ExplicitDictionary").Attributes(kTypeAttrPublic);
    builder.Implements<System::Collections::IDictionary>();
    builder.Field("table", &ExplicitDictionary::table);
    // The name is qualified with IEnumerable, not with the IDictionary that the class declares.
    builder.InstanceMethod("System.Collections.IEnumerable.GetEnumerator", &notificationtest::ExplicitDictionaryGetEnumerator, kMethodAttrPrivate);
}

namespace
{
class PlatformNotifications_Conversions : public ::testing::Test
{
protected:
    // Runs before each test, but the runtime starts only on the first call, because the result is
    // kept in a function static; the arguments of later calls have no effect. A failed assertion
    // here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(EnsureNotificationRuntime(::testing::TempDir().c_str(), &RegisterNotificationTestAssembly, kNotificationTestAssemblyName)); }
};

ShellPlistRef Key(const char* text) { return ShellPlist::String(text); }

// Keys are plist values and not texts, so that a test can also build a dictionary with a number or
// Boolean as key. Entries are set in the given order, which the order checks rely on.
ShellPlistRef Dict(std::vector<std::pair<ShellPlistRef, ShellPlistRef>> entries)
{
    ShellPlistRef dictionary = ShellPlist::Dictionary();
    for (auto& entry : entries)
        dictionary->Set(entry.first, entry.second);
    return dictionary;
}

ShellPlistRef List(std::vector<ShellPlistRef> items)
{
    ShellPlistRef array = ShellPlist::Array();
    for (auto& item : items)
        array->Add(item);
    return array;
}

// The keys of a Hashtable in their order.
std::vector<std::string> KeysOf(Hashtable* table)
{
    // The cast to ManagedString is unchecked, so use this only on tables whose keys are all
    // strings.
    std::vector<std::string> keys;
    for (int32_t i = 0; i < table->count; ++i)
        keys.push_back(mr::StringToUtf8(static_cast<ManagedString*>(table->KeyAt(i))));
    return keys;
}

// The body runs inside RaisedBy, which hands back what was raised. The checks are EXPECT and not
// ASSERT, so one failing case does not hide those after it, and the label tells which case of a
// loop failed.
void ExpectInvalidKeyValue(const std::function<void()>& body, const char* what)
{
    ManagedObject* raised = RaisedBy(body);
    EXPECT_EQ(ClassNameOf(raised), "QuarnException") << what;
    EXPECT_EQ(MessageOf(raised), "Invalid key/value type.") << what;
}
}  // namespace

TEST_F(PlatformNotifications_Conversions, NestedPlatformValuesBecomeManagedByKindAndEncoding)
{
    // Each entry is keyed by its encoding and has a value of its own, so a mix-up shows. 1 << 40
    // does not fit in 32 bits and would be lost in an Int32.
    ShellPlistRef numbers = Dict({{Key("c"), ShellPlist::Boolean(true)},
                                  {Key("d"), ShellPlist::Double(2.5)},
                                  {Key("f"), ShellPlist::Float(1.25f)},
                                  {Key("i"), ShellPlist::Int32(-7)},
                                  {Key("q"), ShellPlist::Int64(1LL << 40)},
                                  {Key("s"), ShellPlist::Number("s", 3, 3.0)},
                                  {Key("Q"), ShellPlist::Number("Q", 4, 4.0)},
                                  {Key("two"), ShellPlist::Number("ii", 5, 5.0)}});
    // The two escaped bytes are the UTF-8 form of one accented letter. A hex escape runs on for as
    // long as hex digits follow, so it ends here only because "l" is not one.
    ShellPlistRef payload = Dict({{Key("text"), ShellPlist::String("h\xc3\xa9llo")},
                                  {Key("numbers"), numbers},
                                  {Key("list"), List({ShellPlist::Int32(1), ShellPlist::Number("s", 2, 2.0), ShellPlist::String("x"),
                                                      List({})})},
                                  {Key("bytes"), ShellPlist::Data({1, 2, 255})},
                                  {Key("when"), ShellPlist::Date(-0.00000015)}});

    Hashtable* table = static_cast<Hashtable*>(PlatformObjectToManaged(payload.get()));
    // The cast above is unchecked; the class is asserted before anything is read through the
    // pointer.
    ASSERT_EQ(ClassName(table), "Hashtable");
    EXPECT_EQ(KeysOf(table), (std::vector<std::string>{"text", "numbers", "list", "bytes", "when"}));
    EXPECT_EQ(mr::StringToUtf8(static_cast<ManagedString*>(Lookup(table, "text"))), "h\xc3\xa9llo");

    Hashtable* managedNumbers = static_cast<Hashtable*>(Lookup(table, "numbers"));
    // "s", "Q" and a two-character encoding are left out.
    EXPECT_EQ(KeysOf(managedNumbers), (std::vector<std::string>{"c", "d", "f", "i", "q"}));
    EXPECT_EQ(ClassName(Lookup(managedNumbers, "c")), "Boolean");
    EXPECT_TRUE(Unboxed<Bool>(Lookup(managedNumbers, "c")).IsTrue());
    EXPECT_EQ(ClassName(Lookup(managedNumbers, "d")), "Double");
    EXPECT_EQ(Unboxed<double>(Lookup(managedNumbers, "d")), 2.5);
    EXPECT_EQ(ClassName(Lookup(managedNumbers, "f")), "Single");
    EXPECT_EQ(Unboxed<float>(Lookup(managedNumbers, "f")), 1.25f);
    EXPECT_EQ(ClassName(Lookup(managedNumbers, "i")), "Int32");
    EXPECT_EQ(Unboxed<int32_t>(Lookup(managedNumbers, "i")), -7);
    EXPECT_EQ(ClassName(Lookup(managedNumbers, "q")), "Int64");
    EXPECT_EQ(Unboxed<int64_t>(Lookup(managedNumbers, "q")), 1LL << 40);

    ArrayList* list = static_cast<ArrayList*>(Lookup(table, "list"));
    ASSERT_EQ(ClassName(list), "ArrayList");
    // Four items went in. With the second one gone, "x" moves up to index 1 and the empty list to
    // index 2.
    ASSERT_EQ(list->size, 3);  // the "s" number is left out
    EXPECT_EQ(Unboxed<int32_t>(baselib::ArrayListGetItem(list, 0)), 1);
    EXPECT_EQ(mr::StringToUtf8(static_cast<ManagedString*>(baselib::ArrayListGetItem(list, 1))), "x");
    // An empty nested array stays as an empty ArrayList; it is not dropped as the unsupported
    // numbers are.
    EXPECT_EQ(static_cast<ArrayList*>(baselib::ArrayListGetItem(list, 2))->size, 0);

    ArrayList* bytes = static_cast<ArrayList*>(Lookup(table, "bytes"));
    // Data turns into an ArrayList with one boxed Byte for each byte, not into a managed array.
    ASSERT_EQ(bytes->size, 3);
    EXPECT_EQ(ClassName(baselib::ArrayListGetItem(bytes, 0)), "Byte");
    EXPECT_EQ(Unboxed<uint8_t>(baselib::ArrayListGetItem(bytes, 2)), 255);

    // Ticks truncate toward zero: -1.5 ticks is -1.
    ManagedObject* when = Lookup(table, "when");
    ASSERT_EQ(ClassName(when), "DateTime");
    const System::DateTime date = Unboxed<System::DateTime>(when);
    // Rounding down, or to the nearest tick, would give minus 2, so a negative fraction is what
    // tells truncation apart from them.
    EXPECT_EQ(baselib::DateTimeTicks(date), kReferenceDateTicks - 1);
    EXPECT_EQ(baselib::DateTimeKindOf(date), System::DateTimeKind::Utc);
}

TEST_F(PlatformNotifications_Conversions, ManagedValuesBecomePlatformValues)
{
    Hashtable* inner = NewTable();
    inner->Add(Text("b"), BoxedValue<Bool>("Boolean", Bool::From(false)));
    inner->Add(Text("i"), BoxedValue<int32_t>("Int32", 42));
    inner->Add(Text("q"), BoxedValue<int64_t>("Int64", -5));
    inner->Add(Text("f"), BoxedValue<float>("Single", 0.5f));
    inner->Add(Text("d"), BoxedValue<double>("Double", -0.25));
    // A null value is expected to vanish with its key: six entries are added here and
    // innerExpected lists five.
    inner->Add(Text("none"), nullptr);

    ArrayList* bytes = NewList();
    // A list holding only Bytes is expected to become Data and not an array of numbers.
    baselib::ArrayListAdd(bytes, BoxedValue<uint8_t>("Byte", 9));
    baselib::ArrayListAdd(bytes, BoxedValue<uint8_t>("Byte", 0));
    ArrayList* mixed = NewList();
    baselib::ArrayListAdd(mixed, Text("a"));
    baselib::ArrayListAdd(mixed, nullptr);
    baselib::ArrayListAdd(mixed, inner);
    Hashtable* table = NewTable();
    table->Add(Text("inner"), inner);
    table->Add(Text("bytes"), bytes);
    // With no element to show that it holds bytes, an empty list is expected as an empty array,
    // not as empty Data.
    table->Add(Text("empty"), NewList());
    table->Add(Text("mixed"), mixed);
    table->Add(Text("when"), BoxedDateTime(kReferenceDateTicks + 15, System::DateTimeKind::Utc));

    // The same inner table is reached twice, under "inner" and as the last item of "mixed", and
    // has to be converted in full at both places.
    ShellPlistRef converted = ManagedDictionaryToPlatform(table);
    ShellPlistRef innerExpected = Dict({{Key("b"), ShellPlist::Boolean(false)},
                                        {Key("i"), ShellPlist::Int32(42)},
                                        {Key("q"), ShellPlist::Int64(-5)},
                                        {Key("f"), ShellPlist::Float(0.5f)},
                                        {Key("d"), ShellPlist::Double(-0.25)}});
    ShellPlistRef expected = Dict({{Key("inner"), innerExpected},
                                   {Key("bytes"), ShellPlist::Data({9, 0})},
                                   {Key("empty"), ShellPlist::Array()},
                                   {Key("mixed"), List({ShellPlist::String("a"), innerExpected})},
                                   {Key("when"), ShellPlist::Date(15 / 10000000.0)}});
    EXPECT_TRUE(ShellPlistEqual(converted.get(), expected.get()));
    // Asserted, because the lines below index entries 3 ("mixed") and 4 ("when") directly and
    // would read past the end of a shorter result.
    ASSERT_EQ(converted->entries.size(), 5u);
    // The list went in with three items; its null is left out.
    EXPECT_EQ(converted->entries[3].second->items.size(), 2u);
    // Compared exactly, with no tolerance: 15 ticks of 100 nanoseconds are 1.5 microseconds.
    EXPECT_EQ(converted->entries[4].second->real, 15 / 10000000.0);
}

TEST_F(PlatformNotifications_Conversions, UnconvertibleValuesRaiseInvalidKeyValueType)
{
    // The string at the bottom counts as a level. If the limit were 4, four lists around the
    // string would make five levels and be refused, while three lists would make four and pass.
    // The pair pins the limit from both sides.
    ShellPlistRef deep = ShellPlist::String("bottom");
    for (int i = 0; i < kPlistConversionMaxDepth; ++i)
        deep = List({deep});
    ShellPlistRef justDeepEnough = ShellPlist::String("bottom");
    for (int i = 0; i < kPlistConversionMaxDepth - 1; ++i)
        justDeepEnough = List({justDeepEnough});
    EXPECT_NE(PlatformObjectToManaged(justDeepEnough.get()), nullptr);

    // The key with a zero byte is built with an explicit length of 3, since a std::string made
    // from the bare literal would end after "a". The data case is one byte over its limit. 1e12
    // seconds are over 31,000 years, beyond the year 9999 where DateTime ends.
    const std::vector<std::pair<const char*, ShellPlistRef>> platformCases = {
        {"a number key", Dict({{ShellPlist::Int32(1), ShellPlist::String("v")}})},
        {"a nested number key", Dict({{Key("k"), Dict({{ShellPlist::Boolean(true), ShellPlist::String("v")}})}})},
        {"a key with a zero byte", Dict({{ShellPlist::String(std::string("a\0b", 3)), ShellPlist::String("v")}})},
        {"a key of malformed UTF-8", Dict({{ShellPlist::String("\xff"), ShellPlist::String("v")}})},
        {"another kind", List({ShellPlist::Other()})},
        {"too deep", deep},
        {"data above 1 MiB", ShellPlist::Data(std::vector<uint8_t>(kPlistConversionMaxDataBytes + 1))},
        {"a date that is not a number", ShellPlist::Date(std::nan(""))},
        {"a date past DateTime", ShellPlist::Date(1e12)},
    };
    for (const auto& c : platformCases)
        ExpectInvalidKeyValue([&] { PlatformObjectToManaged(c.second.get()); }, c.first);

    Hashtable* numberKey = NewTable();
    numberKey->Add(BoxedValue<int32_t>("Int32", 1), Text("v"));
    ArrayList* bytesThenText = NewList();
    baselib::ArrayListAdd(bytesThenText, BoxedValue<uint8_t>("Byte", 1));
    baselib::ArrayListAdd(bytesThenText, Text("2"));
    // Once a list starts with a Byte, a null is refused, whereas the "mixed" list of the test
    // above merely loses its null.
    ArrayList* bytesThenNull = NewList();
    baselib::ArrayListAdd(bytesThenNull, BoxedValue<uint8_t>("Byte", 1));
    baselib::ArrayListAdd(bytesThenNull, nullptr);
    // The innermost level here is an empty list in place of a string, so wrapping it as many times
    // as the limit again gives one level too many.
    ArrayList* deepList = NewList();
    for (int i = 0; i < kPlistConversionMaxDepth; ++i)
    {
        ArrayList* outer = NewList();
        baselib::ArrayListAdd(outer, deepList);
        deepList = outer;
    }
    const std::vector<std::pair<const char*, ManagedObject*>> managedCases = {
        {"a number key", numberKey},
        {"a byte list with a later string", bytesThenText},
        {"a byte list with a later null", bytesThenNull},
        {"a character", BoxedValue<char16_t>("Char", u'x')},
        {"a 16-bit integer", BoxedValue<int16_t>("Int16", 3)},
        {"too deep", deepList},
    };
    for (const auto& c : managedCases)
        ExpectInvalidKeyValue([&] { ManagedObjectToPlatform(c.second); }, c.first);
    // The refusal has to come through the dictionary entry point as well when the bad value lies
    // below the top level.
    Hashtable* holder = NewTable();
    holder->Add(Text("key"), bytesThenText);
    ExpectInvalidKeyValue([&] { ManagedDictionaryToPlatform(holder); }, "a bad list inside a dictionary");
}

TEST_F(PlatformNotifications_Conversions, DatesRoundTripAndLocalTimesTurnUniversalInTokyo)
{
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv returned. Afterwards the pointer
    // serves only to tell an unset TZ from an empty one.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TZ", "Asia/Tokyo", 1);
    // Makes the C library read TZ again, so that local time follows the new zone.
    tzset();

    for (double seconds : {0.0, 1.0e9 + 0.123456789, -86400.5 + 1e-7, 631152000.0 / 3.0})
    {
        ShellPlistRef date = ShellPlist::Date(seconds);
        ShellPlistRef back = ManagedObjectToPlatform(PlatformObjectToManaged(date.get()));
        ASSERT_EQ(back->kind, ShellPlistKind::kDate);
        // A tick is 1e-7 seconds, so cutting off a fraction of a tick stays within this tolerance.
        EXPECT_LE(std::fabs(back->real - seconds), 1e-7) << seconds;
    }
    // 2020-01-01 09:00 in Tokyo is 00:00 universal time; an unspecified
    // time counts as local too.
    const int64_t midnightUtc = 637134336000000000LL;
    // Nine hours are 9 * 3600 * 10,000,000 = 324,000,000,000 ticks. Tokyo keeps this offset all
    // year, so no daylight saving rule comes in.
    const int64_t nineInTokyo = midnightUtc + 9LL * 3600 * 10000000;
    const double expected = static_cast<double>(midnightUtc - kReferenceDateTicks) / 10000000.0;
    EXPECT_EQ(ManagedObjectToPlatform(BoxedDateTime(nineInTokyo, System::DateTimeKind::Local))->real, expected);
    EXPECT_EQ(ManagedObjectToPlatform(BoxedDateTime(nineInTokyo, System::DateTimeKind::Unspecified))->real, expected);
    EXPECT_EQ(ManagedObjectToPlatform(BoxedDateTime(midnightUtc, System::DateTimeKind::Utc))->real, expected);

    // A TZ that was unset is removed again and not set to an empty text, which the C library would
    // treat as a zone setting of its own.
    if (previous != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(PlatformNotifications_Conversions, HeaderUtilitiesFillADictionaryInTheGivenOrder)
{
    ShellPlistRef headers = NewPlatformDictionaryWithCapacity(3);
    SetPlatformDictionaryStringEntry(headers.get(), "Accept", "*/*");
    SetPlatformDictionaryStringEntry(headers.get(), "X-Id", "1");
    // Setting a key a second time replaces its value in place: "Accept" stays at index 0 and no
    // third entry appears.
    SetPlatformDictionaryStringEntry(headers.get(), "Accept", "text/plain");
    // A null key adds nothing and raises nothing, which is why four calls leave two entries.
    SetPlatformDictionaryStringEntry(headers.get(), nullptr, "ignored");
    ASSERT_EQ(headers->entries.size(), 2u);
    EXPECT_EQ(headers->entries[0].first->text, "Accept");
    EXPECT_EQ(PlatformStringToEngineString(headers->entries[0].second.get()), "text/plain");
    EXPECT_EQ(PlatformStringToEngineString(headers->Get("X-Id").get()), "1");
    EXPECT_EQ(ManagedStringToPlatformString(nullptr), nullptr);
}

TEST_F(PlatformNotifications_Conversions, ExplicitInterfaceMembersServeWhenPlainOnesAreMissing)
{
    // Both lists have the same wrapper class, so only their elements can decide that one becomes
    // Data and the other an array.
    ExplicitList* bytes = mr::New<ExplicitList>();
    bytes->items = NewList();
    baselib::ArrayListAdd(bytes->items, BoxedValue<uint8_t>("Byte", 4));
    baselib::ArrayListAdd(bytes->items, BoxedValue<uint8_t>("Byte", 2));
    ExplicitList* texts = mr::New<ExplicitList>();
    texts->items = NewList();
    baselib::ArrayListAdd(texts->items, Text("x"));
    ExplicitDictionary* dictionary = mr::New<ExplicitDictionary>();
    dictionary->table = NewTable();
    dictionary->table->Add(Text("bytes"), bytes);
    dictionary->table->Add(Text("texts"), texts);

    // The wrappers register no plainly named methods, so the conversion has to reach the contents
    // through the qualified ones: the dictionary's enumerator first, then its keys and values,
    // then the items of each list.
    ShellPlistRef converted = ManagedObjectToPlatform(dictionary);
    ShellPlistRef expected = Dict({{Key("bytes"), ShellPlist::Data({4, 2})}, {Key("texts"), List({ShellPlist::String("x")})}});
    EXPECT_TRUE(ShellPlistEqual(converted.get(), expected.get()));
}
