// The level builder over code-built prefabs and level files, with the
// gameplay world's calls recorded.
#include "Game/Behaviours/Testing/BehaviourFramesTestDefinitions.h"
#include "Game/Level/Testing/LevelBuildTestSupport.h"

#include <cmath>

using leveltest::LevelBuildTest;
using leveltest::World;
typedef std::vector<std::string> Lines;

namespace
{
ManagedString* T(const char* text) { return text != nullptr ? mr::StringFromUtf8(text) : nullptr; }

// Matches whole lines only, so a changed number or suffix in a recorded call counts as missing.
// AnyErrorWith is the looser form and accepts a part of the text.
bool Contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool AnyErrorWith(const std::string& part)
{
    for (const std::string& error : behaviourtest::Seen().errors)
    {
        if (error.find(part) != std::string::npos)
            return true;
    }
    return false;
}

class Game_LevelBuilder : public LevelBuildTest
{
protected:
    // Level7 is the scene prefab, the others are what the elements name in their prefab attribute.
    // It has to run before Build, which otherwise logs an error for a name it can't find and skips
    // the element.
    void StandardPrefabs()
    {
        MakePrefab("Level7");
        for (const char* name : {"Hero", "Tower", "Gate", "Node", "Water", "WaterWide", "Goal", "Piece", "Teller", "Board", "Rock"})
            MakePrefab(name);
    }
};
}  // namespace

// Null and empty text are different inputs here: null, an absent attribute, gives the reader's
// default, while empty text raises.
TEST_F(Game_LevelBuilder, ReadersTakeInvariantNumberText)
{
    struct FloatRow
    {
        const char* text;
        float value;
    };
    // Commas are group separators and drop out, so "1,234.5" reads as 1234.5. White space around
    // the number, a leading plus, a bare leading or trailing point and an exponent in either case
    // are accepted.
    for (const FloatRow& row : std::vector<FloatRow>{{"1.5", 1.5f}, {"  -2.25 ", -2.25f}, {"+3", 3.0f}, {"1,234.5", 1234.5f},
                                                     {"1e2", 100.0f}, {"-1.5E-1", -0.15f}, {".5", 0.5f}, {"7.", 7.0f}})
        EXPECT_FLOAT_EQ(LevelBuilder::ReadFloat(T(row.text)), row.value) << row.text;
    EXPECT_EQ(LevelBuilder::ReadFloat(nullptr), 0.0f);
    // An absent scale has to mean 1, since 0 would collapse the object; this is the one way
    // ReadScale differs from ReadFloat here.
    EXPECT_EQ(LevelBuilder::ReadScale(nullptr), 1.0f);
    EXPECT_EQ(LevelBuilder::ReadScale(T("-1")), -1.0f);
    EXPECT_EQ(LevelBuilder::ReadInt(nullptr), 0);
    EXPECT_EQ(LevelBuilder::ReadInt(T(" -42 ")), -42);
    EXPECT_EQ(LevelBuilder::ReadInt(T("+7")), 7);
    // The smallest value has a magnitude one above the largest positive int32, so the sign must
    // count in the range check. The same digits without the minus are refused below.
    EXPECT_EQ(LevelBuilder::ReadInt(T("-2147483648")), INT32_MIN);

    // These cover empty input, a second point or sign, an exponent without digits on either side,
    // and a comma before the first digit.
    for (const char* bad : {"", " ", "abc", "1.2.3", "1,5x", "e5", "1e", "--1", ",5"})
    {
        // Declared inside the loop so that each row starts from null; an object left from an
        // earlier row would let a wrongly accepted text pass.
        ManagedObject* raised = nullptr;
        mr::CatchInto(&raised, [&] { LevelBuilder::ReadFloat(T(bad)); });
        EXPECT_NE(raised, nullptr) << "\"" << bad << "\"";
    }
    // Whole numbers are read more strictly than floats: "1,000" is refused although ReadFloat
    // takes group commas. 2147483648 is one past the largest int32.
    for (const char* bad : {"", "1.5", "1,000", "x", "2147483648", "- 1"})
    {
        ManagedObject* raised = nullptr;
        mr::CatchInto(&raised, [&] { LevelBuilder::ReadInt(T(bad)); });
        EXPECT_NE(raised, nullptr) << "\"" << bad << "\"";
    }
}

// Compares the complete list of world calls, so an extra, lost or reordered call fails. The order
// goes by kind and not by place in the file: the Footboard stands before the story elements in the
// file, yet its call comes after them.
TEST_F(Game_LevelBuilder, BuildRunsItsStepsAndPlacesElementsInKindOrder)
{
    StandardPrefabs();
    // Expected as "gate 2 to 8/1 triggered fade 0.50/1.25 arrival -1.00 A": facesRight false
    // becomes an arrival scale of -1, and the trailing A comes from optionA.
    LevelElementDesc gate("MapGate", {{"prefab", "Gate"}, {"x", "5"}, {"mapGateID", "2"}, {"targetLevelID", "8"},
                                      {"targetLevelGateID", "1"}, {"isTriggered", "true"}, {"fadeInTime", "0.5"},
                                      {"fadeOutTime", "1.25"}, {"facesRight", "false"}, {"optionA", "true"}});
    gate.hasRequirements = true;
    // The second requirement has an empty id list and must still come through, as "4:" with
    // nothing after the colon.
    gate.requirements = {{3, {1, 2}}, {4, {}}};
    // "StoryPiect" is the element name the level format really uses, and the exporter writes the
    // same spelling, so correcting it on one side would lose those elements. The first tower's
    // lightCount 2 turns up as "items 2", its markFlag as "marked" and its holderId 3 as "holder
    // 3"; holderId 0 on the second gives "holder removed".
    MakeLevelFile(7, {{"Hero", {{"prefab", "Hero"}, {"x", "-4"}, {"y", "1.5"}}},
                      {"Tower", {{"prefab", "Tower"}, {"x", "2"}, {"towerUID", "11"}, {"linkA", "3"}, {"lightCount", "2"},
                                 {"stateCode", "5"}, {"optionFlag", "true"}, {"optionValue", "9"}, {"linkB", "-1"},
                                 {"markFlag", "x"}, {"holderId", "3"}}},
                      {"Tower", {{"prefab", "Tower"}, {"x", "3"}, {"towerUID", "12"}, {"holderId", "0"}}},
                      gate,
                      {"SaveNode", {{"prefab", "Node"}, {"saveNodeID", "4"}, {"optionB", "true"}}},
                      {"Water", {{"prefab", "Water"}, {"fallingOffset", "1.5"}, {"fallLevelId", "9"}}},
                      {"Destination", {{"prefab", "Goal"}, {"value", "6"}}},
                      {"Footboard", {{"prefab", "Board"}, {"value", "2"}}},
                      {"StoryPiect", {{"prefab", "Piece"}, {"key", "intro"}}},
                      {"StoryTeller", {{"prefab", "Teller"}, {"value", "1"}, {"triggerEvent", "-1"}, {"storyPieceID", "5"}}},
                      {"StoryTeller", {{"prefab", "Teller"}, {"triggerEvent", "12"}, {"controlFlag", "0"}, {"optionA", "false"}}},
                      {"Item", {{"prefab", "Rock"}, {"x", "1"}}}});
    // The record read after the build is that of level 7, so the state manager is put on this
    // level before Build runs.
    LevelStateManager::Instance()->currentLevel = 7;

    LevelBuilder::New()->Build(7);

    // The Item makes no call of its own, so its placing shows only in the child count below. The
    // first storyteller leaves controlFlag out and gets control 1; the second sets it to 0.
    EXPECT_EQ(World().calls, (Lines{
        "begin level",
        "hero at -4.00,1.50",
        "tower 11 linkA 3 items 2 state 5 option 1/9 linkB -1 marked", "holder 3", "register tower at 2.00,0.00",
        "tower 12 linkA 0 items 0 state 0 option 0/0 linkB 0", "holder removed", "register tower at 3.00,0.00",
        "gate 2 to 8/1 triggered fade 0.50/1.25 arrival -1.00 A", "requirements 3:1,2 4:", "register gate at 5.00,0.00",
        "save node 4 B",
        "water Water(Clone) 1.50 9",
        "destination 6",
        "story piece intro",
        "storyteller 1 trigger -1 control 1 story 5 A", "storyteller 0 trigger 12 control 0 story 0",
        "footboard 2",
        "cameras off", "effects wide 0", "effects offset 0.00 0.00 0.00",
        "popup", "bubbles"}));
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(behaviourtest::Seen().errors.empty()) << behaviourtest::Seen().errors.front();
    // First visit: the level's record is made from the registered towers.
    EXPECT_TRUE(LevelStateManager::Instance()->firstVisit.IsTrue());
    LevelRecord* record = LevelStateManager::Instance()->GetLevelRecord(7);
    ASSERT_NE(record, nullptr);
    // One entry for each of the towers 11 and 12; the other elements add none.
    EXPECT_EQ(record->objectStates->get_Count(), 2);
    // Everything placed sits under the objects group beside the scene.
    QuarnEngine::Transform* group = Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->get_childCount(), 12);
    QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(T(kLevelRootName));
    // The scene is found by its plain name, without the "(Clone)" suffix that the water's recorded
    // name carries.
    EXPECT_NE(root->get_transform()->Find(T("Level7")), nullptr);
}

// The level file carries only x, y, one angle and two scales. Depth and z scale therefore have to
// survive from the prefab.
TEST_F(Game_LevelBuilder, PlaceSetsPositionAngleAndScaleKeepingTheDepthUnderTheGroup)
{
    MakePrefab("Level7");
    // The second argument is the prefab's depth, expected back as z 2.5 after placing.
    MakePrefab("Rock", 2.5f);
    // The second item gives nothing but its prefab, so it shows the defaults: position 0, angle 0
    // and scale 1.
    MakeLevelFile(7, {{"Item", {{"prefab", "Rock"}, {"x", "1,000.5"}, {"y", "-2"}, {"rot", "30"}, {"scale_x", "-1"},
                                {"scale_y", "0.5"}}},
                      {"Item", {{"prefab", "Rock"}}}});
    LevelBuilder::New()->Build(7);

    QuarnEngine::Transform* group = Group();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->get_childCount(), 2);
    QuarnEngine::Transform* first = group->GetChild(0);
    const QuarnEngine::Vector3 p = first->get_position();
    EXPECT_NEAR(p.x, 1000.5f, 1e-3f);
    EXPECT_NEAR(p.y, -2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 2.5f, 1e-5f);
    EXPECT_NEAR(first->GetLocalEulerAngles().z, 30.0f, 1e-3f);
    EXPECT_NEAR(first->get_localScale().x, -1.0f, 1e-5f);
    EXPECT_NEAR(first->get_localScale().y, 0.5f, 1e-5f);
    EXPECT_NEAR(first->get_localScale().z, 1.0f, 1e-5f);
    QuarnEngine::Transform* second = group->GetChild(1);
    EXPECT_NEAR(second->get_position().x, 0.0f, 1e-6f);
    EXPECT_NEAR(second->GetLocalEulerAngles().z, 0.0f, 1e-4f);
    EXPECT_NEAR(second->get_localScale().x, 1.0f, 1e-6f);
}

// One bad element must cost only itself. Each row fails at a different point, and the two good
// ones near the end prove that the build carried on past the failures.
TEST_F(Game_LevelBuilder, FaultyElementsAreLoggedAndSkippedWhileTheBuildGoesOn)
{
    MakePrefab("Level7");
    MakePrefab("Tower");
    // BareTower can be loaded like the others but has no tower component, which separates this
    // failure from that of the missing prefab Gone.
    MakePrefab("BareTower");
    MakePrefab("Goal");
    // The index in the messages is the element's place in this list counted from 0: BareTower is
    // 2, the tower with linkA "two" is 3 and the one with x "1..5" is 4. The Item without
    // attributes ends up with an empty prefab name.
    MakeLevelFile(7, {{"Tower", {{"prefab", "Gone"}, {"towerUID", "1"}}},
                      {"Tower", {{"prefab", "Gone"}, {"towerUID", "2"}}},
                      {"Tower", {{"prefab", "BareTower"}, {"towerUID", "3"}}},
                      {"Tower", {{"prefab", "Tower"}, {"towerUID", "4"}, {"linkA", "two"}}},
                      {"Tower", {{"prefab", "Tower"}, {"towerUID", "5"}, {"x", "1..5"}}},
                      {"Tower", {{"prefab", "../Secret"}, {"towerUID", "6"}}},
                      {"Tower", {{"prefab", "Tower"}, {"towerUID", "7"}}},
                      {"Destination", {{"prefab", "Goal"}, {"value", "1"}}},
                      {"Item", {}}});
    LevelBuilder::New()->Build(7);

    const Lines& errors = behaviourtest::Seen().errors;
    // A missing prefab is reported for each element that names it.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("ResourceCache: no game object at Gone in the game's resources")), 2);
    EXPECT_TRUE(AnyErrorWith("skipped the Tower at index 2: its prefab has no tower component"));
    EXPECT_TRUE(AnyErrorWith("skipped the Tower at index 3: Input string was not in a correct format."));
    EXPECT_TRUE(AnyErrorWith("skipped the Tower at index 4: Input string was not in a correct format."));
    // The name is refused for its form, so text with path parts is not looked up as a resource.
    // The empty name of the bare Item fails the same check.
    EXPECT_TRUE(AnyErrorWith("a prefab name must be a plain resource name: \"../Secret\""));
    EXPECT_TRUE(AnyErrorWith("a prefab name must be a plain resource name: \"\""));
    // Only the sound elements remain placed; the later steps ran.
    EXPECT_EQ(Group()->get_childCount(), 2);
    // This is tower 7, the only tower to get through; without x and y it stands at 0,0.
    EXPECT_TRUE(Contains(World().calls, "register tower at 0.00,0.00"));
    EXPECT_TRUE(Contains(World().calls, "destination 1"));
    // The bubbles are the last step of a full build, so finding them last shows that no step after
    // the elements was dropped.
    EXPECT_EQ(World().calls.back(), "bubbles");
    // This is the line tower 4 would leave if its unreadable linkA were taken as 0. Its absence
    // shows that the element is given up before the world hears of it.
    EXPECT_FALSE(Contains(World().calls, "tower 4 linkA 0 items 0 state 0 option 0/0 linkB 0"));
}

// A level without usable elements still has to run the steps around them, because the scene itself
// can be shown. Four inputs lead there: no file, a file that can't be read, unknown kinds only,
// and an empty document.
TEST_F(Game_LevelBuilder, MissingAndRefusedLevelFilesBuildAnEmptyLevel)
{
    MakePrefab("Level7");
    // No level file has been made yet, only the scene prefab, so this build runs without any
    // elements.
    LevelBuilder::New()->Build(7);
    EXPECT_EQ(World().calls, (Lines{"begin level", "cameras off", "effects wide 0", "effects offset 0.00 0.00 0.00", "popup", "bubbles"}));
    EXPECT_NE(Group(), nullptr);

    World().calls.clear();
    // A towerUID that is no number makes the whole document unreadable, so the file is refused at
    // once. A bad linkA, in the test above, costs only its own tower.
    MakeText("LevelFiles/Level7", "<Level><Tower towerUID=\"many\"/></Level>");
    LevelBuilder::New()->Build(7);
    EXPECT_TRUE(AnyErrorWith("LevelBuilder: the level file Level7 is refused: There is an error in XML document"));
    EXPECT_EQ(World().calls.back(), "bubbles");
    // The old root went at once: one root, one group.
    EXPECT_EQ(Group()->get_childCount(), 0);

    // Elements of unknown kinds only: built empty with a warning naming the
    // file and the first unknown kind; beside a known one they are skipped
    // quietly, and an empty level says nothing.
    const struct
    {
        const char* text;
        const char* warning;
    } cases[] = {
        {"<Level><Towr prefab=\"Tower\"/><Hero2/></Level>",
         "LevelBuilder: the level file Level7 has no element of a known kind; the first is <Towr>"},
        {"<Level><Towr prefab=\"Tower\"/><Destination prefab=\"Goal\"/></Level>", nullptr},
        {"<Level/>", nullptr},
    };
    // The second case names Goal, so the prefab must exist for its Destination to be placed.
    MakePrefab("Goal");
    for (const auto& c : cases)
    {
        // Warnings pile up from build to build, so the list is emptied first; otherwise the first
        // case's warning would fail the silent ones.
        behaviourtest::Seen().warnings.clear();
        MakeText("LevelFiles/Level7", c.text);
        LevelBuilder::New()->Build(7);
        if (c.warning == nullptr)
            EXPECT_TRUE(behaviourtest::Seen().warnings.empty()) << c.text;
        else
        {
            // Two unknown kinds, Towr and Hero2, must give a single warning, which names the
            // first. The size is asserted because the next line reads entry 0.
            ASSERT_EQ(behaviourtest::Seen().warnings.size(), 1u) << c.text;
            EXPECT_NE(behaviourtest::Seen().warnings[0].find(c.warning), std::string::npos) << behaviourtest::Seen().warnings[0];
        }
    }
}

// The scene prefab is the one input a build can't do without. The empty call list shows that the
// stop comes before even "begin level".
TEST_F(Game_LevelBuilder, WithoutTheLevelPrefabTheBuildStops)
{
    // A root left in the scene before the build, so that the check below covers a rebuild as well
    // as a first one.
    QuarnEngine::GameObject* old = MakeObject(kLevelRootName);
    (void)old;
    LevelBuilder::New()->Build(9);
    EXPECT_TRUE(AnyErrorWith("ResourceCache: no game object at Levels/Level9"));
    EXPECT_TRUE(World().calls.empty());
    QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(T(kLevelRootName));
    ASSERT_NE(root, nullptr);
    // An empty root is the expected end state: neither a scene nor an objects group hangs under
    // it.
    EXPECT_EQ(root->get_transform()->get_childCount(), 0);
}

// Variants are switched by key against the gate the hero arrives at, and key 0 is the fallback. It
// is on only when no key equals the gate.
TEST_F(Game_LevelBuilder, ArrivalVariantFollowsTheTargetGate)
{
    struct Row
    {
        bool hasList;
        std::vector<int32_t> keys;
        int32_t gate;
        Lines expected;
    };
    // With gate 3 and keys 0, 3, 3, 5 both entries with key 3 go on and the fallback stays off.
    // With gate 4 nothing matches, so both 0 entries go on. Without a variant list no call is
    // made, and a lone key 2 under gate 0 is switched off.
    const std::vector<Row> rows = {
        {false, {}, 3, {}},
        {true, {0, 3, 3, 5}, 3, {"variant 0 off", "variant 1 on", "variant 2 on", "variant 3 off"}},
        {true, {0, 3, 5, 0}, 4, {"variant 0 on", "variant 1 off", "variant 2 off", "variant 3 on"}},
        {true, {2}, 0, {"variant 0 off"}},
    };
    QuarnEngine::GameObject* scene = MakeObject("Scene");
    for (const Row& row : rows)
    {
        World().calls.clear();
        World().hasVariants = row.hasList;
        World().variantKeys = row.keys;
        LevelBuilder::SelectArrivalVariant(row.gate, scene);
        EXPECT_EQ(World().calls, row.expected) << row.gate;
    }
}

// A level counts as wide only above 2048, so 2048 and 2049 sit on either side of the limit.
// Vertically, 1536 is the neutral height and 100 more or less moves the effects by 1.00 up or
// down.
TEST_F(Game_LevelBuilder, LevelSizeSetsWideAndOffsetAndMovesTheWater)
{
    struct Row
    {
        float width, height;
        Lines expected;
    };
    const std::vector<Row> rows = {
        {2048, 1536, {"effects wide 0", "effects offset 0.00 0.00 0.00"}},
        {2049, 1636, {"effects wide 1", "effects offset 10.24 1.00 0.00"}},
        {1024, 1436, {"effects wide 0", "effects offset 0.00 -1.00 0.00"}},
    };
    QuarnEngine::GameObject* scene = MakeObject("Scene");
    // Stays set for the rest of the test, so the Build further down also finds a level size.
    World().hasSize = true;
    for (const Row& row : rows)
    {
        World().calls.clear();
        World().width = row.width;
        World().height = row.height;
        LevelBuilder::ApplyLevelSize(scene);
        EXPECT_EQ(World().calls, row.expected) << row.width << "x" << row.height;
    }

    // With a level size the water comes from the wide prefab, shifted even
    // when the level is not wide.
    MakePrefab("Level7");
    MakePrefab("Water");
    MakePrefab("WaterWide");
    MakeLevelFile(7, {{"Water", {{"prefab", "Water"}, {"x", "1"}, {"fallLevelId", "3"}}}});
    // 1024 is far below the wide limit and 1536 gives no vertical offset, so only the presence of
    // a size can cause the water's change.
    World().width = 1024;
    World().height = 1536;
    World().calls.clear();
    LevelBuilder* builder = LevelBuilder::New();
    builder->Build(7);
    EXPECT_TRUE(builder->hasLevelSize.IsTrue());
    // The element names Water, yet the instance comes from WaterWide. The 0.00 is the
    // fallingOffset that the element leaves out.
    EXPECT_TRUE(Contains(World().calls, "water WaterWide(Clone) 0.00 3"));
    ASSERT_EQ(Group()->get_childCount(), 1);
    // The element's x of 1 plus the shift of 10.24 gives 11.24.
    EXPECT_NEAR(Group()->GetChild(0)->get_position().x, 11.24f, 1e-4f);
}

// The settings pile up from one build to the next and are never reset. Each later source must
// therefore win while the weaker ones are still set, so the order of these blocks matters.
TEST_F(Game_LevelBuilder, RestoreStatePlacesTheHeroBySaveThenCheckpointThenGate)
{
    StandardPrefabs();
    // Two gates share id 2, at x 1 and x 8, to show what happens with duplicates. The gate at x 6
    // has another id and must not move the hero.
    MakeLevelFile(7, {{"Hero", {{"prefab", "Hero"}, {"x", "-4"}}},
                      {"MapGate", {{"prefab", "Gate"}, {"x", "1"}, {"mapGateID", "2"}}},
                      {"MapGate", {{"prefab", "Gate"}, {"x", "6"}, {"mapGateID", "3"}}},
                      {"MapGate", {{"prefab", "Gate"}, {"x", "8"}, {"mapGateID", "2"}, {"optionA", "true"}}}});
    LevelStateManager* state = LevelStateManager::Instance();
    // rfind with position 0 tests for a prefix. The "hero at" line of the normal placing doesn't
    // pass, so only moves made by the restore remain.
    auto heroLines = [] {
        Lines lines;
        for (const std::string& line : World().calls)
        {
            if (line.rfind("hero placed", 0) == 0 || line.rfind("arrive", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    };
    // Clears the log first, so each expectation sees one build alone.
    auto build = [&] {
        World().calls.clear();
        LevelBuilder::New()->Build(7);
        return heroLines();
    };

    // The target gate: every matching gate in turn, the last one wins.
    state->targetGate = 2;
    EXPECT_EQ(build(), (Lines{"hero placed 1.00,0.00 scale 1.00", "arrive 1.00,0.00", "hero placed 8.00,0.00 scale 1.00 flag",
                              "arrive 8.00,0.00"}));
    // The checkpoint before the gate.
    state->resumeAtCheckpoint = Bool::From(true);
    // The target gate is still 2 here, so the missing "arrive" line shows that the gate is passed
    // over once the checkpoint applies.
    state->checkpointX = 3.0f;
    state->checkpointY = 4.0f;
    state->checkpointScaleX = -1.0f;
    state->checkpointScaleY = state->checkpointScaleZ = 1.0f;
    EXPECT_EQ(build(), (Lines{"hero placed 3.00,4.00 scale -1.00"}));
    // Start from save without a valid resume point: the hero stays.
    state->startFromSave = Bool::From(true);
    SaveManager::Instance()->data = SaveManager::NewSaveData(T("device"));
    // Both checkpoint and gate are still set, so the empty list shows that starting from a save
    // rules them out even when the save has no usable point.
    EXPECT_EQ(build(), Lines{});
    // A valid resume point beats the checkpoint.
    ResumePoint* resume = SaveManager::Instance()->data->resume;
    resume->valid = Bool::From(true);
    resume->x = -2.0f;
    resume->y = 0.5f;
    resume->facesRight = Bool::From(true);
    // facesRight true gives scale 1.00, although the checkpoint still holds -1.
    EXPECT_EQ(build(), (Lines{"hero placed -2.00,0.50 scale 1.00"}));
    // No marker is left behind.
    EXPECT_EQ(QuarnEngine::GameObject::Find(T("HeroMarker")), nullptr);
}

// Saved state reaches a tower in two ways: through the level's record under the tower's id, as for
// tower 3, or through the holder it belongs to, as for tower 2 with holder 5. Tower 1 has neither
// and gets no restore call.
TEST_F(Game_LevelBuilder, RestoreStateTakesSavedTowersAndHolders)
{
    StandardPrefabs();
    MakeLevelFile(7, {{"Hero", {{"prefab", "Hero"}}},
                      {"Tower", {{"prefab", "Tower"}, {"towerUID", "1"}}},
                      {"Tower", {{"prefab", "Tower"}, {"towerUID", "2"}, {"holderId", "5"}}},
                      {"Tower", {{"prefab", "Tower"}, {"towerUID", "3"}}}});
    LevelStateManager* state = LevelStateManager::Instance();
    state->currentLevel = 7;
    LevelRecord* record = LevelRecord::New(7);
    record->doneFlag = Bool::From(true);
    IdSet* saved = IdSet::New(3);
    // The first number is the state code and the second the item count, so this is expected as
    // "restore 3 items 2 state 4".
    saved->counts = IdList::New(4, 2);
    record->objectStates->set_Item(SaveKey(3), saved);
    // Tower 20 isn't in the level file; it exists only in the record's positions, and the build
    // has to create it at 1,2.
    PlacedTower* placed = mr::New<PlacedTower>();
    placed->id = 20;
    placed->x = 1.0f;
    placed->y = 2.0f;
    record->positions->set_Item(SaveKey(20), placed);
    state->levelRecords->set_Item(7, record);
    // Keyed by holder 5 and not by a tower, so its counts reach tower 2 through that tower's
    // holderId.
    IdSetWrapper* holder = IdSetWrapper::New(5);
    holder->counts = IdList::New(6, 1);
    state->holderRecords->set_Item(5, holder);

    // Set to the wrong value on purpose: the record that already exists for level 7 must turn it
    // off.
    state->firstVisit = Bool::From(true);
    LevelBuilder::New()->Build(7);

    EXPECT_FALSE(state->firstVisit.IsTrue());
    // Register lines are kept beside the restore lines to fix the order: the file's towers first,
    // then the placed tower, and state is restored only when all of them are registered.
    Lines restore;
    for (const std::string& line : World().calls)
    {
        if (line.rfind("restore", 0) == 0 || line.rfind("placed", 0) == 0 || line == "hero clear carried" ||
            line.rfind("register tower", 0) == 0)
            restore.push_back(line);
    }
    EXPECT_EQ(restore, (Lines{"register tower at 0.00,0.00", "register tower at 0.00,0.00", "register tower at 0.00,0.00",
                              "hero clear carried", "placed tower 20", "register tower at 1.00,2.00",
                              "restore 3 items 2 state 4", "restore 2 items 1 state 6"}));
    // The holder's record changed the level: it was snapshot.
    EXPECT_EQ(record->objectStates->get_Count(), 4);
    // The record began with tower 3 alone and now covers towers 1, 2, 3 and 20. Tower 2's entry
    // must hold the counts that came from holder 5.
    IdSet* second = record->GetValue(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->counts->stateCode, 6);
    EXPECT_EQ(second->counts->itemCount, 1);
}
