// libFuzzer target for a text asset's contents as scripts read them: the
// input is the asset's bytes (files are untrusted: any bytes, zeros and
// malformed UTF-8 included), read through the text and bytes internal calls
// of QuarnEngine.TextAsset.
//
// The bytes must come back whole and unchanged; the text must be the
// contents up to the first zero byte, decoded with every malformed sequence
// replaced (never longer than one unit per byte, never holding a zero
// unit), and its UTF-8 form must decode to the same text again.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/ScriptingAPI/ResourcesBindings.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
TextAsset* s_Asset = nullptr;
ManagedObject* s_Wrapper = nullptr;

void Prepare()
{
    RegisterClasses({&NamedObject::RegisterClass, &TextAsset::RegisterClass});
    quarnapi::RegisterQuarnEngineAssembly();
    if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr) || mr::ImageLoad("QuarnEngine") == nullptr)
        Fail("the managed runtime did not start");
    s_Asset = CreateObjectOfClass<TextAsset>(CLASS_TextAsset);
    // The wrapper lives in a registered root for the whole run.
    static ManagedObject* root = nullptr;
    mr::RegisterStaticRoot(&root);
    s_Wrapper = mr::New<QuarnEngine::TextAsset>();
    root = s_Wrapper;
    ManagedObjectSetNative(s_Wrapper, s_Asset);
    mr::HeapRegisterWithLeakChecker();
}

int WriteSeeds(const char* folder)
{
    const std::string seeds[] = {
        std::string("<levels><level name=\"cave\"/></levels>\n"),
        std::string("ab\0cd", 5),
        std::string("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
        std::string("\xc3(\xa0\xa1\xe2\x28\xa1\xf0\x28\x8c\xbc\xf8\xa1\xa1\xa1\xa1\xed\xa0\x80"),
        std::string("{\"key\": [1, 2, 3]}"),
    };
    int written = 0;
    int index = 0;
    for (const std::string& seed : seeds)
        written += WriteSeedFile(std::string(folder) + "/seed-" + std::to_string(index++),
                                 std::vector<uint8_t>(seed.begin(), seed.end()))
                       ? 1
                       : 0;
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
    s_Asset->SetScriptText(reinterpret_cast<const char*>(data), size);

    ManagedArray* bytes = TextAssetGetBytes(s_Wrapper);
    if (bytes == nullptr || static_cast<size_t>(mr::ArrayLength(bytes)) != size)
        Fail("the bytes are not the asset's length");
    if (size != 0 && std::memcmp(mr::ArrayElementAddress(bytes, 0, 1), data, size) != 0)
        Fail("the bytes changed");

    ManagedString* text = TextAssetGetText(s_Wrapper);
    if (text == nullptr)
        Fail("no text");
    const size_t zero = static_cast<size_t>(std::find(data, data + size, 0) - data);
    if (static_cast<size_t>(text->length) > zero)
        Fail("the text is longer than the bytes before the first zero");
    for (int32_t i = 0; i < text->length; ++i)
    {
        if (text->Chars()[i] == 0)
            Fail("the text holds a zero unit");
    }
    const std::string utf8 = mr::StringToUtf8(text);
    ManagedString* again = mr::StringFromUtf8(utf8.data(), utf8.size());
    if (again == nullptr || again->length != text->length ||
        std::memcmp(again->Chars(), text->Chars(), sizeof(char16_t) * static_cast<size_t>(text->length)) != 0)
        Fail("the text does not read back from its UTF-8 form");
    return 0;
}
