// libFuzzer target for the save file's reader (SaveManager::DecodeSaveText:
// Base64, AES-ECB with PKCS#7 padding under the game's key, UTF-8, then the
// SaveData JSON reader with its depth, type, key and id checks). The first
// byte picks what the rest is: bit 0 clear, the JSON text, enciphered here
// so that every input reaches the tree checks; set, the raw file text.
//
// A refused text must come with a reason; an accepted tree must write JSON
// that reads back to the same JSON (nothing accepted is lost or changed on
// the next save).
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> the target writes a new save's
// JSON and its file text there.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Core/GameCipher.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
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

SaveData* SeedTree()
{
    SaveData* data = SaveData::New(mr::StringFromUtf8("device"), mr::StringFromUtf8("01/02/2026 03:04:05"));
    GroupRecord* group = GroupRecord::New();
    group->reachedNodes->Add(3);
    LevelRecord* level = LevelRecord::New(101);
    level->objectStates->set_Item(SaveKey(4), IdSet::New(4));
    PlacedTower* tower = mr::New<PlacedTower>();
    tower->id = 4, tower->x = 1.5f;
    level->positions->set_Item(SaveKey(4), tower);
    group->levels->set_Item(SaveKey(101), level);
    data->groups->set_Item(SaveKey(1), group);
    data->holders->set_Item(SaveKey(2), IdSetWrapper::New(2));
    return data;
}

int WriteSeeds(const char* folder)
{
    SaveData* tree = SeedTree();
    const std::string json = std::string(1, '\0') + SaveDataToJson(tree);
    std::string fileText, error;
    if (!SaveManager::EncodeSaveText(tree, fileText, error))
        Fail("the seed save could not be enciphered", error.c_str());
    fileText.insert(fileText.begin(), '\1');
    int written = 0;
    written += WriteSeedFile(std::string(folder) + "/json", reinterpret_cast<const uint8_t*>(json.data()), json.size()) ? 1 : 0;
    written += WriteSeedFile(std::string(folder) + "/file", reinterpret_cast<const uint8_t*>(fileText.data()), fileText.size()) ? 1 : 0;
    return written;
}

void CheckDecoded(const std::string& fileText)
{
    std::string error;
    SaveData* tree = SaveManager::DecodeSaveText(fileText, error);
    if (tree == nullptr)
    {
        if (error.empty())
            Fail("a save text was refused without a reason");
        return;
    }
    const std::string json = SaveDataToJson(tree);
    SaveData* reread = SaveDataFromJson(json.data(), json.size(), error);
    if (reread == nullptr)
        Fail("an accepted save writes JSON its reader refuses", error.c_str());
    if (SaveDataToJson(reread) != json)
        Fail("an accepted save changes when written and read again");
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
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0)
    {
        std::vector<uint8_t> sealed;
        if (!GameAesEcbEncrypt(GameCipherKey(), reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), sealed))
            Fail("the game's key does not encipher");
        CheckDecoded(GameBase64Encode(sealed.data(), sealed.size()));
    }
    else
        CheckDecoded(rest);
    return 0;
}
