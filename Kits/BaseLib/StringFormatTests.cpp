/*
 * Checks composite formatting, the ToString family and the string operations against literal
 * expected texts. Most formatting cases are rows of a table that run through the fixture's Format,
 * which boxes up the call and returns either the produced text or the raised exception as "Type:
 * message". Success and failure can therefore be compared the same way, and one table may mix
 * both. The overloads with fixed argument counts, the null arguments and the string operations are
 * called directly.
 */
#include <limits>
#include <locale>
#include <string>

#include "Kits/BaseLib/StringFormat.h"
#include "Kits/BaseLib/StringMethods.h"
#include "Kits/BaseLib/Testing/BaseLibTestClasses.h"
#include "Kits/BaseLib/ValueText.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"

namespace
{
// Adds short helpers for building managed values and for turning results back into std::string, so
// that a failed expectation prints readable text.
class BaseLib_StringFormat : public BaseLibFixture
{
protected:
    // The class comes from the static type V, so the type written at the call decides how the
    // value prints: Box<int8_t>(-1) and Box<int32_t>(-1) differ under "X".
    template<class V>
    static ManagedObject* Box(V value)
    {
        return mr::ValueBox(mr::ClassOf<V>(), &value);
    }

    static ManagedString* S(const char* text) { return mr::StringFromUtf8(text); }
    // A null result becomes "(null)", which keeps it apart from an empty string.
    static std::string Text(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }

    // Builds the managed argument array; a nullptr in the list stays a null element.
    static ManagedArrayOf<ManagedObject*>* Objects(std::initializer_list<ManagedObject*> objects)
    {
        auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(objects.size())));
        int32_t i = 0;
        for (ManagedObject* object : objects)
            array->Data()[i++] = object;
        return array;
    }

    // The formatted text, or what the format raised.
    static std::string Format(const char* format, std::initializer_list<ManagedObject*> args)
    {
        ManagedString* result = nullptr;
        // Goes through the array overload whatever the number of arguments. The format string and
        // the array are made inside the lambda, so anything raised there is reported too.
        const std::string raised = RaisedBy([&] { result = baselib::StringFormat(S(format), Objects(args)); });
        // RaisedBy gives an empty string when nothing was raised, and only then is result
        // meaningful.
        return raised.empty() ? Text(result) : raised;
    }
};

const char kBadFormat[] = "FormatException: Input string was not in a correct format.";
const char kBadIndex[] = "FormatException: Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
const char kBadSpecifier[] = "FormatException: Format specifier was invalid.";
}

TEST_F(BaseLib_StringFormat, ItemsAlignmentsAndEscapes)
{
    ManagedObject* word = S("ab");
    // The arguments are the same for each row: 0 is "ab", 1 a boxed 7, 2 null and 3 a Money, whose
    // text shows the format it was given. The row "[{0 , -4 }]" covers the three places where
    // spaces are accepted: after the index, after the comma and after the width.
    const struct
    {
        const char* format;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"{0}", "ab"},
        {"[{0,5}]", "[   ab]"},
        {"[{0,-5}]", "[ab   ]"},
        {"[{0,1}]", "[ab]"},
        {"[{0 , -4 }]", "[ab  ]"},
        {"{{{0}}}", "{ab}"},
        {"{{}}", "{}"},
        {"}}{{", "}{"},
        {"{1}{0}{1}", "7ab7"},
        {"{1:D3}", "007"},
        {"[{1,6:X2}]", "[    07]"},
        {"{2}|{2,3}|", "|   |"},              // null writes nothing, padded
        {"{0:anything}", "ab"},               // a string takes no format
        {"{3:a}}b{{c}", "money:a}b{c"},       // escapes inside an item's format
        {"{3}", "money:null"},
        {"{3:}", "money:null"},
    };
    // The format is added to the failure message because the rows share one expectation.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Format(c.format, {word, Box<int32_t>(7), nullptr, mr::New<Tests::Money>()})) << c.format;
}

TEST_F(BaseLib_StringFormat, BadItemsRaiseAndProduceNothing)
{
    // Two arguments are passed, so index 2 is the first one out of range. The rows around
    // 1,000,000 separate the two errors: 1000000 passes the parser's limit and then fails against
    // the argument count, while 1000001 is refused while its digits are read. The last row shows
    // that a good item before the bad one does not yield a partial result.
    const struct
    {
        const char* format;
        const char* raised;
    } cases[] = {
        {"{", kBadFormat},
        {"}", kBadFormat},
        {"a}b", kBadFormat},
        {"{0}}", kBadFormat},
        {"{0", kBadFormat},
        {"{0,", kBadFormat},
        {"{0,}", kBadFormat},
        {"{0,-}", kBadFormat},
        {"{0:F2", kBadFormat},
        {"{0:}}", kBadFormat},
        {"{0:a{b}", kBadFormat},
        {"{a}", kBadFormat},
        {"{ 0}", kBadFormat},
        {"{-1}", kBadFormat},
        {"{0;1}", kBadFormat},
        {"{2}", kBadIndex},
        {"{1000000}", kBadIndex},
        {"{1000001}", kBadFormat},
        {"{99999999999999999999}", kBadFormat},
        // Limits on what data may ask for, checked before anything is made.
        {"{0,1000001}", kBadFormat},
        {"{0,-1000001}", kBadFormat},
        {"{0,99999999999999}", kBadFormat},
        {"{1:F100}", kBadSpecifier},
        {"{1:Q}", kBadSpecifier},
        {"{1:0.00}", kBadSpecifier},
        {"ok {0} then {", kBadFormat},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.raised, Format(c.format, {S("x"), Box<int32_t>(1)})) << c.format;

    // The largest alignment is taken.
    EXPECT_EQ(1000000, static_cast<int>(Format("{0,1000000}", {S("x")}).size()));
    // RaisedBy shows the type with nothing after the colon here, so the parameter's name is not
    // part of the expectation.
    EXPECT_EQ("ArgumentNullException: ", RaisedBy([] { baselib::StringFormat(nullptr, S("x")); }));
    // The cast picks the array overload; a bare nullptr would fit the single-object overload as
    // well and be ambiguous.
    EXPECT_EQ("ArgumentNullException: ", RaisedBy([] { baselib::StringFormat(S("{0}"), static_cast<ManagedArrayOf<ManagedObject*>*>(nullptr)); }));
    // An exception of an argument's own text passes through.
    ManagedObject* grumpy = mr::New<Tests::Grumpy>();
    EXPECT_EQ("InvalidOperationException: no text", RaisedBy([&] { baselib::StringFormat(S("{0}"), grumpy); }));
}

TEST_F(BaseLib_StringFormat, ArgumentsWriteTheirOwnText)
{
    // Both components are exact in binary, so the expected text does not depend on rounding.
    Tests::Vec2 vector{1.5f, -2.0f};
    // Hex output follows the size of the boxed type: int8_t -1 gives "FF", the one-byte Tiny gives
    // "01", and Suit -5 gives the eight digits "FFFFFFFB", which is 2^32 - 5. An enum value with a
    // name prints that name under "{0}" and "G", and one without, such as 7, prints its number. A
    // row may also expect an exception text, as the enum with "N" does.
    const struct
    {
        ManagedObject* value;
        const char* format;
        const char* expected;
    } cases[] = {
        {Box(0.1f), "{0}", "0.1"},
        {Box(1.0f / 3.0f), "{0}", "0.3333333"},
        {Box(1e7f), "{0}", "1E+07"},
        {Box(0.1), "{0:R}", "0.1"},
        {Box(-0.0), "{0}", "0"},
        {Box(std::numeric_limits<double>::quiet_NaN()), "{0,5}", "  NaN"},
        {Box(-std::numeric_limits<float>::infinity()), "{0}", "-Infinity"},
        {Box<int64_t>(-5), "{0:N0}", "-5"},
        {Box<uint8_t>(200), "{0:X}", "C8"},
        {Box<int8_t>(-1), "{0:X}", "FF"},
        {Box<uint16_t>(65535), "{0}", "65535"},
        {Box(Bool{1}), "{0}", "True"},
        {Box(Bool{0}), "{0:F2}", "False"},
        {Box(u'x'), "{0}", "x"},
        {Box(reinterpret_cast<void*>(42)), "{0:D4}", "0042"},
        {Box(System::UIntPtr{43}), "{0}", "43"},
        {Box(Tests::Suit::Spades), "{0}", "Spades"},
        {Box(Tests::Suit::Spades), "{0:G}", "Spades"},
        {Box(Tests::Suit::Spades), "{0:D}", "3"},
        {Box(Tests::Suit::Spades), "{0:X}", "00000003"},
        {Box(Tests::Suit::Minus), "{0}", "Minus"},
        {Box(static_cast<Tests::Suit>(7)), "{0}", "7"},
        {Box(static_cast<Tests::Suit>(-5)), "{0:x}", "FFFFFFFB"},
        {Box(Tests::Tiny::One), "{0:X}", "01"},
        {Box(Tests::Suit::Hearts), "{0:N}", "FormatException: Format String can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\"."},
        {Box(vector), "{0}", "(1.5, -2)"},                // a value type's own text
        {Box(Tests::Plain{3}), "{0}", "Tests.Plain"},      // the class name by default
        {mr::New<Tests::Dog>(), "{0}", "Tests.Dog"},
        {mr::New<Tests::Collar>(), "{0}", "Tests.Animal+Collar"},
        {mr::ObjectNew(mr::ClassOf<Tests::Money>()), "{0:C2}", "money:C2"},
    };
    // The class name is added because several rows share the format "{0}".
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Format(c.format, {c.value})) << c.format << " for " << c.value->klass->name;

    // The one-, two- and three-argument forms.
    EXPECT_EQ("a", Text(baselib::StringFormat(S("{0}"), S("a"))));
    // These calls bypass the fixture's Format to reach the overloads that take separate arguments.
    EXPECT_EQ("a-b", Text(baselib::StringFormat(S("{0}-{1}"), S("a"), S("b"))));
    EXPECT_EQ("c b a", Text(baselib::StringFormat(S("{2} {1} {0}"), S("a"), S("b"), S("c"))));
    // Three arguments make 2 the last valid index.
    EXPECT_EQ(kBadIndex, RaisedBy([] { baselib::StringFormat(S("{3}"), S("a"), S("b"), S("c")); }));
}

TEST_F(BaseLib_StringFormat, TextsAreTheSameUnderAnyLocale)
{
    // A lambda, so that the same formatting runs once before and once under the changed locale.
    const auto text = [] {
        return Format("{0:F3}, {1:N2}, {2}, {3:E2}", {Box(1.25f), Box(1234567.5), Box(0.5), Box(-1e-7)});
    };
    const std::string invariant = text();
    EXPECT_EQ("1.250, 1,234,567.50, 0.5, -1.00E-007", invariant);
    // Replaces only the decimal point. Code that wrote numbers through a stream with the global
    // locale would print "1,250" for the first item.
    struct CommaPoint : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it, so there is no delete here. global returns the
    // locale that was in force, which is needed to restore it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const std::string localised = text();
    // Restored before the comparison, so the changed locale does not outlive the formatting it is
    // meant for.
    std::locale::global(previous);
    EXPECT_EQ(invariant, localised);
}

TEST_F(BaseLib_StringFormat, ValuesToStringWithAndWithoutAFormat)
{
    EXPECT_EQ("-42", Text(baselib::ToString(int32_t{-42})));
    // The "0x" is put on by the test; "X" itself writes no prefix.
    EXPECT_EQ("0x2A", "0x" + Text(baselib::ToString(int32_t{42}, S("X"))));
    EXPECT_EQ("1.50", Text(baselib::ToString(1.5, S("F2"))));
    EXPECT_EQ("0.1", Text(baselib::ToString(0.1f)));
    // The largest 64-bit value would print as -1 if it were treated as signed.
    EXPECT_EQ("18446744073709551615", Text(baselib::ToString(UINT64_MAX)));
    // A Bool holding 7 rather than 1 still counts as true.
    EXPECT_EQ("True", Text(baselib::ToString(Bool{7})));
    EXPECT_EQ("z", Text(baselib::ToString(u'z')));
    EXPECT_EQ("Spades", Text(baselib::EnumToString(Tests::Suit::Spades)));
    EXPECT_EQ("3", Text(baselib::EnumToString(Tests::Suit::Spades, S("d"))));
    EXPECT_EQ(kBadSpecifier, RaisedBy([] { baselib::ToString(int32_t{1}, S("F1000")); }));
    // The overload taking a class can be handed a type that is no enum, which must raise instead
    // of printing 1.
    EXPECT_EQ("ArgumentException: Type provided must be an Enum.", RaisedBy([] { baselib::EnumToString(mr::ClassOf<int32_t>(), 1); }));

    // The object table's ToString of every kind, as compiled code calls it.
    EXPECT_EQ("7", Text(mr::ObjectToString(Box<int32_t>(7))));
    EXPECT_EQ("0.3333333", Text(mr::ObjectToString(Box(1.0f / 3.0f))));
    EXPECT_EQ("False", Text(mr::ObjectToString(Box(Bool{0}))));
    EXPECT_EQ("Minus", Text(mr::ObjectToString(Box(Tests::Suit::Minus))));
    // Without an override the text is the full class name, and for an array the element's name
    // with "[]".
    EXPECT_EQ("System.Object", Text(mr::ObjectToString(mr::New<ManagedObject>())));
    EXPECT_EQ("System.String[]", Text(mr::ObjectToString(mr::ArrayNew(mr::ClassOf<ManagedString>(), 0))));
}

TEST_F(BaseLib_StringFormat, StringOperationsAreOrdinal)
{
    EXPECT_EQ("ab", Text(baselib::StringConcat(S("a"), S("b"))));
    EXPECT_EQ("b", Text(baselib::StringConcat(static_cast<ManagedString*>(nullptr), S("b"))));
    // Both casts are needed: two bare nullptr arguments would fit the string and the object
    // overload equally.
    EXPECT_EQ("", Text(baselib::StringConcat(static_cast<ManagedString*>(nullptr), static_cast<ManagedString*>(nullptr))));
    EXPECT_EQ("abcd", Text(baselib::StringConcat(S("a"), S("b"), S("c"), S("d"))));
    EXPECT_EQ("7True", Text(baselib::StringConcat(Box<int32_t>(7), Box(Bool{1}))));
    // The boxed argument rules out the string overload, so this takes the object one, where null
    // adds nothing.
    EXPECT_EQ("x1", Text(baselib::StringConcat(S("x"), nullptr, Box<int32_t>(1))));
    auto* strings = static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), 3));
    strings->Data()[0] = S("p");
    // Slot 1 is deliberately left unset and must join as a null string does.
    strings->Data()[2] = S("q");
    EXPECT_EQ("pq", Text(baselib::StringConcat(strings)));
    EXPECT_EQ("a0.5", Text(baselib::StringConcat(Objects({S("a"), nullptr, Box(0.5)}))));
    EXPECT_EQ("ArgumentNullException: ", RaisedBy([] { baselib::StringConcat(static_cast<ManagedArrayOf<ManagedString*>*>(nullptr)); }));

    // Each letter occurs twice, so a search from a later start can be told from one that begins at
    // 0.
    ManagedString* text = S("abcabc");
    EXPECT_EQ(1, baselib::StringIndexOf(text, u'b'));
    EXPECT_EQ(4, baselib::StringIndexOf(text, u'b', 2));
    EXPECT_EQ(-1, baselib::StringIndexOf(text, u'B'));
    // A start equal to the length is valid and finds nothing; 7, one further, raises below.
    EXPECT_EQ(-1, baselib::StringIndexOf(text, u'a', 6));
    EXPECT_EQ(2, baselib::StringIndexOf(text, S("ca")));
    EXPECT_EQ(3, baselib::StringIndexOf(text, S("abc"), 1));
    // The wanted text differs only in its last unit, and starts beyond index 2 leave too little
    // room for it.
    EXPECT_EQ(-1, baselib::StringIndexOf(text, S("abcd")));
    EXPECT_EQ(6, baselib::StringIndexOf(text, S(""), 6));
    EXPECT_EQ(-1, baselib::StringIndexOf(S("\xC3\xA9"), S("e"))); // no culture: é is not e
    EXPECT_NE("", RaisedBy([&] { baselib::StringIndexOf(text, u'a', 7); }));
    EXPECT_NE("", RaisedBy([&] { baselib::StringIndexOf(text, u'a', -1); }));
    EXPECT_EQ("ArgumentNullException: ", RaisedBy([&] { baselib::StringIndexOf(text, nullptr); }));
    // Only the first 24 characters, "NullReferenceException: ", are compared, so the message may
    // vary.
    EXPECT_EQ("NullReferenceException: ", RaisedBy([] { baselib::StringIndexOf(nullptr, u'a'); }).substr(0, 24));

    EXPECT_EQ("cabc", Text(baselib::StringSubstring(text, 2)));
    EXPECT_EQ("", Text(baselib::StringSubstring(text, 6)));
    // Compares pointers: the whole range returns the same string object, not an equal copy.
    EXPECT_EQ(text, baselib::StringSubstring(text, 0));
    EXPECT_EQ("bc", Text(baselib::StringSubstring(text, 1, 2)));
    EXPECT_EQ("", Text(baselib::StringSubstring(text, 6, 0)));
    EXPECT_EQ("ArgumentOutOfRangeException: startIndex cannot be larger than length of string.",
              RaisedBy([&] { baselib::StringSubstring(text, 7); }));
    // Start 5 leaves one character, so a length of 2 is refused although each number alone is
    // within the string.
    EXPECT_EQ("ArgumentOutOfRangeException: Index and length must refer to a location within the string.",
              RaisedBy([&] { baselib::StringSubstring(text, 5, 2); }));
    EXPECT_NE("", RaisedBy([&] { baselib::StringSubstring(text, 1, -1); }));

    EXPECT_TRUE(baselib::StringIsNullOrEmpty(nullptr));
    EXPECT_TRUE(baselib::StringIsNullOrEmpty(S("")));
    EXPECT_FALSE(baselib::StringIsNullOrEmpty(S(" ")));
}
