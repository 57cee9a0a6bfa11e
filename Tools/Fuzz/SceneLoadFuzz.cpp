// libFuzzer target for a first scene as the player loads and plays it: the
// input is the whole "level0" file of the sample bundle. The engine is
// started once the way the player starts it in batch mode (the managed
// runtime with the sample game's assemblies, the file system, the persistent
// manager and the global managers of the sample's Data, the null device);
// every input is then written as the Data's "level0" and taken through the
// player's first-scene step (the file is checked, then loaded: objects read,
// repaired by their consistency checks and awoken, the previous scene
// unloaded) and one player-loop frame, in which the scripts run and the
// cameras are updated; then the scene's objects are unloaded as the next
// scene load unloads them.
//
// The sample bundle is written by the SampleData program of the same build
// (bin/SampleData beside bin/fuzz) into a temporary folder, which also holds
// the player's preferences and documents.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes the sample's own level0 there and two damaged copies that broke
// the player (each one bit flipped, found by what it means): a component-list
// entry of the camera's game object pointing nowhere (the camera is re-added
// by its own check and asks for the position of a transform not awoken yet),
// and the first game object's component count (its Transform is lost, a
// whole one added, and the loaded one comes back with its children).
//
// Built and run by run-fuzz.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/ShellEngineServices.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/BaseLib/BaseLib.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/SceneManager/PlayerSceneLoading.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
std::string s_Level0Path;
std::vector<uint8_t> s_SampleLevel0;

std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    uint8_t chunk[4096];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    std::fclose(file);
    return bytes;
}

// The sample's level0 with bit 1 of one byte flipped; unchanged when the
// offset is beyond it.
std::vector<uint8_t> Changed(size_t offset)
{
    std::vector<uint8_t> bytes = s_SampleLevel0;
    if (offset < bytes.size())
        bytes[offset] ^= 0x02;
    return bytes;
}

// Where a serialized file's object data starts (its header's big-endian
// data offset).
size_t DataOffset(const std::vector<uint8_t>& file)
{
    if (file.size() < 16)
        return file.size();
    return (size_t(file[12]) << 24) | (size_t(file[13]) << 16) | (size_t(file[14]) << 8) | size_t(file[15]);
}

// The path ID's low byte of the first Camera entry (class 20, file 0) of a
// component list in the object data; beyond the file when there is none.
size_t CameraEntryPathID(const std::vector<uint8_t>& file)
{
    for (size_t at = DataOffset(file); at + 16 <= file.size(); ++at)
    {
        static const uint8_t kHead[8] = {0x14, 0, 0, 0, 0, 0, 0, 0};
        bool match = std::memcmp(&file[at], kHead, sizeof(kHead)) == 0;
        for (size_t k = 9; match && k < 16; ++k)
            match = file[at + k] == 0;
        if (match)
            return at + 8;
    }
    return file.size();
}

int WriteSeeds(const char* folder)
{
    const std::string base = std::string(folder) + "/seed-level0";
    int written = WriteSeedFile(base + ".bin", s_SampleLevel0) ? 1 : 0;
    written += WriteSeedFile(base + "-camera-entry-lost.bin", Changed(CameraEntryPathID(s_SampleLevel0))) ? 1 : 0;
    // The high byte of the first game object's component count.
    written += WriteSeedFile(base + "-transform-lost.bin", Changed(DataOffset(s_SampleLevel0) + 1)) ? 1 : 0;
    return written;
}

void StartPlayerEngine()
{
    char pattern[] = "/tmp/quarn-scenefuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        Fail("cannot make a temporary folder");
    const std::string folder = pattern;
    const std::string bundle = folder + "/bundle";
    const std::string command =
        "'" + ProgramFolder() + "/../SampleData' '" + bundle + "' >'" + folder + "/sampledata.txt' 2>&1";
    if (std::system(command.c_str()) != 0)
        Fail("the SampleData program (bin/SampleData) did not write the sample bundle", command.c_str());
    s_Level0Path = bundle + "/Data/level0";
    s_SampleLevel0 = ReadWholeFile(s_Level0Path);
    if (s_SampleLevel0.empty())
        Fail("the sample bundle has no level0", s_Level0Path.c_str());
    const std::string home = folder + "/home";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    // The player's program entry and start-up, in batch mode.
    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    static char program[] = "SceneLoadFuzz";
    static char batchMode[] = "-batchmode";
    static char* arguments[] = {program, batchMode};
    EngineReadCommandLine(2, arguments);
    InstallShellEngineServices(bundle.c_str());
    EngineStartNoGraphics(bundle.c_str());
    EngineStartGraphics();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&StartPlayerEngine, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteSeedFile(s_Level0Path, data, size))
        Fail("cannot write level0", s_Level0Path.c_str());
    // The player's first-scene step: a level0 that does not open ends the
    // player (checked ahead here, so that the runtime scene the step makes
    // first is only made for a load, which forgets the previous ones); one
    // that opens is loaded, repaired and awoken, then played for a frame.
    if (!CheckFirstSceneFile().empty() || !PlayerFinishStartup())
        return 0;
    EngineRunFrame();
    // The scene goes again as the next scene load would take it, so that
    // every input stands alone: a fault in taking a damaged scene down is
    // the fault of the input that made it.
    UnloadPreviousSceneObjects();
    // What stays linked as active must still be alive: a game object
    // destroyed while linked is read here, by the input that left it.
    for (GameObjectListNode* head : {GameObject::GetActiveTaggedList(), GameObject::GetActiveUntaggedList()})
    {
        for (GameObjectListNode* node = head != nullptr ? head->next : nullptr; node != nullptr && node != head;
             node = node->next)
        {
            if (node->owner == nullptr || !node->owner->IsActive())
                Fail("a game object linked as active is not active");
        }
    }
    return 0;
}
