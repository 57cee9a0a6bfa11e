// libFuzzer target for the texts the game reads back from its own storage:
// the save file's enciphered text (GameUtil.DecryptText: Base64, AES-ECB
// with PKCS#7 padding under the game's key, UTF-8) and record XML (the
// game's XML reader). The first byte picks what the rest is: bit 0 clear,
// an enciphered text (as Latin-1 characters); set, an XML document.
//
// A text that deciphers must encipher back to itself (Base64 is read only
// in its canonical form); one that does not raises FormatException,
// ArgumentException or the cryptographic error, nothing else. An XML
// document either gives a tree no deeper than the reader's limit or an
// error message.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> the target writes an
// enciphered save text and a record document there.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameRecordXml.h"
#include "Game/Core/GameUtil.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
void Prepare()
{
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterGameAssembly();
    if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr) || mr::ImageLoad("QuarnEngine") == nullptr || mr::ImageLoad("Game") == nullptr)
        Fail("the managed runtime did not start");
}

int WriteSeeds(const char* folder)
{
    const std::string sealed = mr::StringToUtf8(GameUtil::EncryptText(mr::StringFromUtf8("{\"group\":1,\"levels\":[3,4]}")));
    std::string cipherSeed(1, '\0');
    cipherSeed += sealed;
    const std::string xmlSeed = std::string(1, '\1') +
                                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Level><id>3</id><name>a &amp; b</name>"
                                "<ids><int>1</int></ids><!-- c --></Level>";
    int written = 0;
    written += WriteSeedFile(std::string(folder) + "/cipher", reinterpret_cast<const uint8_t*>(cipherSeed.data()), cipherSeed.size()) ? 1 : 0;
    written += WriteSeedFile(std::string(folder) + "/xml", reinterpret_cast<const uint8_t*>(xmlSeed.data()), xmlSeed.size()) ? 1 : 0;
    return written;
}

int Depth(const GameXmlElement& element)
{
    int deepest = 0;
    for (const GameXmlElement& child : element.children)
        deepest = std::max(deepest, Depth(child));
    return deepest + 1;
}

void FuzzCipherText(const uint8_t* data, size_t size)
{
    std::u16string units(data, data + size);
    ManagedString* text = mr::StringFromUtf16(units.data(), static_cast<int32_t>(units.size()));
    ManagedObject* raised = nullptr;
    ManagedString* plain = nullptr;
    mr::CatchInto(&raised, [&] { plain = GameUtil::DecryptText(text); });
    if (raised != nullptr)
    {
        const std::string name = raised->klass->name;
        if (name != "FormatException" && name != "ArgumentException" && name != "Exception")
            Fail(name.c_str(), "DecryptText raised");
        return;
    }
    ManagedString* again = GameUtil::EncryptText(plain);
    if (!mr::StringEquals(again, text))
        Fail("a deciphered text enciphers to another text");
}

void FuzzXml(const uint8_t* data, size_t size)
{
    GameXmlElement root;
    std::string error;
    if (GameXmlParse(reinterpret_cast<const char*>(data), size, root, error))
    {
        if (Depth(root) > 66)
            Fail("the XML tree is deeper than the reader's limit");
    }
    else if (error.empty())
        Fail("an XML document was refused without a message");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
        FuzzCipherText(data + 1, size - 1);
    else
        FuzzXml(data + 1, size - 1);
    return 0;
}
