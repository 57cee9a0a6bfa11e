// Level cards and the two panels that hold them.
//
// LevelCard: the list form of a level: its number, "value/total" (the
// group's best and the group table's total) and a button that asks the
// level menu for the level (LevelCardPressed with the card as data). Its
// width and height are its own rect's, taken on awake. A level the group
// table does not know gets one error naming it and stays locked.
//
// LevelListPanel: a scroll view of the nine cards, the content as tall as
// the cards or the view, whichever is taller, centred in the view; a card
// is locked while b = max(u, 1) is below its number (u the save's group
// count), so a new game can start level 1; the developer switch unlocks
// every card and off restores the locks. Tapping the backdrop closes and
// destroys the panel.
//
// ListLayoutPanel: the card placed in the scene in slot 0 and one made per
// further slot, stacked below it by the card's height; titled with level 1.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace QuarnEngine::UI
{
struct ScrollRect;
struct Selectable;
struct Text;
struct Toggle;
}  // namespace QuarnEngine::UI

// Logged once per card whose level the group table does not know (the
// level number appended).
extern const char* const kLevelCardMissingEntryText;  // "LevelCard: no group entry for level "

struct LevelCard : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* numberText;
    QuarnEngine::UI::Text* infoText;
    QuarnEngine::UI::Selectable* cardButton;
    QuarnEngine::Component* contentObject;
    float width;
    float height;
    int32_t levelNumber;
    // The group table had no entry for the level at the last refresh.
    Bool missingEntry;

    static void Construct(ManagedObject* self);
    void Awake();
    void SetLevel(int32_t number);
    int32_t GetLevelNumber() { return levelNumber; }
    float GetWidth() { return width; }
    float GetHeight() { return height; }
    void Refresh();
    void SetLocked(Bool locked);
    void SetContentActive(Bool active);
    void OnClick();
};

struct LevelListPanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* cardPrefab;
    QuarnEngine::UI::ScrollRect* scrollView;
    QuarnEngine::RectTransform* content;
    QuarnEngine::Component* backdrop;
    QuarnEngine::UI::Toggle* showAllToggle;
    System::Collections::Generic::List<ManagedObject*>* cards;  // LevelCard

    static void Construct(ManagedObject* self);
    void Start();
    void Build();
    void Close();
    void OnShowAllToggle();
};

struct ListLayoutPanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* cardPrefab;
    // Slots: slot 0 holds the card placed in the scene, the others are
    // filled by LayOutCards.
    System::Collections::Generic::List<ManagedObject*>* cards;  // LevelCard
    QuarnEngine::UI::Text* numberLabel;
    QuarnEngine::UI::Text* titleText;
    int32_t cardCount;
    int32_t panelVisible;
    QuarnEngine::CanvasGroup* group;

    static void Construct(ManagedObject* self);
    void Start();
    void LayOutCards();
    void SetVisible(int32_t value);
    void SetTitle(int32_t number);
    void RefreshTitle() { SetTitle(1); }
    void SetAlpha(float alpha);
};

QUARN_DECLARE_MANAGED_TYPE(LevelCard);
QUARN_DECLARE_MANAGED_TYPE(LevelListPanel);
QUARN_DECLARE_MANAGED_TYPE(ListLayoutPanel);

void AddLevelCardClasses(mr::AssemblyBuilder& assembly);
