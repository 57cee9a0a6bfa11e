// The language-dependent text sizes and line spacings on real frames of the
// gameplay harness: every style mode (0, 1 and the inert 2) in every
// language, and the font-size switch with and without a Japanese size.
#include <gtest/gtest.h>

#include <string>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Core/Preferences.h"
#include "Game/UI/Menus/LanguageStyle.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;

namespace
{
// Neither value occurs in the style tables (sizes 40, 38, 36, 32 and 29, spacings 1.2 and 1.1), so
// a text that still holds them was not restyled.
constexpr int32_t kSceneSize = 20;
constexpr float kSceneSpacing = 1.0f;

class GameUI_LanguageStyle : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        // The test store is installed before the preferences are used below, so the fixture's own
        // use of them does not reach the former backend.
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        m_Language = Preferences::Instance()->language;
    }
    void TearDown() override
    {
        // The preferences instance outlives the test, so its language goes back by hand, while the
        // test store is still installed.
        Preferences::Instance()->language = m_Language;
        PlayerPrefs::SetBackend(m_PrefsBefore);
        gameuitest::GameUiWorldTest::TearDown();
    }

    // An inactive object with a text of the scene's size and spacing.
    qe::GameObject* MakeText(qe::UI::Text** text)
    {
        qe::GameObject* object = world->MakeObject("Label", Vector2(0.0f, 0.0f));
        // Deactivated before a component is added, so that Awake and Start wait until the test has
        // filled in the component's fields.
        object->SetActive(Bool::From(false));
        *text = hudtest::HudText(object);
        (*text)->SetFontSize(kSceneSize);
        (*text)->SetLineSpacing(kSceneSpacing);
        return object;
    }

    PlayerPrefsBackend* m_PrefsBefore = nullptr;
    int32_t m_Language = 0;
};
}  // namespace

// Mode 0 with language 4 reaches the inner default branch, and modes 2 and -1 the final return;
// both must leave 20 and 1.0 in place.
TEST_F(GameUI_LanguageStyle, EachModeGivesItsSizeAndSpacingPerLanguageAndOtherModesChangeNothing)
{
    const struct
    {
        int32_t mode;
        int32_t language;
        int32_t size;
        float spacing;
    } cases[] = {
        {0, 0, 40, 1.2f}, {0, 1, 40, 1.1f}, {0, 2, 40, 1.1f}, {0, 3, 38, kSceneSpacing}, {0, 4, kSceneSize, kSceneSpacing},
        {1, 0, 32, kSceneSpacing}, {1, 1, 36, kSceneSpacing}, {1, 2, 36, kSceneSpacing}, {1, 3, 29, kSceneSpacing},
        {2, 0, kSceneSize, kSceneSpacing}, {2, 1, kSceneSize, kSceneSpacing}, {2, 3, kSceneSize, kSceneSpacing},
        {-1, 0, kSceneSize, kSceneSpacing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " language " + std::to_string(c.language));
        // The field is written directly, not through SetLanguage, so changing the language between
        // cases stores nothing.
        Preferences::Instance()->language = c.language;
        qe::UI::Text* text = nullptr;
        qe::GameObject* object = MakeText(&text);
        object->AddComponent<LanguageTextStyle>()->styleMode = c.mode;
        object->SetActive(Bool::From(true));
        // Start runs within this frame, so the text is read only afterwards.
        world->Frames(1);
        EXPECT_EQ(text->GetFontSize(), c.size);
        // Exact equality works because the expected spacing is the same float literal that the
        // style function hands out.
        EXPECT_EQ(text->GetLineSpacing(), c.spacing);
        world->DestroyNow(object);
    }
    EXPECT_EQ(gameplaytest::LoggedExceptions(), std::vector<std::string>{});
}

// The last three cases exercise the guard against sizes of 0 or less: language 3 with a Japanese
// size of 0, and language 0 with 0 and -5, all keep 20. The spacing is checked too, since this
// component must not touch it.
TEST_F(GameUI_LanguageStyle, TheFontSizeSwitchSetsTheDefaultAndJapaneseSizesAndKeepsTheSceneSizeOtherwise)
{
    const struct
    {
        int32_t language;
        int32_t sizeDefault;
        int32_t sizeJapanese;
        int32_t size;
    } cases[] = {
        {0, 30, 24, 30}, {3, 30, 24, 24}, {1, 30, 24, kSceneSize}, {2, 30, 24, kSceneSize},
        {3, 30, 0, kSceneSize}, {0, 0, 24, kSceneSize}, {0, -5, 24, kSceneSize},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("language " + std::to_string(c.language) + " sizes " + std::to_string(c.sizeDefault) + "/" +
                     std::to_string(c.sizeJapanese));
        Preferences::Instance()->language = c.language;
        qe::UI::Text* text = nullptr;
        qe::GameObject* object = MakeText(&text);
        LanguageFontSize* sizes = object->AddComponent<LanguageFontSize>();
        // Both sizes are set before activation because Start reads them only once.
        sizes->sizeDefault = c.sizeDefault;
        sizes->sizeJapanese = c.sizeJapanese;
        object->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_EQ(text->GetFontSize(), c.size);
        EXPECT_EQ(text->GetLineSpacing(), kSceneSpacing);
        world->DestroyNow(object);
    }
}
