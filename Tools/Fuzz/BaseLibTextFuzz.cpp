// libFuzzer target for the base class library's texts that may come from
// data: type names (Type.GetType) and composite format texts (String.Format).
// The first byte picks what the rest is: bit 0 clear, a type name; set, a
// format text over a fixed set of arguments (numbers, a string, null, an
// enum, a boolean, a type); bit 1 reads the rest as UTF-16 units, else as
// UTF-8.
//
// A found type must read back from its assembly-qualified name; a name not
// found raises TypeLoadException when asked to; a format either gives a text
// (the same text when it holds no brace) or raises FormatException, or
// OutOfMemoryException past the longest text; any other exception fails.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/BaseLib/StringFormat.h"
#include "Kits/BaseLib/TypeNames.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
ManagedArrayOf<ManagedObject*>* s_Arguments = nullptr;

template<class T>
ManagedObject* Box(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

void Prepare()
{
    if (!baselib::RegisterBaseLibrary() || !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
        Fail("the managed runtime did not start");
    // The arguments live in a registered root for the whole run.
    static ManagedObject* root = nullptr;
    mr::RegisterStaticRoot(&root);
    s_Arguments = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 10));
    root = s_Arguments;
    ManagedObject* values[] = {
        Box<int32_t>(42),
        Box(-1.5),
        mr::StringFromUtf8("text"),
        nullptr,
        Box(System::Reflection::BindingFlags::Public),
        Box(Bool{1}),
        baselib::TypeOf(mr::ClassOf<System::Reflection::MethodInfo>()),
        Box(0.1f),
        Box<int64_t>(INT64_MIN),
        Box<uint8_t>(255),
    };
    for (int i = 0; i < 10; ++i)
        s_Arguments->Data()[i] = values[i];
    // The runtime's records are reached only through the collector's blocks:
    // show them to the leak checker, which looks after every input.
    mr::HeapRegisterWithLeakChecker();
}

int WriteSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        uint8_t mode;
        const char* text;
    } seeds[] = {
        {"type-qualified", 0, "QuarnEngine.Camera, QuarnEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"},
        {"type-core", 0, "System.Reflection.MethodInfo, mscorlib"},
        {"type-generic", 0, "System.Collections.Generic.List`1"},
        {"type-nested", 0, "Outer+Inner+Deeper, SomeAssembly"},
        {"format-items", 1, "{0:F3}, {1,8:N2} [{2,-6}] {3}{4:X} {5} {6}"},
        {"format-escapes", 1, "{{0}} }}{7:E2}{{ {8:D20} {9:x4}"},
        {"format-general", 1, "{1:G17} {7:R} {0:P1} {4:D} {4:G}"},
    };
    int written = 0;
    for (const auto& seed : seeds)
    {
        std::vector<uint8_t> bytes{seed.mode};
        bytes.insert(bytes.end(), seed.text, seed.text + strlen(seed.text));
        written += WriteSeedFile(std::string(folder) + "/seed-" + seed.name, bytes) ? 1 : 0;
    }
    return written;
}

bool IsRaised(ManagedObject* exception, const char* name)
{
    return exception != nullptr && strcmp(exception->klass->name, name) == 0 &&
           strcmp(exception->klass->nameSpace, "System") == 0;
}

void CheckTypeName(ManagedString* name)
{
    System::Type* found = baselib::TypeGetType(name, false);
    ManagedObject* exception = nullptr;
    System::Type* again = nullptr;
    mr::CatchInto(&exception, [&] { again = baselib::TypeGetType(name, true); });
    if (again != found)
        Fail("asking to raise found another type");
    if (found == nullptr && !IsRaised(exception, "TypeLoadException"))
        Fail("a name not found did not raise TypeLoadException");
    if (found == nullptr)
        return;
    const std::string qualified = baselib::TypeNameOf(baselib::TypeGetClass(found), baselib::TypeNameForm::kAssemblyQualified);
    if (baselib::TypeGetType(mr::StringFromUtf8(qualified.c_str()), false) != found)
        Fail("a found type does not read back from its assembly-qualified name", qualified.c_str());
}

void CheckFormat(ManagedString* format)
{
    ManagedString* text = nullptr;
    ManagedObject* exception = nullptr;
    mr::CatchInto(&exception, [&] { text = baselib::StringFormat(format, s_Arguments); });
    if (exception != nullptr)
    {
        if (!IsRaised(exception, "FormatException") && !IsRaised(exception, "OutOfMemoryException"))
            Fail("formatting raised an exception other than FormatException", exception->klass->name);
        return;
    }
    bool braces = false;
    for (int32_t i = 0; i < format->length && !braces; ++i)
        braces = format->Chars()[i] == u'{' || format->Chars()[i] == u'}';
    if (!braces && !mr::StringEquals(text, format))
        Fail("a format without items changed");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ManagedString* text;
    if ((mode & 2) != 0)
    {
        const int32_t units = static_cast<int32_t>((size - 1) / 2);
        std::vector<char16_t> chars(static_cast<size_t>(units));
        if (units != 0)
            memcpy(chars.data(), data + 1, sizeof(char16_t) * static_cast<size_t>(units));
        text = mr::StringFromUtf16(chars.data(), units);
    }
    else
        text = mr::StringFromUtf8(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((mode & 1) == 0)
        CheckTypeName(text);
    else
        CheckFormat(text);
    return 0;
}
