// Where the sample game's front scenes and the level scene's HUD put their
// controls, in the 480 x 320 design size the canvases are scaled for:
// centre positions from the screen's middle, y up (canvas coordinates).
// The sample data writes its flow timeline's taps from the same places
// (SamplePixelOf turns a centre into pixels from the screen's top left).
#pragma once

namespace sampleflow
{
inline constexpr float kDesignWidth = 480.0f;
inline constexpr float kDesignHeight = 320.0f;

struct Place
{
    float x, y, width, height;
};

// "Splash": the splash loader's graphic.
inline constexpr Place kSplashGraphic{0.0f, 0.0f, 160.0f, 160.0f};

// "Title": the title artwork of each language, and the three buttons.
inline constexpr Place kTitleArtwork{0.0f, 70.0f, 300.0f, 120.0f};
inline constexpr Place kTitleStart{0.0f, -45.0f, 140.0f, 44.0f};
inline constexpr Place kTitleSettings{-150.0f, -120.0f, 100.0f, 30.0f};
inline constexpr Place kTitleQuit{150.0f, -120.0f, 100.0f, 30.0f};

// "Settings": the heading, the music and sound rows (switch and volume
// slider), the language button and its panel of four languages, the reset
// and back buttons, the version line and the reset question.
inline constexpr Place kSettingsHeading{0.0f, 130.0f, 300.0f, 40.0f};
inline constexpr Place kSettingsMusicToggle{-90.0f, 80.0f, 30.0f, 30.0f};
inline constexpr Place kSettingsMusicSlider{60.0f, 80.0f, 200.0f, 16.0f};
inline constexpr Place kSettingsSoundToggle{-90.0f, 40.0f, 30.0f, 30.0f};
inline constexpr Place kSettingsSoundSlider{60.0f, 40.0f, 200.0f, 16.0f};
inline constexpr Place kSettingsLanguage{0.0f, -10.0f, 160.0f, 36.0f};
inline constexpr Place kSettingsReset{-110.0f, -60.0f, 140.0f, 36.0f};
inline constexpr Place kSettingsBack{110.0f, -60.0f, 140.0f, 36.0f};
inline constexpr Place kSettingsVersion{0.0f, -135.0f, 440.0f, 24.0f};
inline constexpr Place kSettingsLanguagePanel{0.0f, 0.0f, 260.0f, 220.0f};
// Language n's button in the panel, from the panel's centre.
inline constexpr Place kSettingsLanguageChoice{0.0f, 75.0f, 220.0f, 36.0f};
inline constexpr float kSettingsLanguageStep = 50.0f;

// "LevelMenu": the play button with its label, the map button, the hint.
inline constexpr Place kMenuPlay{0.0f, 20.0f, 180.0f, 44.0f};
inline constexpr Place kMenuMap{0.0f, -50.0f, 180.0f, 44.0f};
inline constexpr Place kMenuHint{110.0f, 20.0f, 16.0f, 16.0f};
// The map screen: level button n one design width right of button n - 1,
// the nine page markers along the bottom, the arrows at the sides.
inline constexpr Place kMapLevelButton{0.0f, 20.0f, 80.0f, 80.0f};
inline constexpr float kMapMarkerY = -130.0f;
inline constexpr float kMapFirstMarkerX = -96.0f;
inline constexpr float kMapMarkerStep = 24.0f;
inline constexpr float kMapMarkerSide = 12.0f;
inline constexpr float kMapIndicatorSide = 20.0f;
inline constexpr Place kMapPrevious{-215.0f, 20.0f, 20.0f, 40.0f};
inline constexpr Place kMapNext{215.0f, 20.0f, 20.0f, 40.0f};
// The map screen's Levels button (top right) and the level list it opens:
// the list's view in the middle, its nine cards stacked from the top.
inline constexpr Place kMapLevels{196.0f, 136.0f, 80.0f, 28.0f};
inline constexpr Place kLevelListView{0.0f, 0.0f, 260.0f, 240.0f};
inline constexpr float kLevelCardHeight = 24.0f;
inline constexpr float kLevelCardSpacing = 2.0f;
// The list's backdrop outside the view (a tap there closes the list).
inline constexpr Place kLevelListOutside{-200.0f, -120.0f, 0.0f, 0.0f};
// The start-level question.
inline constexpr Place kQuestionPanel{0.0f, 0.0f, 280.0f, 140.0f};
inline constexpr Place kQuestionYes{-60.0f, -35.0f, 90.0f, 36.0f};
inline constexpr Place kQuestionNo{60.0f, -35.0f, 90.0f, 36.0f};

// "LevelScene": level 101's first-visit information panel with its close
// button, the HUD's menu opener and the HUD menu's three buttons.
inline constexpr Place kInfoPanel{0.0f, 10.0f, 260.0f, 120.0f};
inline constexpr Place kInfoClose{0.0f, -25.0f, 80.0f, 30.0f};
inline constexpr Place kHudMenuOpener{216.0f, 60.0f, 32.0f, 32.0f};
inline constexpr Place kHudMenuMap{0.0f, 40.0f, 100.0f, 32.0f};
inline constexpr Place kHudMenuTitle{0.0f, 0.0f, 100.0f, 32.0f};
inline constexpr Place kHudMenuRestart{0.0f, -40.0f, 100.0f, 32.0f};

// A centre in whole pixels from the top left of the design-size screen.
inline constexpr int SamplePixelX(const Place& place) { return static_cast<int>(kDesignWidth / 2.0f + place.x); }
inline constexpr int SamplePixelY(const Place& place) { return static_cast<int>(kDesignHeight / 2.0f - place.y); }
}  // namespace sampleflow
