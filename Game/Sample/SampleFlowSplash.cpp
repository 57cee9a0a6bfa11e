// The sample's first two front scenes (SampleFlow.cpp has the others).
//
// "Logo": the game's TitleSplash over a white logo sprite of two units the
// scene's camera shows; it boots the game, fades the logo in and loads
// "Splash" through the game flow (fades 0.6 and 1.2 s).
// "Splash": the game's SplashLoader over a white 160 x 160 image in the
// middle of an overlay canvas scaled for 480 x 320; the loader brightens it
// in ten steps of 0.1 s and replaces the scene with "Title" a second later.
#include "Game/Sample/SampleFlowLayout.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Game/Visuals/TextSequencePlayer.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/CanvasScaler.h"

namespace qe = QuarnEngine;

const char* const kSampleLogoSceneName = "Logo";
const char* const kSampleLogoScreenClassName = "SampleLogoScreen";

void SampleLogoScreen::Awake()
{
    qe::SpriteRenderer* logo = SampleFlowSquare("Logo", SampleFlowWhiteSprite(), qe::Color(1.0f, 1.0f, 1.0f, 0.0f),
                                                qe::Vector3(0.0f, 0.0f, 0.0f), 2.0f);
    qe::GameObject* host = mr::New<qe::GameObject>();
    host->Construct(mr::StringFromUtf8("TitleSplash"));
    host->SetActive(Bool::From(false));
    TitleSplash* splash = host->AddComponent<TitleSplash>();
    splash->logo = logo;
    splash->menuScene = mr::StringFromUtf8(kSplashSceneName);
    host->SetActive(Bool::From(true));
}

void SampleSplashScreen::Awake()
{
    qe::GameObject* root = mr::New<qe::GameObject>();
    root->Construct(mr::StringFromUtf8("SplashCanvas"));
    root->SetActive(Bool::From(false));
    root->AddComponent<qe::RectTransform>();
    qe::Canvas* canvas = root->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    qe::UI::CanvasScaler* scaler = root->AddComponent<qe::UI::CanvasScaler>();
    scaler->set_uiScaleMode(qe::UI::kScaleWithScreen);
    scaler->set_referenceResolution(qe::Vector2(sampleflow::kDesignWidth, sampleflow::kDesignHeight));

    qe::GameObject* graphic = mr::New<qe::GameObject>();
    graphic->Construct(mr::StringFromUtf8("SplashGraphic"));
    qe::RectTransform* rect = graphic->AddComponent<qe::RectTransform>();
    rect->SetParent(root->get_transform(), Bool::From(false));
    rect->set_sizeDelta(qe::Vector2(sampleflow::kSplashGraphic.width, sampleflow::kSplashGraphic.height));
    rect->set_anchoredPosition(qe::Vector2(sampleflow::kSplashGraphic.x, sampleflow::kSplashGraphic.y));
    graphic->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = graphic->AddComponent<qe::UI::Image>();
    image->SetAcceptsRaycasts(Bool::From(false));

    SplashLoader* loader = root->AddComponent<SplashLoader>();
    loader->splashGraphic = image;
    root->SetActive(Bool::From(true));
}
