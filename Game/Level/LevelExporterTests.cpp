// The level exporter over levels the builder placed: the number texts, the
// prefab names, the missing root, and a round trip back through the builder.
#include "Game/Core/GameUtil.h"
#include "Game/Level/Testing/LevelBuildTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using leveltest::LevelBuildTest;
using leveltest::World;

namespace
{
// A null managed string becomes the text "null", so a table row can expect a missing value in the
// same column as a written one.
std::string Str(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string("null"); }

// Plain copies of what one child shows, so a list taken before the second build can still be
// compared after it.
struct Pose
{
    std::string name;
    float x, y, z, angle, scaleX, scaleY;
};

// Lists the group's direct children in child order, which lets the round trip compare two lists by
// index. A null group gives an empty list, as the null test stands before the child count is read.
// The angle and scale are the child's local ones.
std::vector<Pose> Poses(QuarnEngine::Transform* group)
{
    std::vector<Pose> poses;
    for (int32_t i = 0; group != nullptr && i < group->get_childCount(); ++i)
    {
        QuarnEngine::Transform* child = group->GetChild(i);
        const QuarnEngine::Vector3 p = child->get_position();
        const QuarnEngine::Vector3 s = child->get_localScale();
        poses.push_back({mr::StringToUtf8(child->get_gameObject()->get_name()), p.x, p.y, p.z, child->GetLocalEulerAngles().z, s.x, s.y});
    }
    return poses;
}

// A temporary working folder for the export folder, left again at the end.
class ScopedFolder
{
public:
    ScopedFolder()
    {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a string literal. On failure m_Folder is empty, which skips both the chdir and
        // the removal at the end.
        char folder[] = "/tmp/quarn-export-XXXXXX";
        m_Folder = ::mkdtemp(folder) != nullptr ? folder : "";
        m_Previous.resize(4096);
        if (::getcwd(&m_Previous[0], m_Previous.size()) == nullptr)
            m_Previous.clear();
        // The buffer is 4096 characters long whatever the path; assigning from c_str() cuts it at
        // the first zero byte, so the length fits the path.
        m_Previous = m_Previous.c_str();
        if (!m_Folder.empty())
            (void)::chdir(m_Folder.c_str());
    }
    ~ScopedFolder()
    {
        std::error_code ignored;
        // Step out first, so that the process does not stand in the folder being deleted. The
        // error code overload of remove_all reports a failed deletion there instead of throwing
        // out of the destructor.
        if (!m_Previous.empty())
            (void)::chdir(m_Previous.c_str());
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string Read(const std::string& name) const
    {
        // No separator is added between kGameXmlSaveFolder and the name. A file that cannot be
        // opened reads as an empty string.
        std::ifstream file(m_Folder + "/" + kGameXmlSaveFolder + name, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_Folder + "/" + kGameXmlSaveFolder + name); }

private:
    std::string m_Folder;
    std::string m_Previous;
};

class Game_LevelExporter : public LevelBuildTest
{
};
}  // namespace

TEST_F(Game_LevelExporter, NumberTextsAndPrefabNames)
{
    struct Row
    {
        float value;
        const char* coordinate;
        const char* scale;
    };
    // A coordinate of 0 and a scale of 1 are the values left out. 0.004 is not 0, so it is
    // written, as "0" after rounding, while 1.0000001, the next float above 1, still counts as a
    // scale of 1. 0.125 and 0.375 are exact in binary and so true ties at two decimals: 12.5
    // hundredths go to the even 12, 37.5 to the even 38.
    for (const Row& row : std::vector<Row>{{0.0f, "null", "0"}, {0.004f, "0", "0"}, {0.125f, "0.12", "0.12"}, {0.375f, "0.38", "0.38"},
                                           {1.0f, "1", "null"}, {1.0000001f, "1", "null"}, {-2.5f, "-2.5", "-2.5"},
                                           {1234.567f, "1234.57", "1234.57"}})
    {
        EXPECT_EQ(Str(LevelExporter::FormatCoordinate(row.value)), row.coordinate) << row.value;
        EXPECT_EQ(Str(LevelExporter::FormatScale(row.value)), row.scale) << row.value;
    }
    EXPECT_EQ(Str(LevelExporter::FormatInt(0)), "null");
    EXPECT_EQ(Str(LevelExporter::FormatInt(-7)), "-7");
    EXPECT_EQ(LevelExporter::Round(0, 2.5f), 2.0f);
    EXPECT_EQ(LevelExporter::Round(0, 3.5f), 4.0f);

    struct NameRow
    {
        const char* objectName;
        const char* prefab;
    };
    // A name is cut at its first bracket and trimmed, so "Gate (2)(Clone)" gives "Gate". Where
    // only spaces or nothing stand before the bracket, the whole trimmed name stays: " (Odd)"
    // gives "(Odd)", not an empty prefab name.
    for (const NameRow& row : std::vector<NameRow>{{"Tower (3)", "Tower"}, {"Tower(Clone)", "Tower"}, {"Gate (2)(Clone)", "Gate"},
                                                   {" (Odd)", "(Odd)"}, {"(Clone)", "(Clone)"}, {"  Rock  ", "Rock"}, {"Rock", "Rock"}})
        EXPECT_EQ(Str(LevelExporter::PrefabName(mr::StringFromUtf8(row.objectName))), row.prefab) << row.objectName;
}

TEST_F(Game_LevelExporter, WithoutALevelRootNothingIsWritten)
{
    ScopedFolder folder;
    mr::New<LevelExporter>()->Export(7, nullptr);
    EXPECT_EQ(behaviourtest::Seen().errors, std::vector<std::string>{kLevelNoRootText});
    EXPECT_FALSE(folder.Exists("Level7.xml"));
}

TEST_F(Game_LevelExporter, AnExportedLevelBuildsBackTheSameObjects)
{
    MakePrefab("Level7");
    // Level 8 gets its level file only later, from the exported text; its prefab has to exist for
    // that second build.
    MakePrefab("Level8");
    for (const char* name : {"Hero", "Tower", "Gate", "Node", "Water", "Goal", "Piece", "Teller", "Board", "Rock"})
        MakePrefab(name, 1.0f);
    LevelElementDesc gate("MapGate", {{"prefab", "Gate"}, {"x", "5.25"}, {"y", "-1"}, {"mapGateID", "2"}, {"targetLevelID", "8"},
                                      {"targetLevelGateID", "1"}, {"isShowXEnter", "true"}, {"fadeInTime", "0.5"},
                                      {"facesRight", "true"}, {"optionB", "true"}});
    gate.hasRequirements = true;
    gate.requirements = {{3, {1, 2}}};
    LevelElementDesc closed("MapGate", {{"prefab", "Gate"}, {"x", "7"}, {"mapGateID", "3"}});
    // The flag is set while the list stays empty: a gate with an empty requirement list, as
    // distinct from one with no list.
    closed.hasRequirements = true;
    MakeLevelFile(7, {{"Hero", {{"prefab", "Hero"}, {"x", "-4"}, {"y", "1.5"}}},
                      {"Tower", {{"prefab", "Tower"}, {"x", "2"}, {"rot", "45"}, {"towerUID", "-1"}, {"linkA", "3"},
                                 {"lightCount", "2"}, {"stateCode", "5"}, {"markFlag", "1"}, {"holderId", "3"}}},
                      {"Tower", {{"prefab", "Tower"}, {"x", "3"}, {"scale_x", "-1"}, {"towerUID", "-1"}, {"holderId", "-2"}}},
                      gate, closed,
                      {"SaveNode", {{"prefab", "Node"}, {"saveNodeID", "4"}, {"optionA", "true"}}},
                      {"Water", {{"prefab", "Water"}, {"y", "-3"}, {"fallingOffset", "-1.5"}, {"fallLevelId", "9"}}},
                      {"Destination", {{"prefab", "Goal"}, {"x", "12"}, {"value", "6"}}},
                      {"Footboard", {{"prefab", "Board"}, {"x", "0.125"}, {"value", "2"}}},
                      {"StoryPiect", {{"prefab", "Piece"}, {"key", "story.1"}}},
                      {"StoryTeller", {{"prefab", "Teller"}, {"x", "4"}, {"triggerEvent", "12"}, {"storyPieceID", "5"}}},
                      {"StoryTeller", {{"prefab", "Teller"}, {"triggerEvent", "-1"}, {"controlFlag", "0"}}},
                      {"Item", {{"prefab", "Rock"}, {"x", "-1"}, {"scale_x", "-1"}, {"scale_y", "0.5"}, {"rot", "-30"}}}});
    LevelBuilder::New()->Build(7);
    const std::vector<Pose> before = Poses(Group());
    ASSERT_EQ(before.size(), 13u);
    // A copy, because the journal is cleared before the second build.
    std::vector<std::string> firstCalls = World().calls;

    ScopedFolder folder;
    mr::New<LevelExporter>()->Export(7, mr::StringFromUtf8("Draft"));
    const std::string text = folder.Read("DraftLevel7.xml");
    // A missing file also reads as empty, so the test stops here before the text is parsed.
    ASSERT_FALSE(text.empty());
    // Towers without a UID take their index; holder ids below 1 become 0.
    LevelData* exported = ReadLevelDocument(text.data(), text.size());
    // Fatal on a mismatch, since both elements are indexed next.
    ASSERT_EQ(mr::ArrayLength(exported->towers), 2);
    EXPECT_EQ(exported->towers->Data()[0]->towerUID, 0);
    EXPECT_EQ(exported->towers->Data()[1]->towerUID, 1);
    EXPECT_EQ(exported->towers->Data()[1]->holderId, 0);
    EXPECT_EQ(Str(exported->towers->Data()[0]->markFlag), kLevelMarkFlagText);
    EXPECT_EQ(Str(exported->footboards->Data()[0]->x), "0.12");
    EXPECT_EQ(Str(exported->items->Data()[0]->prefab), "Rock");

    // Built back as another level: the same calls and poses.
    MakeText("LevelFiles/Level8", text);
    World().calls.clear();
    LevelBuilder::New()->Build(8);
    const std::vector<Pose> after = Poses(Group());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(after[i].name, before[i].name) << i;
        // Writing two decimals can move a value by up to 0.005, as the footboard's 0.125 becoming
        // 0.12 does; the extra 0.0001 leaves room for float error.
        EXPECT_NEAR(after[i].x, before[i].x, 0.0051f) << before[i].name;
        EXPECT_NEAR(after[i].y, before[i].y, 0.0051f) << before[i].name;
        EXPECT_NEAR(after[i].z, before[i].z, 0.0051f) << before[i].name;
        EXPECT_NEAR(after[i].angle, before[i].angle, 0.0051f) << before[i].name;
        EXPECT_NEAR(after[i].scaleX, before[i].scaleX, 0.0051f) << before[i].name;
        EXPECT_NEAR(after[i].scaleY, before[i].scaleY, 0.0051f) << before[i].name;
    }
    for (std::string& line : firstCalls)
    {
        // The first build logged the UID -1, the second the exported index, so the 9 characters
        // "tower -1 " are rewritten. The first tower's line, at index 2, equals itself and becomes
        // "tower 0 "; when the second tower is reached, index 2 already reads "tower 0 ", so that
        // line becomes "tower 1 ".
        if (line.rfind("tower -1 ", 0) == 0)
            line.replace(0, 9, line == firstCalls[2] ? "tower 0 " : "tower 1 ");
    }
    EXPECT_EQ(World().calls, firstCalls);
}
