/*
 * Checks how level documents are written, read, refused and loaded, using small texts built in
 * memory. A document starts either as a description that the data builder turns into text or as a
 * literal XML string; it is then read directly or registered as a text asset and loaded by
 * resource name. The tests look at the resulting records member by member, write them back to
 * compare text, or capture the raised exception and search its message. Tests on the shared
 * fixture use the managed runtime and its asset table, so an asset has to be registered before it
 * is loaded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Game/Core/GameDocumentXml.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/Testing/GameCoreTestSupport.h"
#include "Kits/BaseLib/Reflection.h"
#include "Tools/DataBuilder/LevelDocumentWriter.h"

namespace
{
using gametest::ClassNameOf;
using gametest::MessageOf;
using gametest::RaisedBy;
using gametest::Text;

// Gives null a visible text of its own, so that a failed comparison prints something readable and
// a missing member cannot pass for an empty one.
std::string LevelText(const ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : "(null)";
}

// Every element kind: one with its members given, one with its defaults.
LevelDocumentDesc EveryKind()
{
    // The Item comes first here although a level document holds its items last. The later byte
    // comparison therefore also proves that the data builder puts the elements into document
    // order.
    LevelDocumentDesc desc;
    desc.elements.push_back({"Item", {{"prefab", "Rock"}, {"x", "1.25"}, {"scale_y", "-1"}}});
    desc.elements.push_back({"Hero", {{"prefab", "Hero"}, {"x", "-4"}, {"y", "1.5"}, {"rot", "90"}, {"lightCount", "2"}}});
    // The spaces in linkB and the empty markFlag are deliberate: text members must come back
    // untrimmed, and an empty text must stay apart from a null one.
    desc.elements.push_back({"Tower",
                             {{"prefab", "Tower"}, {"lightCount", "3"}, {"towerUID", "7"}, {"optionFlag", "true"},
                              {"optionValue", "-5"}, {"linkA", "2"}, {"linkB", " 4 "}, {"stateCode", "1"}, {"markFlag", ""}, {"holderId", "9"}}});
    desc.elements.push_back({"Tower", {{"prefab", "Tower"}}});
    // optionA is left out while optionB is given, so a reader that mixed up the two would be
    // noticed.
    LevelElementDesc gate{"MapGate",
                          {{"prefab", "Gate"}, {"mapGateID", "1"}, {"targetLevelID", "2"}, {"targetLevelGateID", "3"},
                           {"isTriggered", "true"}, {"isShowXEnter", "true"}, {"fadeInTime", "0.5"}, {"fadeOutTime", "1"},
                           {"facesRight", "true"}, {"optionB", "true"}}};
    gate.spawnX = 0.5f;
    gate.spawnY = -2.25f;
    // This flag, apart from the list itself, asks for a requirements element. The bare MapGate
    // below leaves it alone, and its requirements read back as null.
    gate.hasRequirements = true;
    // The second requirement has no ids. It must read back as an array of length 0, so code
    // walking the ids needs no null check for it.
    gate.requirements = {{1, {1, 2}}, {4, {}}};
    desc.elements.push_back(gate);
    desc.elements.push_back({"MapGate", {}});
    desc.elements.push_back({"SaveNode", {{"saveNodeID", "5"}, {"optionA", "true"}}});
    desc.elements.push_back({"Water", {{"fallingOffset", "-3.5"}, {"fallLevelId", "6"}}});
    desc.elements.push_back({"Destination", {{"value", "8"}}});
    desc.elements.push_back({"Footboard", {{"value", "1"}}});
    desc.elements.push_back({"Footboard", {}});
    // The key holds characters that XML reserves, so both writers have to escape them alike and
    // the reader has to restore them.
    desc.elements.push_back({"StoryPiect", {{"key", "story.a & <b>"}}});
    desc.elements.push_back({"StoryTeller", {{"value", "3"}, {"storyPieceID", "12"}}});
    desc.elements.push_back({"StoryTeller", {{"triggerEvent", "4"}, {"controlFlag", "0"}, {"optionA", "false"}, {"optionB", "true"}}});
    return desc;
}

// The text is returned even when the writer refuses the description: a fatal assertion cannot be
// used in a function that returns a value, so the failure is recorded with its reason and the test
// goes on.
std::string Written(const LevelDocumentDesc& desc)
{
    std::string text, error;
    EXPECT_TRUE(WriteLevelDocumentText(desc, text, error)) << error;
    return text;
}

// Goes straight to the reader with an explicit length, without the asset table, so a refusal
// reaches the caller as the reader's own exception.
LevelData* Read(const std::string& text)
{
    return ReadLevelDocument(text.data(), text.size());
}

// Supplies the reflection type that tells GameUtil::LoadXmlResource which kind of document to
// read.
class Game_LevelDocument : public gametest::GameCoreTest
{
protected:
    System::Type* LevelType() { return baselib::TypeOf(mr::ClassOf<LevelData>()); }
};

// Takes one document through the whole circle: description to text, text to records by way of the
// resource loader, then records back to text in memory and on disk.
TEST_F(Game_LevelDocument, WriterDocumentsOfEveryKindReadIntoTheirRecordsAndWriteBackTheSameBytes)
{
    const std::string text = Written(EveryKind());
    gametest::AddTextAsset("LevelFiles/Level1", text);
    auto* level = static_cast<LevelData*>(GameUtil::LoadXmlResource(Text("LevelFiles/Level1"), LevelType()));
    ASSERT_NE(level, nullptr);

    // Pointers and array lengths are checked with ASSERT before they are used, since a failed
    // EXPECT would carry on into a null dereference or a read past the end.
    ASSERT_NE(level->hero, nullptr);
    EXPECT_EQ(LevelText(level->hero->prefab), "Hero");
    EXPECT_EQ(LevelText(level->hero->x), "-4");
    EXPECT_EQ(LevelText(level->hero->rot), "90");
    // A missing scale stays null in the record rather than becoming "1"; the default applies where
    // the value is used. Filling it in here would add an attribute when the level is written back.
    EXPECT_EQ(level->hero->scale_x, nullptr);
    EXPECT_EQ(level->hero->lightCount, 2);

    ASSERT_NE(level->towers, nullptr);
    ASSERT_EQ(level->towers->length, 2);
    TowerData* tower = level->towers->Data()[0];
    EXPECT_EQ(tower->lightCount, 3);
    EXPECT_EQ(tower->towerUID, 7);
    EXPECT_TRUE(tower->optionFlag.IsTrue());
    EXPECT_EQ(tower->optionValue, -5);
    EXPECT_EQ(LevelText(tower->linkB), " 4 ");
    EXPECT_EQ(LevelText(tower->markFlag), "");
    EXPECT_EQ(tower->holderId, 9);
    TowerData* plainTower = level->towers->Data()[1];
    EXPECT_EQ(plainTower->towerUID, -1);
    EXPECT_EQ(plainTower->linkA, nullptr);
    EXPECT_EQ(plainTower->markFlag, nullptr);

    ASSERT_EQ(level->mapGates->length, 2);
    MapGateData* gate = level->mapGates->Data()[0];
    EXPECT_EQ(gate->mapGateID, 1);
    EXPECT_EQ(gate->targetLevelID, 2);
    EXPECT_EQ(gate->targetLevelGateID, 3);
    EXPECT_TRUE(gate->isTriggered.IsTrue());
    EXPECT_EQ(LevelText(gate->fadeInTime), "0.5");
    ASSERT_NE(gate->spawnPoint, nullptr);
    // Exact comparison is sound because 0.5 and -2.25 have exact binary forms, so going through
    // text loses nothing.
    EXPECT_EQ(gate->spawnPoint->x, 0.5f);
    EXPECT_EQ(gate->spawnPoint->y, -2.25f);
    EXPECT_TRUE(gate->facesRight.IsTrue());
    EXPECT_FALSE(gate->optionA.IsTrue());
    EXPECT_TRUE(gate->optionB.IsTrue());
    ASSERT_NE(gate->requirements, nullptr);
    ASSERT_EQ(gate->requirements->length, 2);
    EXPECT_EQ(gate->requirements->Data()[0]->levelID, 1);
    ASSERT_EQ(gate->requirements->Data()[0]->ids->length, 2);
    EXPECT_EQ(gate->requirements->Data()[0]->ids->Data()[1], 2);
    EXPECT_EQ(gate->requirements->Data()[1]->ids->length, 0);
    EXPECT_EQ(level->mapGates->Data()[1]->requirements, nullptr);

    ASSERT_EQ(level->saveNodes->length, 1);
    EXPECT_EQ(level->saveNodes->Data()[0]->saveNodeID, 5);
    EXPECT_TRUE(level->saveNodes->Data()[0]->optionA.IsTrue());
    ASSERT_NE(level->water, nullptr);
    EXPECT_EQ(level->water->fallingOffset, -3.5f);
    EXPECT_EQ(level->water->fallLevelId, 6);
    ASSERT_NE(level->destination, nullptr);
    EXPECT_EQ(level->destination->value, 8);
    ASSERT_EQ(level->footboards->length, 2);
    EXPECT_EQ(level->footboards->Data()[1]->value, 0);
    ASSERT_EQ(level->storyPieces->length, 1);
    EXPECT_EQ(LevelText(level->storyPieces->Data()[0]->key), "story.a & <b>");
    ASSERT_EQ(level->storyTellers->length, 2);
    StoryTellerData* teller = level->storyTellers->Data()[0];
    EXPECT_EQ(teller->value, 3);
    EXPECT_EQ(teller->triggerEvent, -1);
    EXPECT_EQ(teller->controlFlag, 1);
    EXPECT_EQ(teller->storyPieceID, 12);
    EXPECT_TRUE(teller->optionA.IsTrue());
    teller = level->storyTellers->Data()[1];
    EXPECT_EQ(teller->triggerEvent, 4);
    EXPECT_EQ(teller->controlFlag, 0);
    EXPECT_FALSE(teller->optionA.IsTrue());
    EXPECT_TRUE(teller->optionB.IsTrue());
    ASSERT_EQ(level->items->length, 1);
    EXPECT_EQ(LevelText(level->items->Data()[0]->scale_y), "-1");

    // The game writes what the data builder wrote, byte for byte, and so
    // does the file it saves.
    EXPECT_EQ(WriteLevelDocument(level), text);
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/quarn-level-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // Saving works relative to the working directory, so the test moves into a fresh folder and
    // must remember the old one in order to return.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(::chdir(folder), 0);
    GameUtil::SaveXmlFile(level, Text("Level1.xml"));
    GameUtil::SaveXmlFile(level, Text("Level1.xml"));  // an existing file is replaced
    // Binary mode keeps the stream from translating line ends, which a byte for byte comparison
    // depends on.
    std::ifstream saved(std::string(kGameXmlSaveFolder) + "Level1.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << saved.rdbuf();
    EXPECT_EQ(bytes.str(), text);
    // After a finished save no ".part" file may remain beside the saved one.
    EXPECT_FALSE(std::ifstream(std::string(kGameXmlSaveFolder) + "Level1.xml.part").good());
    // A save name must be a plain file name: empty text, a parent folder, a subfolder and either
    // kind of slash are each refused with an exception.
    for (const char* name : {"", "../Level1.xml", "sub/Level1.xml", "..", "a\\b"})
        EXPECT_EQ(ClassNameOf(RaisedBy([&] { GameUtil::SaveXmlFile(level, Text(name)); })), "ArgumentException") << name;
    // The order matters: rmdir removes only empty folders, so the file goes first, then the save
    // folder while its relative path still resolves, and the temporary folder last, after leaving
    // it.
    std::remove((std::string(kGameXmlSaveFolder) + "Level1.xml").c_str());
    ::rmdir(kGameXmlSaveFolder);
    ASSERT_EQ(::chdir(previous), 0);
    ::rmdir(folder);
}

TEST_F(Game_LevelDocument, ReadersKeepDefaultsAndSkipWhatTheDocumentDoesNotList)
{
    LevelData* empty = Read("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Level />\n");
    // The casts to the common base give the braced list a single element type, which the loop
    // needs to deduce one.
    for (ManagedObject* member : {static_cast<ManagedObject*>(empty->hero), static_cast<ManagedObject*>(empty->towers),
                                  static_cast<ManagedObject*>(empty->mapGates), static_cast<ManagedObject*>(empty->saveNodes),
                                  static_cast<ManagedObject*>(empty->water), static_cast<ManagedObject*>(empty->destination),
                                  static_cast<ManagedObject*>(empty->footboards), static_cast<ManagedObject*>(empty->storyPieces),
                                  static_cast<ManagedObject*>(empty->storyTellers), static_cast<ManagedObject*>(empty->items)})
        EXPECT_EQ(member, nullptr);
    EXPECT_EQ(WriteLevelDocument(empty), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Level />\n");

    // The schema namespaces, a misspelt story piece, unknown attributes and
    // elements, digits for booleans, a gate without its spawn point.
    LevelDocumentDesc desc;
    desc.schemaNamespaces = true;
    desc.elements.push_back({"StoryPiect", {{"key", "kept"}}});
    std::string text = Written(desc);
    // Makes sure the namespace declarations are really in the text; without them the read below
    // would prove nothing about skipping them.
    ASSERT_NE(text.find("xmlns:xsi="), std::string::npos);
    // The new elements go in just before the closing tag. That tag exists because the story piece
    // above keeps Level from being written as an empty element; without it find would give npos
    // and insert would throw.
    text.insert(text.find("</Level>"),
                "  <StoryPiece key=\"skipped\"><key>skipped</key></StoryPiece>\n"
                "  <MapGate colour=\"red\" isTriggered=\"1\"><facesRight>1</facesRight><optionA> 0 </optionA><extra><x/></extra></MapGate>\n"
                "  <StoryTeller><optionA>0</optionA></StoryTeller>\n  <!-- a note -->\n");
    LevelData* level = Read(text);
    ASSERT_NE(level->storyPieces, nullptr);
    ASSERT_EQ(level->storyPieces->length, 1);
    EXPECT_EQ(LevelText(level->storyPieces->Data()[0]->key), "kept");
    ASSERT_EQ(level->mapGates->length, 1);
    MapGateData* gate = level->mapGates->Data()[0];
    EXPECT_TRUE(gate->isTriggered.IsTrue());
    EXPECT_TRUE(gate->facesRight.IsTrue());
    // False is the default as well, so what this adds is that " 0 " with its spaces was accepted
    // and not refused.
    EXPECT_FALSE(gate->optionA.IsTrue());
    EXPECT_EQ(gate->x, nullptr);
    EXPECT_EQ(gate->scale_x, nullptr);
    // The gate has no spawnPoint element, yet the record has one at 0, 0 because the constructor
    // makes it. Code using a gate that was read can rely on the pointer.
    ASSERT_NE(gate->spawnPoint, nullptr);
    EXPECT_EQ(gate->spawnPoint->x, 0.0f);
    EXPECT_EQ(gate->spawnPoint->y, 0.0f);
    // Here the default is true, so false shows that the "0" was read and replaced it.
    EXPECT_FALSE(level->storyTellers->Data()[0]->optionA.IsTrue());
    EXPECT_EQ(level->storyTellers->Data()[0]->controlFlag, 1);

    // The constructors' values.
    EXPECT_EQ(static_cast<TowerData*>(NewLevelElement("Tower"))->towerUID, -1);
    auto* teller = static_cast<StoryTellerData*>(NewLevelElement("StoryTeller"));
    EXPECT_EQ(teller->triggerEvent, -1);
    EXPECT_EQ(teller->controlFlag, 1);
    EXPECT_TRUE(teller->optionA.IsTrue());
    EXPECT_NE(static_cast<MapGateData*>(NewLevelElement("MapGate"))->spawnPoint, nullptr);
    // The correctly spelled name is not an element of the document; the accepted spelling is
    // "StoryPiect".
    EXPECT_EQ(NewLevelElement("StoryPiece"), nullptr);
}

TEST_F(Game_LevelDocument, DocumentsThatAreNotLevelsAreRefusedNamingTheFault)
{
    // Each case pairs a document with a piece of the message it must cause. Among the numbers,
    // 2147483648 is one more than an int32_t can hold and 1e39 exceeds the largest float, about
    // 3.4e38. Faults inside spawnPoint or requirements are reported against the enclosing MapGate.
    // The last case is well-formed XML and is refused for size alone: the limit in spaces plus 15
    // bytes of tags.
    const struct
    {
        std::string text;
        const char* named;
    } cases[] = {
        {"", "at byte"},
        {"<Level>", "at byte"},
        {"<Other />", "<Other> was not expected"},
        {"<!DOCTYPE Level [<!ENTITY big \"xxxx\">]><Level><Item prefab=\"&big;\"/></Level>", "document type declaration"},
        {"<Level><Tower towerUID=\"seven\" /></Level>", "towerUID in <Tower>"},
        {"<Level><Tower towerUID=\"2147483648\" /></Level>", "towerUID in <Tower>"},
        {"<Level><Tower><holderId>1.5</holderId></Tower></Level>", "holderId in <Tower>"},
        {"<Level><SaveNode><optionA>yes</optionA></SaveNode></Level>", "optionA in <SaveNode>"},
        {"<Level><Water fallingOffset=\"1,5\" /></Level>", "fallingOffset in <Water>"},
        {"<Level><Water fallingOffset=\"1e39\" /></Level>", "fallingOffset in <Water>"},
        {"<Level><MapGate><spawnPoint x=\"nan\" /></MapGate></Level>", "spawnPoint in <MapGate>"},
        {"<Level><MapGate><requirements><RequirementData levelID=\"x\" /></requirements></MapGate></Level>", "levelID in <MapGate>"},
        {"<Level><MapGate><requirements><RequirementData><ids><int>+-1</int></ids></RequirementData></requirements></MapGate></Level>",
         "ids in <MapGate>"},
        {"<Level><Item prefab=\"a\"></Level>", "at byte"},
        {std::string("<Level>") + std::string(kGameLevelDocumentLimit, ' ') + "</Level>", "larger than 1 MiB"},
    };
    for (const auto& c : cases)
    {
        // Cut to 80 characters so that a failure in the oversized case does not print a megabyte
        // of spaces.
        SCOPED_TRACE(c.text.substr(0, 80));
        ManagedObject* raised = RaisedBy([&] { Read(c.text); });
        EXPECT_EQ(ClassNameOf(raised), "InvalidOperationException");
        EXPECT_NE(MessageOf(raised).find("There is an error in XML document"), std::string::npos);
        EXPECT_NE(MessageOf(raised).find(c.named), std::string::npos) << MessageOf(raised);
    }
    // The values that do read: signs, white space, exponents, the special floats.
    LevelData* level = Read("<Level><Tower towerUID=\" +12 \" /><Water fallingOffset=\" -1.5e2 \" /><Hero lightCount=\"-0\" /></Level>");
    EXPECT_EQ(level->towers->Data()[0]->towerUID, 12);
    // White space around the number is dropped and the exponent applied: -1.5 times 100 is -150.
    EXPECT_EQ(level->water->fallingOffset, -150.0f);
    EXPECT_EQ(Read("<Level><Water fallingOffset=\"-INF\" /></Level>")->water->fallingOffset, -__builtin_inff());
}

TEST_F(Game_LevelDocument, ElementsOfUnknownKindsAreSkippedAndTheFirstIsNamed)
{
    // The first case puts a known element between two unknown ones: the Tower is kept, "Towr" is
    // remembered, and the later "Hero2" does not replace it. In the second case nothing known is
    // left, which HasElements must report as false.
    const struct
    {
        const char* text;
        const char* firstUnknown;
        bool elements;
    } cases[] = {
        {"<Level><Towr/><Tower/><Hero2/></Level>", "Towr", true},
        {"<Level><Towr/><!-- a note --><Hero2/></Level>", "Towr", false},
        {"<Level><Tower/></Level>", nullptr, true},
        {"<Level/>", nullptr, false},
    };
    for (const auto& c : cases)
    {
        LevelData* level = Read(c.text);
        EXPECT_EQ(level->HasElements(), c.elements) << c.text;
        // The null case needs its own branch because comparing a string with a null character
        // pointer is undefined.
        if (c.firstUnknown == nullptr)
            EXPECT_EQ(level->firstUnknownKind, nullptr) << c.text;
        else
            EXPECT_EQ(gametest::Utf8(level->firstUnknownKind), c.firstUnknown) << c.text;
        // Never written back.
        EXPECT_EQ(WriteLevelDocument(level).find("Towr"), std::string::npos) << c.text;
    }
}

TEST_F(Game_LevelDocument, ALevelFileThatIsRefusedIsNamedWithTheReadersMessage)
{
    // Both files are well-formed XML; they differ in whether towerUID reads as an integer.
    gametest::AddTextAsset("LevelFiles/Level101", "<Level><Tower towerUID=\"many\"/></Level>");
    gametest::AddTextAsset("LevelFiles/Level102", "<Level><Tower towerUID=\"7\"/></Level>");
    std::string refusal;
    EXPECT_EQ(LoadLevelFile("Level101", refusal), nullptr);
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(refusal.rfind("the level file Level101 is refused: There is an error in XML document: ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("towerUID"), std::string::npos) << refusal;
    LevelData* level = LoadLevelFile("Level102", refusal);
    ASSERT_NE(level, nullptr);
    // The same string still held the refusal of Level101, so this shows that a successful load
    // clears it.
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(level->towers->Data()[0]->towerUID, 7);
    // Null with an empty refusal means that there is no such file, which callers can tell apart
    // from a file that exists but was refused.
    EXPECT_EQ(LoadLevelFile("Level404", refusal), nullptr);
    EXPECT_EQ(refusal, "");
}

TEST_F(Game_LevelDocument, LoadXmlResourceAnswersNoneForNoResourceAndRefusesOtherAssets)
{
    EXPECT_EQ(GameUtil::LoadXmlResource(Text("LevelFiles/Level404"), LevelType()), nullptr);
    // The asset exists but is a font and not a text, so the loader raises instead of answering
    // null as it does for a missing name.
    gametest::Engine().assets["LevelFiles/Font"] = gametest::KeepAlive(mr::New<QuarnEngine::Font>());
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { GameUtil::LoadXmlResource(Text("LevelFiles/Font"), LevelType()); })), "InvalidCastException");
    gametest::AddTextAsset("LevelFiles/Broken", "<Level><Tower>");
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { GameUtil::LoadXmlResource(Text("LevelFiles/Broken"), LevelType()); })),
              "InvalidOperationException");
    // A type without a document reader.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] {
                  // The resource is missing here too, yet the result is an exception and not null:
                  // a type that has no reader is refused whether or not the file exists.
                  GameUtil::LoadXmlResource(Text("LevelFiles/Level404"), baselib::TypeOf(mr::ClassOf<TowerData>()));
              })),
              "InvalidOperationException");
}

// The data builder refuses what a level document cannot hold.
TEST(Game_LevelDocumentWriter, RefusesUnknownElementsAndMembers)
{
    // The data builder reports failure by returning false with a message, not by raising, so this
    // test does without the game fixture.
    std::string text, error;
    LevelDocumentDesc desc;
    desc.elements.push_back({"StoryPiece", {}});
    EXPECT_FALSE(WriteLevelDocumentText(desc, text, error));
    EXPECT_NE(error.find("StoryPiece"), std::string::npos);
    // Assigning replaces the list, which removes the bad element above; otherwise that one could
    // be what gets reported. saveNodeID is a real member, but of SaveNode, so members are checked
    // per element kind.
    desc.elements = {{"Tower", {{"saveNodeID", "1"}}}};
    EXPECT_FALSE(WriteLevelDocumentText(desc, text, error));
    EXPECT_NE(error.find("saveNodeID"), std::string::npos);
}
}  // namespace
