// Test support of the bubbles' tests and benchmark on the gameplay harness:
// the bubbles, the popup panel and the typed label built in code the way
// their prefabs hold them, on canvases of their own, their texts in a
// dynamic font of the built-in "Arial.ttf"'s face (uitest::TestFonts).
// Objects are the world's; the fonts live as long as the BubbleScenes.
#pragma once

#include "Game/Core/Preferences.h"
#include "Game/UI/Bubbles/HintBubble.h"
#include "Game/UI/Bubbles/PopupPanel.h"
#include "Game/UI/Bubbles/TextBubble.h"
#include "Game/UI/Bubbles/TypedTextLabel.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Testing/DefaultPlayerPrefs.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace bubbletest
{
namespace qe = QuarnEngine;


class BubbleScenes
{
public:
    // The test's preference store is installed while it lives, the
    // language 0.
    // With graphics up the font is the UI tests' own (with its material).
    explicit BubbleScenes(gameplaytest::GameplayWorld& world, bool graphics = false)
        : m_World(world), m_PreviousPrefs(PlayerPrefs::GetBackend()), m_Graphics(graphics)
    {
        PlayerPrefs::SetBackend(&m_Prefs);
        Preferences::Instance()->language = 0;
    }

    // The dynamic font of Liberation Sans named "Arial.ttf"; without graphics
    // it has no material (the layout needs none).
    qe::Font* Font()
    {
        if (m_Font == nullptr && m_Graphics)
            m_Font = m_Fonts.Dynamic(16);
        if (m_Font == nullptr)
        {
            auto* font = static_cast<TextRenderingPrivate::Font*>(
                ClassRegistry::CreateObject(CLASS_Font, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            font->Reset();
            m_FontID = font->GetInstanceID();
            font->SetName("Arial.ttf");
            font->m_ConvertCase = TextRenderingPrivate::Font::kDynamicFont;
            std::ifstream in(uitest::kLiberationSansPath, std::ios::binary);
            font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            font->m_FontSize = 16;
            font->m_FontNames = {"Liberation Sans"};
            Texture2D* texture = static_cast<Texture2D*>(
                ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            texture->Reset();
            m_TextureID = texture->GetInstanceID();
            font->m_Texture = texture;
            font->AwakeFromLoad(kAwakeFromLoadDefault);
            m_Font = uitest::TestFonts::Wrap(font);
        }
        return m_Font;
    }
    ~BubbleScenes()
    {
        Preferences::Instance()->language = 0;
        PlayerPrefs::SetBackend(m_PreviousPrefs);
        for (InstanceID id : {m_FontID, m_TextureID})
            if (id != kInstanceIDNone && Object::IDToPointer(id) != nullptr)
                DestroyObjectByInstanceID(id);
    }

    // A canvas object (rect transform, canvas of the mode) at the world point.
    qe::GameObject* MakeCanvas(const char* name, qe::RenderMode mode, qe::Vector2 at = qe::Vector2(0.0f, 0.0f))
    {
        qe::GameObject* object = m_World.MakeObject(name, at);
        object->AddComponent<qe::RectTransform>();
        object->AddComponent<qe::Canvas>()->set_renderMode(mode);
        return object;
    }
    // A UI element under the parent: rect transform of the size at the
    // local position, canvas renderer.
    qe::GameObject* MakeElement(const char* name, qe::GameObject* parent, qe::Vector2 size, qe::Vector2 at = qe::Vector2(0.0f, 0.0f))
    {
        qe::GameObject* object = m_World.MakeObject(name, qe::Vector2(0.0f, 0.0f), parent);
        qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
        object->AddComponent<qe::CanvasRenderer>();
        rect->set_sizeDelta(size);
        rect->set_localPosition(qe::Vector3(at.x, at.y, 0.0f));
        return object;
    }
    qe::UI::Image* MakeImage(const char* name, qe::GameObject* parent, qe::Vector2 size, qe::Vector2 at = qe::Vector2(0.0f, 0.0f))
    {
        return MakeElement(name, parent, size, at)->AddComponent<qe::UI::Image>();
    }
    // A text of the test font with the fitter's modes, white.
    qe::UI::Text* MakeText(const char* name, qe::GameObject* parent, int32_t fontSize, qe::Vector2 at = qe::Vector2(0.0f, 0.0f),
                           bool fitter = true)
    {
        qe::GameObject* object = MakeElement(name, parent, qe::Vector2(10.0f, 10.0f), at);
        qe::UI::Text* text = object->AddComponent<qe::UI::Text>();
        text->SetFont(Font());
        text->SetFontSize(fontSize);
        text->SetAlignment(4);
        text->SetColour(qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
        if (fitter)
            object->AddComponent<qe::UI::ContentSizeFitter>();
        return text;
    }

    // A speech bubble on a world canvas at the point: the lead graphic, the
    // background (its pivot x given, 120 x 60), the tail at (-40, -40) and
    // the label (with its group and fitter) at (10, 0); a companion image
    // beside the lead graphic when asked. The bubble is set up, not started.
    TextBubble* MakeTextBubble(qe::Vector2 at, float pivotX, bool companion, int32_t ownerId = 0)
    {
        qe::GameObject* root = MakeCanvas("Bubble", qe::RenderMode::WorldSpace, at);
        root->AddComponent<qe::CanvasGroup>();
        qe::GameObject* lead = MakeElement("Lead", root, qe::Vector2(20.0f, 20.0f), qe::Vector2(-60.0f, 30.0f));
        qe::UI::Image* leadImage = lead->AddComponent<qe::UI::Image>();
        if (companion)
            MakeImage(kTextBubbleCompanionName, root, qe::Vector2(20.0f, 20.0f), qe::Vector2(-80.0f, 30.0f));
        qe::UI::Image* background = MakeImage("Background", root, qe::Vector2(120.0f, 60.0f));
        background->GetRectTransform()->set_pivot(qe::Vector2(pivotX, 0.5f));
        qe::UI::Image* tail = MakeImage("Tail", root, qe::Vector2(20.0f, 20.0f), qe::Vector2(-40.0f, -40.0f));
        qe::UI::Text* label = MakeText("Label", root, 20, qe::Vector2(10.0f, 0.0f));
        // High enough for a line of the bubble's font size.
        label->GetRectTransform()->set_sizeDelta(qe::Vector2(10.0f, 50.0f));
        label->get_gameObject()->AddComponent<qe::CanvasGroup>();
        TextBubble* bubble = root->AddComponent<TextBubble>();
        bubble->bubbleGroup = root->GetComponent<qe::CanvasGroup>();
        bubble->leadGraphic = leadImage;
        bubble->background = background;
        bubble->tail = tail;
        bubble->label = label;
        bubble->ownerId = ownerId;
        return bubble;
    }

    // The hint bubble's prefab (nothing of it runs by itself): a world
    // canvas with the root group, the background and the label (font size
    // given, no fitter: the label keeps its size).
    qe::GameObject* MakeHintPrefab(int32_t fontSize, qe::Vector2 labelSize)
    {
        qe::GameObject* root = MakeCanvas("HintBubblePrefab", qe::RenderMode::WorldSpace);
        qe::CanvasGroup* group = root->AddComponent<qe::CanvasGroup>();
        qe::UI::Image* background = MakeImage("Background", root, qe::Vector2(10.0f, 10.0f), qe::Vector2(-5.0f, 3.0f));
        qe::UI::Text* label = MakeText("Label", root, fontSize, qe::Vector2(0.0f, 0.0f), false);
        label->GetRectTransform()->set_sizeDelta(labelSize);
        HintBubble* bubble = root->AddComponent<HintBubble>();
        bubble->bubbleRoot = group;
        bubble->background = background;
        bubble->label = label;
        return root;
    }

    // The popup panel's prefab, inactive (its panel would become the
    // instance when it woke): a screen canvas with the panel's group, a
    // 100 x 80 background and the label, with its fitter unless a fixed
    // width is given.
    // With panelFirst the panel component is made before its parts (its
    // instance id below theirs).
    qe::GameObject* MakePopupPrefab(float fixedLabelWidth = 0.0f, bool panelFirst = false)
    {
        qe::GameObject* root = MakeCanvas("PopupPanelPrefab", qe::RenderMode::ScreenSpaceOverlay);
        root->SetActive(Bool::From(false));
        qe::CanvasGroup* group = root->AddComponent<qe::CanvasGroup>();
        PopupPanel* early = panelFirst ? root->AddComponent<PopupPanel>() : nullptr;
        qe::UI::Image* background = MakeImage("Background", root, qe::Vector2(100.0f, 80.0f));
        qe::UI::Text* label = MakeText("Label", root, 20, qe::Vector2(0.0f, 0.0f), fixedLabelWidth <= 0.0f);
        if (fixedLabelWidth > 0.0f)
            label->GetRectTransform()->set_sizeDelta(qe::Vector2(fixedLabelWidth, 30.0f));
        else
            label->get_gameObject()->GetComponent<qe::UI::ContentSizeFitter>()->SetHorizontalFit(2);
        PopupPanel* panel = early != nullptr ? early : root->AddComponent<PopupPanel>();
        panel->panelGroup = group;
        panel->background = background;
        panel->label = label;
        return root;
    }

    // A typed label on a screen canvas: the text (fitter beside it) and the
    // label component.
    TypedTextLabel* MakeTypedLabel()
    {
        qe::GameObject* canvas = MakeCanvas("TypedCanvas", qe::RenderMode::ScreenSpaceOverlay);
        qe::UI::Text* text = MakeText("TypedLabel", canvas, 20);
        return text->get_gameObject()->AddComponent<TypedTextLabel>();
    }

private:
    gameplaytest::GameplayWorld& m_World;
    DefaultPlayerPrefs m_Prefs;
    PlayerPrefsBackend* m_PreviousPrefs = nullptr;
    bool m_Graphics = false;
    uitest::TestFonts m_Fonts;
    qe::Font* m_Font = nullptr;
    InstanceID m_FontID = kInstanceIDNone;
    InstanceID m_TextureID = kInstanceIDNone;
};

inline std::string Utf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string(); }
}  // namespace bubbletest
