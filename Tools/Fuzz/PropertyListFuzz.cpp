// libFuzzer target for the notification glue's property-list handling: the
// input describes a tree of platform values (dictionaries with keys of any
// kind, arrays, strings, data up to 16 KiB or just over the 1 MiB limit,
// dates of any double, numbers of any one- or two-character encoding and
// values of no convertible kind), nested up to 40 levels, at most 4096 nodes.
// Each tree goes through remote-payload parsing and the conversion to
// managed objects; what converts must convert back, and converting that
// again must give the same values (dates within a microsecond's rounding).
// Every refusal must be QuarnException "Invalid key/value type.".
//
// Built and run by run-fuzz.sh.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Platform/iOS/Notifications/Notifications.h"
#include "Runtime/Platform/iOS/Notifications/PlistConversions.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// The root counts as depth 1, so containers can sit at depths 1 to 39 and whatever is built at
// depth 40 is a leaf.
const int kMaxTreeDepth = 40;
const int kMaxTreeNodes = 4096;

// Reads past the end give zeros instead of failing, so an input cut off anywhere still describes a
// whole tree. The bytes are borrowed and must outlive the reader.
class ByteSource
{
public:
    ByteSource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_Position(0) {}
    uint8_t Next() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    bool Empty() const { return m_Position >= m_Size; }
    // Takes sizeof(T) bytes in the machine's own byte order, with zeros for those past the end. T
    // must be trivially copyable. Since any bit pattern can come out, a double may be NaN or
    // infinite.
    template<class T>
    T Value()
    {
        T value{};
        uint8_t bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = Next();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position;
};

// Builds one node and, through recursion, what hangs below it. The counter is shared by the whole
// tree and goes up on entry, so siblings and their descendants draw on one budget.
ShellPlistRef MakeTree(ByteSource& source, int depth, int& nodes)
{
    ++nodes;
    const uint8_t selector = source.Next();
    // Emptiness is tested after the selector is read, so a selector that is the last byte makes a
    // leaf. This also ends the recursion once the input runs out.
    const bool leafOnly = depth >= kMaxTreeDepth || nodes >= kMaxTreeNodes || source.Empty();
    // The leaf form reaches cases 2 to 6 only, never a container. Selector 9, for example,
    // normally gives 9 % 8 = 1, an array, but as a leaf gives 2 + 9 % 5 = 6.
    switch (leafOnly ? 2 + selector % 5 : selector % 8)
    {
    case 0:
    {
        ShellPlistRef dictionary = ShellPlist::Dictionary();
        // Up to five entries share eight possible letter keys, so duplicate keys do occur.
        const int count = source.Next() % 6;
        for (int i = 0; i < count && nodes < kMaxTreeNodes; ++i)
        {
            // Mostly string keys; now and then a key of another kind.
            ShellPlistRef key = source.Next() % 16 == 0 ? MakeTree(source, depth + 1, nodes)
                                                         : ShellPlist::String(std::string(1, static_cast<char>('a' + source.Next() % 8)));
            // The key is complete before this call, so its bytes come ahead of the value's. On
            // exhausted input the key's choice byte reads as 0, and MakeTree then supplies an
            // empty string as the key.
            dictionary->Set(key, MakeTree(source, depth + 1, nodes));
        }
        return dictionary;
    }
    case 1:
    {
        ShellPlistRef array = ShellPlist::Array();
        const int count = source.Next() % 6;
        for (int i = 0; i < count && nodes < kMaxTreeNodes; ++i)
            array->Add(MakeTree(source, depth + 1, nodes));
        return array;
    }
    case 2:
    {
        // The bytes are taken as they come, so the text may hold zeros or be invalid UTF-8.
        std::string text;
        const int length = source.Next() % 16;
        for (int i = 0; i < length; ++i)
            text.push_back(static_cast<char>(source.Next()));
        return ShellPlist::String(text);
    }
    case 3:
    {
        const uint8_t size = source.Next();
        // One size byte stands for the block just over the limit, so the fuzzer needn't supply a
        // megabyte of input to reach that refusal.
        if (size == 255)
            return ShellPlist::Data(std::vector<uint8_t>(kPlistConversionMaxDataBytes + 1, 7));
        // The largest size here is 254 * 64 + 63 = 16319 bytes. Only the first 64 come from the
        // input; the rest stay zero.
        std::vector<uint8_t> bytes(static_cast<size_t>(size) * 64u + source.Next() % 64);
        for (size_t i = 0; i < bytes.size() && i < 64; ++i)
            bytes[i] = source.Next();
        return ShellPlist::Data(std::move(bytes));
    }
    case 4:
        return ShellPlist::Date(source.Value<double>());
    case 5:
    {
        // The modulus below must match the length of this table. The integer and the real are
        // drawn separately, so they need not agree with each other or with the encoding.
        static const char* const kEncodings[] = {"c", "d", "f", "i", "q", "s", "Q", "l", "", "ii"};
        const char* encoding = kEncodings[source.Next() % 10];
        return ShellPlist::Number(encoding, source.Value<int64_t>(), source.Value<double>());
    }
    case 6:
        return source.Next() % 4 == 0 ? ShellPlist::Other() : ShellPlist::Int32(source.Value<int32_t>());
    default:
        return source.Next() % 2 == 0 ? ShellPlist::Boolean(true) : ShellPlist::Double(source.Value<double>());
    }
}

// Equal values; dates within the rounding of a tick through a double.
bool Equivalent(const ShellPlist* a, const ShellPlist* b)
{
    // Two nulls are equal. In the other cases that get here the pointers differ, so the result is
    // false.
    if (a == nullptr || b == nullptr || a->kind != b->kind)
        return a == b;
    // The tolerance is 1e-6 up to magnitude 1 and grows with the value after that: 1e-3 for 1000.
    // A NaN or infinite date fails even against itself, because the difference is NaN.
    if (a->kind == ShellPlistKind::kDate)
        return std::fabs(a->real - b->real) <= 1e-6 * std::fmax(1.0, std::fabs(a->real));
    if (a->kind == ShellPlistKind::kArray)
    {
        if (a->items.size() != b->items.size())
            return false;
        for (size_t i = 0; i < a->items.size(); ++i)
        {
            if (!Equivalent(a->items[i].get(), b->items[i].get()))
                return false;
        }
        return true;
    }
    if (a->kind == ShellPlistKind::kDictionary)
    {
        if (a->entries.size() != b->entries.size())
            return false;
        // Entries are compared by position, so a conversion must keep their order. Keys must match
        // exactly; the date tolerance applies only to values.
        for (size_t i = 0; i < a->entries.size(); ++i)
        {
            if (!ShellPlistEqual(a->entries[i].first.get(), b->entries[i].first.get()) ||
                !Equivalent(a->entries[i].second.get(), b->entries[i].second.get()))
                return false;
        }
        return true;
    }
    return ShellPlistEqual(a, b);
}

// Both the class and the message must match, so any other managed exception from the first
// conversion counts as a failure.
void CheckRefusal(const mr::RaisedException& raised)
{
    ManagedObject* exception = raised.Exception();
    if (exception == nullptr || std::strcmp(ManagedClassGetName(exception->klass), "QuarnException") != 0 ||
        mr::StringToUtf8(mr::ExceptionGetMessage(exception)) != "Invalid key/value type.")
        Fail(exception != nullptr ? mr::StringToUtf8(mr::ExceptionGetMessage(exception)).c_str() : "(none)",
             exception != nullptr ? ManagedClassGetName(exception->klass) : "a conversion raised nothing");
}

void Prepare()
{
    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    const char* argv[] = {"PropertyListFuzz"};
    if (!ManagedRuntimeStart("/tmp", "/tmp", 1, argv))
        Fail("the managed runtime did not start");
    ManagedImage* engine = ManagedDomainAssemblyOpen(quarnapi::kQuarnEngineAssemblyFileName);
    if (engine == nullptr)
        Fail("the engine's API assembly did not load");
    SetManagedAssemblyImages(&engine, 1);
    mr::HeapRegisterWithLeakChecker();
}

int WriteSeeds(const char* folder)
{
    // These bytes follow the reading order of MakeTree, so renumbering its cases or changing what
    // they read changes what the seeds mean. In the last seed each pair 1, 1 is an array of one
    // element.
    const std::vector<std::vector<uint8_t>> seeds = {
        {0, 3, 0, 'a', 2, 4, 'h', 'i', '!', '?', 0, 'b', 1, 2, 5, 2, 1, 2},
        {0, 2, 0, 'a', 0, 1, 0, 'b', 3, 0, 4, 1, 2, 3, 4},
        {1, 3, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 1, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 'z'},
    };
    int written = 0;
    int index = 0;
    // The index advances even when a write fails, so each seed keeps its file name.
    for (const std::vector<uint8_t>& seed : seeds)
        written += WriteSeedFile(std::string(folder) + "/seed-" + std::to_string(index++), seed) ? 1 : 0;
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteSource source(data, size);
    int nodes = 0;
    // An empty input needs no special case: it yields an empty string.
    ShellPlistRef tree = MakeTree(source, 1, nodes);

    RemoteNotificationRecord record;
    ParseRemoteNotificationPayload(tree.get(), record);
    if (record.userInfo != nullptr && (!tree->IsDictionary() || record.userInfo->entries.size() > tree->entries.size()))
        Fail("the user info holds more than the payload");

    // Declared outside the try block because the second round trip starts from it.
    ShellPlistRef once;
    try
    {
        // This result is not compared with the input tree; only the second trip is held to
        // equality.
        once = ManagedObjectToPlatform(PlatformObjectToManaged(tree.get()));
    }
    catch (const mr::RaisedException& raised)
    {
        CheckRefusal(raised);
        return 0;
    }
    // What converted once converts again, to the same values.
    try
    {
        // A refusal was acceptable for the raw tree but not here, since this tree came out of the
        // converter itself.
        ShellPlistRef twice = ManagedObjectToPlatform(PlatformObjectToManaged(once.get()));
        if (!Equivalent(once.get(), twice.get()))
            Fail("converting a converted tree changed it");
    }
    catch (const mr::RaisedException&)
    {
        Fail("a converted tree did not convert again");
    }
    return 0;
}
