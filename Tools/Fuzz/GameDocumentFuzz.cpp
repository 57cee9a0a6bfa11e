// libFuzzer target for the game's documents, which come from its resources:
// the level document reader and each data table's reader, and the
// play-session log of the persistent data folder, and the sound-effect
// table. The first byte picks the reader (its value modulo 9): 0 the level
// document, 1 to 5 the level, group, story, localized-text and grouped
// tables, 6 the JSON text table, 7 the play-session log, 8 the sound-effect
// table; the rest is the document's text (inputs up to 64 KiB).
//
// A level document either reads, and then the text the game writes of it
// reads back into a record that writes the same text, or is refused with
// InvalidOperationException and a message. A table either gives its entries
// or is refused with a message; the JSON table either loads or reports
// failure, never anything else. A play-session log either reads, and then
// the text written of its records reads back into the same text, or is
// refused with a message. The sound-effect table either reads, and then its
// text written by the game reads back into the same text, or is refused with
// InvalidOperationException.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> the target writes a document
// of each kind, made by the data builder's writers.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/PlaySessionReport.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/Localization.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/DataBuilder/GameTableWriter.h"
#include "Tools/DataBuilder/LevelDocumentWriter.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// The JSON table logs what it refuses; the target drops the messages.
void DropLog(QuarnEngine::LogType, ManagedString*, QuarnEngine::Object*) {}

void Prepare()
{
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &DropLog);
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterGameAudio();
    RegisterGameAssembly();
    if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr) || mr::ImageLoad("QuarnEngine") == nullptr || mr::ImageLoad("Game") == nullptr)
        Fail("the managed runtime did not start");
}

int WriteSeeds(const char* folder)
{
    LevelDocumentDesc level;
    level.schemaNamespaces = true;
    level.elements.push_back({"Hero", {{"prefab", "Hero"}, {"x", "-4"}, {"lightCount", "1"}}});
    level.elements.push_back({"Tower", {{"prefab", "Tower"}, {"towerUID", "3"}, {"linkA", "1"}}});
    LevelElementDesc gate{"MapGate", {{"targetLevelID", "2"}, {"fadeInTime", "0.5"}}};
    gate.hasRequirements = true;
    gate.requirements = {{1, {3, 4}}};
    level.elements.push_back(gate);
    level.elements.push_back({"Water", {{"fallingOffset", "-1.5"}}});
    level.elements.push_back({"StoryPiect", {{"key", "a & b"}}});
    level.elements.push_back({"StoryTeller", {{"storyPieceID", "2"}}});
    level.elements.push_back({"Item", {{"prefab", "Rock"}}});
    std::string levelText, error;
    if (!WriteLevelDocumentText(level, levelText, error))
        Fail(error.c_str(), "the level seed");
    const std::string seeds[] = {
        levelText,
        WriteLevelInfoTable({{1, 0, 0, 0, 1, 0, 0, 1}, {2, 0, 0, 0, 0, 0, 0, 1}}),
        WriteGroupInfoTable({{1, 10, std::string("Wind"), 1, 0}}),
        WriteStoryTable({{1, std::string("s."), std::string("note"), std::string("t."), std::string("u.")}}),
        WriteLocTable({{"s.1", "a", "b", "c", "d"}, {"title", "T", "T", "T", "T"}}),
        WriteGroupedTable({GroupedRow{1, 2, {}, {}, {}, {}, {}, {}, {}, {}, {}}, GroupedRow{3, 2, {}, {}, {}, {}, {}, {}, {}, {}, {}}}),
        WriteJsonTextTable({{"0", {{"menu.start", "Start {0}"}}}, {"1", {{"menu.start", "{0}"}}}}),
        WritePlaySessionLogText({PlaySessionPieceValues{"12/18/2026 07:00:00", 101, 0, 2.0f, 1, 1, 2, 3, 4}}),
        WriteSfxTable({SfxRow{"Click"}, SfxRow{"Door", 0.25f, false, 3, 4, true}}),
    };
    int written = 0;
    for (int kind = 0; kind < 9; ++kind)
    {
        const std::string seed = std::string(1, static_cast<char>(kind)) + seeds[kind];
        written += WriteSeedFile(std::string(folder) + "/document" + std::to_string(kind), reinterpret_cast<const uint8_t*>(seed.data()),
                                 seed.size())
                       ? 1
                       : 0;
    }
    return written;
}

void FuzzLevel(const char* text, size_t size)
{
    ManagedObject* raised = nullptr;
    LevelData* level = nullptr;
    mr::CatchInto(&raised, [&] { level = ReadLevelDocument(text, size); });
    if (raised != nullptr)
    {
        if (std::string(raised->klass->name) != "InvalidOperationException")
            Fail(raised->klass->name, "the level reader raised");
        return;
    }
    const std::string written = WriteLevelDocument(level);
    LevelData* again = nullptr;
    mr::CatchInto(&raised, [&] { again = ReadLevelDocument(written.data(), written.size()); });
    if (raised != nullptr)
        Fail("the level reader refused what the game wrote");
    if (WriteLevelDocument(again) != written)
        Fail("a level read back from the game's own text writes another text");
}

void FuzzTable(const GameXmlRecord& entry, const char* text, size_t size)
{
    std::string error;
    ManagedObject* raised = nullptr;
    System::Collections::Generic::List<ManagedObject*>* entries = nullptr;
    mr::CatchInto(&raised, [&] { entries = ReadGameTable(std::string(text, size), entry, error); });
    if (raised != nullptr)
        Fail(raised->klass->name, "a table reader raised");
    if (entries == nullptr && error.empty())
        Fail("a table was refused without a message");
}

void FuzzJson(const char* text, size_t size)
{
    ManagedObject* raised = nullptr;
    mr::CatchInto(&raised, [&] {
        JsonTextTable* table = mr::New<JsonTextTable>();
        if (table->LoadFromText(mr::StringFromUtf8(text, size)).IsTrue() && table->texts == nullptr)
            Fail("a JSON table loaded without its texts");
    });
    if (raised != nullptr)
        Fail(raised->klass->name, "the JSON table raised");
}

void FuzzPlaySessionLog(const char* text, size_t size)
{
    std::vector<PlaySessionPieceValues> pieces;
    std::string error;
    if (!ParsePlaySessionLog(std::string(text, size), pieces, error))
    {
        if (error.empty())
            Fail("a play-session log was refused without a message");
        return;
    }
    const std::string written = WritePlaySessionLogText(pieces);
    std::vector<PlaySessionPieceValues> again;
    if (!ParsePlaySessionLog(written, again, error))
        Fail("the play-session log reader refused what the game wrote");
    if (WritePlaySessionLogText(again) != written)
        Fail("a play-session log read back from the game's own text writes another text");
}

void FuzzSoundTable(const char* text, size_t size)
{
    ManagedObject* raised = nullptr;
    SfxTableData* table = nullptr;
    mr::CatchInto(&raised, [&] { table = ReadSoundTableDocument(text, size); });
    if (raised != nullptr)
    {
        if (std::string(raised->klass->name) != "InvalidOperationException")
            Fail(raised->klass->name, "the sound table reader raised");
        return;
    }
    const std::string written = WriteSoundTableDocument(table);
    SfxTableData* again = nullptr;
    mr::CatchInto(&raised, [&] { again = ReadSoundTableDocument(written.data(), written.size()); });
    if (raised != nullptr)
        Fail("the sound table reader refused what the game wrote");
    if (WriteSoundTableDocument(again) != written)
        Fail("a sound table read back from the game's own text writes another text");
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
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    switch (data[0] % 9)
    {
    case 0: FuzzLevel(text, length); break;
    case 1: FuzzTable(kLevelInfoEntryTable, text, length); break;
    case 2: FuzzTable(kGroupInfoEntryTable, text, length); break;
    case 3: FuzzTable(kStoryEntryTable, text, length); break;
    case 4: FuzzTable(kLocEntryTable, text, length); break;
    case 5: FuzzTable(kGroupedTableEntryTable, text, length); break;
    case 6: FuzzJson(text, length); break;
    case 7: FuzzPlaySessionLog(text, length); break;
    default: FuzzSoundTable(text, length); break;
    }
    return 0;
}
