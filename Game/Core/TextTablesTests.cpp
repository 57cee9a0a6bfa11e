// The data tables (DataTables.h) and the localized texts (Localization.h).
// They read the language from the process's one Preferences instance, so
// this file comes after PreferencesTests.cpp, whose first-use test must make
// that instance itself when the whole binary runs in one process.
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/Testing/GameCoreTestSupport.h"
#include "Tools/DataBuilder/GameTableWriter.h"

namespace
{
using gametest::Text;

std::string TableText(const ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : "(null)";
}

// A numeric punctuation of the kind some locales use: ',' as the point.
struct CommaPoint : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

void SetLanguage(int32_t language)
{
    Preferences::Instance()->SetLanguage(language);
}

std::string Loc(const char* key)
{
    return TableText(Localization::GetText(Text(key)));
}

// The game's tables from the data builder's texts, looked up as the game
// does; run once under the classic locale and once under a ',' point.
void CheckTables()
{
    gametest::FakeEngine& engine = gametest::Engine();
    engine.Reset();
    gametest::AddTextAsset("Texts/LevelTable", WriteLevelInfoTable({{1, 0, 0, 0, 0, 0, 0, 1},
                                                                    {2, 0, 0, 0, 1, 0, 0, 1, true},
                                                                    {1, 9, 0, 0, 1, 0, 0, 2},
                                                                    {4, 0, 0, 0, 0, 0, 0, 1, false}}));
    gametest::AddTextAsset("Texts/GroupTable", WriteGroupInfoTable({{1, 10, std::string("Wind"), 1, 0}, {2, 7, std::nullopt, 3, 2},
                                                                     {1, 4, std::string("Rain"), 1, 0}}));
    LevelInfoTable::Load();
    ASSERT_NE(LevelInfoTable::GetLevelInfo(1), nullptr);
    EXPECT_EQ(LevelInfoTable::GetLevelInfo(1)->infoA, 9);  // the later duplicate
    EXPECT_EQ(LevelInfoTable::GetLevelInfo(1)->groupId, 2);
    EXPECT_EQ(LevelInfoTable::GetLevelInfo(2)->quietLoop, 1);
    EXPECT_EQ(LevelInfoTable::GetLevelInfo(3), nullptr);
    // The second action: read when given, false without its element.
    EXPECT_TRUE(LevelInfoTable::GetLevelInfo(2)->secondAction.IsTrue());
    EXPECT_FALSE(LevelInfoTable::GetLevelInfo(4)->secondAction.IsTrue());
    EXPECT_FALSE(LevelInfoTable::GetLevelInfo(1)->secondAction.IsTrue());
    EXPECT_EQ(TableText(LevelInfoTable::GetLevelExtra(1)->ambientClip), "Rain");
    EXPECT_EQ(LevelInfoTable::GetLevelExtra(2)->ambientClip, nullptr);
    EXPECT_EQ(LevelInfoTable::GetLevelExtra(9), nullptr);
    EXPECT_EQ(LevelInfoTable::TotalCount(), 11);

    // A table text the game refuses keeps the table as it was, logged.
    engine.assetTexts[engine.assets["Texts/GroupTable"]] = "<GroupInfoEntryList><GroupInfoEntry><totalCount>1,5</totalCount>";
    LevelInfoTable::Load();
    EXPECT_EQ(LevelInfoTable::TotalCount(), 11);
    gametest::AddTextAsset("Texts/GroupTable",
                           "<GroupInfoEntryList><GroupInfoEntry><groupId>1</groupId><totalCount>1.5</totalCount></GroupInfoEntry></GroupInfoEntryList>");
    LevelInfoTable::Load();
    EXPECT_EQ(LevelInfoTable::TotalCount(), 11);
    ASSERT_EQ(engine.errors.size(), 2u);
    EXPECT_NE(engine.errors[0].find("GroupTable: the table was not read"), std::string::npos) << engine.errors[0];
    EXPECT_NE(engine.errors[1].find("totalCount"), std::string::npos) << engine.errors[1];
    engine.errors.clear();

    // Texts in each language; a missing key, and an entry without the
    // language's text, give the marker that IsValidText refuses.
    gametest::AddTextAsset("Texts/TextTable",
                           WriteLocTable({{"title", "zh-hans", "Title", "zh-hant", "ja"},
                                          {"only.en", std::nullopt, "English", std::nullopt, std::nullopt},
                                          {"s.1", "a", "a", "a", "a"}, {"s.2", "b", "b", "b", "b"}, {"s.4", "d", "d", "d", "d"},
                                          {"t.1", "a", "a", "a", "a"}, {"t.2", "   ", "   ", "   ", "   "}, {"t.3", "c", "c", "c", "c"},
                                          {"m2.1", "x", "x", "x", "x"}}));
    Localization::Load();
    const struct
    {
        int32_t language;
        const char* title;
        const char* onlyEn;
    } languages[] = {{0, "Title", "English"}, {1, "zh-hans", "!!missing:only.en/1"}, {2, "zh-hant", "!!missing:only.en/2"},
                     {3, "ja", "!!missing:only.en/3"}, {7, "zh-hans", "!!missing:only.en/7"}};
    for (const auto& l : languages)
    {
        SCOPED_TRACE(l.language);
        SetLanguage(l.language);
        EXPECT_EQ(Loc("title"), l.title);
        EXPECT_EQ(Loc("only.en"), l.onlyEn);
        EXPECT_EQ(Loc("Title"), "!!missing:Title/" + std::to_string(l.language));
    }
    EXPECT_FALSE(StoryTable::IsValidText(Localization::GetText(Text("nothing"))).IsTrue());
    // Appending adds and replaces; loading afresh drops the rest.
    Localization::LoadFromText(Text(WriteLocTable({{"extra", "e", "e", "e", "e"}, {"title", "T", "T", "T", "T"}}).c_str()), Bool::From(true));
    EXPECT_EQ(Loc("extra"), "e");
    EXPECT_EQ(Loc("title"), "T");
    EXPECT_EQ(Loc("s.1"), "a");
    Localization::LoadFromText(Text("<LocEntryList><LocEntry><key>x</key>"), Bool::From(false));
    EXPECT_EQ(Loc("s.1"), "a");  // refused, kept
    EXPECT_EQ(engine.errors.size(), 1u);
    Localization::Load();

    // Line counts: keys 1, 2 and 4 count 2; a blank line is a line (set 1:
    // a, blank, c count 3), only a key without a text ends the count; the
    // prefix by mode; no story counts 0.
    gametest::AddTextAsset("Texts/StoryTable", WriteStoryTable({{1, std::string("s."), std::string("note"), std::string("t."), std::string("m2.")},
                                                                 {2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}));
    StoryTable::Load();
    EXPECT_EQ(StoryTable::CountLines(1, 0), 2);
    EXPECT_EQ(StoryTable::CountLines(1, 5), 2);
    EXPECT_EQ(StoryTable::CountLines(1, 1), 3);
    EXPECT_EQ(StoryTable::CountLines(1, 2), 1);
    EXPECT_EQ(StoryTable::CountLines(2, 0), 0);
    EXPECT_EQ(StoryTable::CountLines(3, 0), 0);
    EXPECT_EQ(TableText(StoryTable::Get(1)->note), "note");
    const struct
    {
        ManagedString* text;
        bool valid;
    } texts[] = {{nullptr, false}, {Text(""), false}, {Text(" \t\n "), false}, {Text("!!x"), false}, {Text("!"), true}, {Text(" a "), true}};
    for (const auto& t : texts)
        EXPECT_EQ(StoryTable::IsValidText(t.text).IsTrue(), t.valid) << TableText(t.text);

    // Sets in file order; a missing set is logged and null.
    GroupedRow a, b, c;
    a.entryId = 1, a.setId = 5, b.entryId = 2, b.setId = 3, c.entryId = 3, c.setId = 5;
    a.name = "a";
    c.extra = "c";
    gametest::AddTextAsset("Texts/GroupedTable", WriteGroupedTable({a, b, c}));
    GroupedTable::Load();
    EXPECT_EQ(GroupedTable::Count(), 2);
    ASSERT_EQ(GroupedTable::GetAll()->get_Count(), 2);
    EXPECT_EQ(static_cast<GroupedTableGroup*>(GroupedTable::GetAll()->get_Item(0))->setId, 5);
    GroupedTableGroup* five = GroupedTable::GetSet(5);
    ASSERT_NE(five, nullptr);
    ASSERT_EQ(five->entries->get_Count(), 2);
    EXPECT_EQ(TableText(static_cast<GroupedTableEntry*>(five->entries->get_Item(1))->extra), "c");
    engine.errors.clear();
    EXPECT_EQ(GroupedTable::GetSet(4), nullptr);
    EXPECT_EQ(engine.errors, std::vector<std::string>{"GroupedTable: no set 4"});

    // The JSON table: lower-cased keys; a key with capitals in the document
    // is never found; a failed load is tried again at the next look-up.
    JsonTextTable* json = mr::New<JsonTextTable>();
    SetLanguage(0);
    EXPECT_EQ(TableText(json->Get(Text("Menu.Start"))), "!!Menu.Start");
    gametest::AddTextAsset("Texts/JsonTexts", "{\"texts\": {\"0\": {\"menu");
    engine.errors.clear();
    EXPECT_EQ(TableText(json->Get(Text("menu.start"))), "!!menu.start");
    EXPECT_EQ(engine.errors.size(), 1u);
    gametest::AddTextAsset("Texts/JsonTexts",
                           WriteJsonTextTable({{"0", {{"menu.start", "Start {0} of {1}, {0} again"}, {"Menu.Quit", "Quit"}}},
                                               {"3", {{"menu.start", "{0}/{1}"}}}}));
    EXPECT_EQ(TableText(json->Get(Text("MENU.START"))), "Start {0} of {1}, {0} again");
    EXPECT_EQ(TableText(json->Get(Text("Menu.Quit"))), "!!Menu.Quit");
    auto* arguments = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 3));
    arguments->Data()[0] = Text("1");
    arguments->Data()[1] = nullptr;
    arguments->Data()[2] = Text("unused");
    EXPECT_EQ(TableText(json->Format(Text("menu.start"), arguments)), "Start 1 of , 1 again");
    EXPECT_EQ(TableText(json->Format(Text("menu.start"), nullptr)), "Start {0} of {1}, {0} again");
    SetLanguage(3);
    EXPECT_EQ(TableText(json->Format(Text("menu.start"), arguments)), "1/");
    SetLanguage(1);
    EXPECT_EQ(TableText(json->Get(Text("menu.start"))), "!!menu.start");

    // Missing resources: logged by the text loader; the tables stay as they were.
    engine.assets.clear();
    engine.errors.clear();
    LevelInfoTable::Load();
    StoryTable::Load();
    GroupedTable::Load();
    EXPECT_EQ(engine.errors.size(), 4u);
    EXPECT_EQ(LevelInfoTable::TotalCount(), 11);
    EXPECT_EQ(GroupedTable::Count(), 2);
    SetLanguage(0);
}

class Game_DataTables : public gametest::GameCoreTest
{
};

TEST_F(Game_DataTables, TablesReadTheWritersTextsAndAnswerByKey)
{
    CheckTables();
}

TEST_F(Game_DataTables, TablesReadTheSameUnderALocaleWithACommaPoint)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    CheckTables();
    std::locale::global(previous);
}

// The label seam: the interface services find the label and take its text.
ManagedObject* s_Label = nullptr;
std::vector<std::string> s_LabelTexts;
ManagedObject* TestFindLabel(QuarnEngine::Component*) { return s_Label; }
void TestSetLabelText(ManagedObject* label, ManagedString* text)
{
    s_LabelTexts.push_back((label == s_Label ? "label: " : "other: ") + TableText(text));
}

TEST_F(Game_DataTables, LocalizedTextShowsItsKeysTextInTheLabelOfItsObject)
{
    SetLanguage(0);
    Localization::LoadFromText(Text(WriteLocTable({{"menu.play", "zh", "Play", "zh-hant", "ja"}}).c_str()), Bool::From(false));
    auto* shown = static_cast<LocalizedText*>(gametest::KeepAlive(mr::New<LocalizedText>()));
    shown->key = Text("menu.play");
    // Without the interface services there is no label, and nothing is shown.
    shown->Awake();
    shown->Start();
    EXPECT_EQ(shown->label, nullptr);

    s_Label = gametest::KeepAlive(mr::New<LocEntry>());
    s_LabelTexts.clear();
    const GameUiServices ui = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &TestFindLabel, &TestSetLabelText};
    SetGameUiServices(&ui);
    shown->Awake();
    shown->Start();
    SetLanguage(3);
    shown->Refresh();
    shown->key = Text("");
    shown->Refresh();
    shown->key = Text("menu.quit");
    shown->Refresh();
    SetGameUiServices(nullptr);
    SetLanguage(0);
    EXPECT_EQ(s_LabelTexts, (std::vector<std::string>{"label: Play", "label: ja", "label: !!missing:menu.quit/3"}));
}

TEST(Game_TableWriter, SoundTableCarriesEveryAttribute)
{
    SfxRow quiet{"Door", 0.25f, false, 3, 4, true};
    EXPECT_EQ(WriteSfxTable({{"Click"}, quiet}),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<HalvSfxData>\n"
              "  <HalvSfx name=\"Click\" baseVolume=\"1\" isPreload=\"true\" loadLevelID=\"0\" unloadLevelID=\"0\" isShowDetail=\"false\" />\n"
              "  <HalvSfx name=\"Door\" baseVolume=\"0.25\" isPreload=\"false\" loadLevelID=\"3\" unloadLevelID=\"4\" isShowDetail=\"true\" />\n"
              "</HalvSfxData>\n");
}
}  // namespace
