// EnterButtonTrigger: a level object with a 2D trigger area. A hero's
// trigger collider (an object of the hero tag) entering it shows its enter
// button (and lets the button's group block raycasts); leaving hides it.
// The button's handler, OnEnter, opens the message popup with the
// trigger's text key (GameFlow::ShowNotice), stops the level's hero, plays
// kEnterButtonSound and marks the level in the save. Whether the trigger
// shows at all is the save's level mark, which this game never sets
// (SaveManager::IsLevelMarked answers no), so every trigger deactivates
// itself when it starts.
//
// MessagePopup: the window GameFlow::ShowNotice makes from the prefab
// kGameNoticePrefab (GameFlow.h, through the resource cache) each time it is
// asked: its start scrolls its text view to the top and puts its canvas on
// the UI camera (ComponentRefs2::GetCamera); SetMessage shows an empty
// title and the localised text of a key; Close (its close button) destroys
// it. The interface table's showNoticeText row takes the instance made
// from the prefab and shows the key on its popup.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Canvas;
struct CanvasGroup;
struct Collider2D;
}
namespace QuarnEngine::UI
{
struct ScrollRect;
struct Text;
}
struct GameUiServices;

extern const char* const kEnterButtonSound;        // "EnterButton"

struct EnterButtonTrigger : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* enterButtonGroup;
    QuarnEngine::GameObject* enterButton;
    ManagedString* messageKey;

    void Start();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    void OnTriggerExit2D(QuarnEngine::Collider2D* other);
    void RefreshVisibility();
    void SetButtonShown(Bool shown);
    void OnEnter();
};

struct MessagePopup : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* titleLabel;
    QuarnEngine::UI::Text* messageLabel;
    QuarnEngine::Component* closeButton;
    QuarnEngine::UI::ScrollRect* scrollView;
    QuarnEngine::Canvas* popupCanvas;

    void Start();
    void SetMessage(ManagedString* key);
    void Close();
};

QUARN_DECLARE_MANAGED_TYPE(EnterButtonTrigger);
QUARN_DECLARE_MANAGED_TYPE(MessagePopup);

void AddMessagePopupClasses(mr::AssemblyBuilder& assembly);
// The interface table's showNoticeText row.
void FillMessagePopupRows(GameUiServices& table);
