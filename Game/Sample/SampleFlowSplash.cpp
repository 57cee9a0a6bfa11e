// The sample's "Splash" scene (SampleFlow.cpp has the other front scenes):
// the game's TitleSplash over a white logo sprite of two units the scene's
// camera shows, loading "Title" once the logo has shown.
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Game/Visuals/TextSequencePlayer.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"

namespace qe = QuarnEngine;

void SampleSplashScreen::Awake()
{
    qe::SpriteRenderer* logo = SampleFlowSquare("SplashLogo", SampleFlowWhiteSprite(), qe::Color(1.0f, 1.0f, 1.0f, 0.0f),
                                          qe::Vector3(0.0f, 0.0f, 0.0f), 2.0f);
    qe::GameObject* host = mr::New<qe::GameObject>();
    host->Construct(mr::StringFromUtf8("Splash"));
    host->SetActive(Bool::From(false));
    TitleSplash* splash = host->AddComponent<TitleSplash>();
    splash->logo = logo;
    splash->menuScene = mr::StringFromUtf8(kTitleSceneName);
    host->SetActive(Bool::From(true));
}

