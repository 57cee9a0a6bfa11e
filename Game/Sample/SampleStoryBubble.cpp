// The "-sample-story" run: the level's own storyteller ("PropTeller(Clone)",
// placed by the level builder from the level file) tells its story over
// frames in the game's text bubble, on a small stage far below the first
// picture, at (0, -200), made once the level's own shows are over (the
// script's 13th update). The on-screen camera "Camera" becomes the main
// camera, looking at (0, -200) and showing 3.2 units above and below (50
// pixels a unit at the run command's 480 x 320; its inset and caption
// hidden).
//
// The teller is moved to the stage and given a speech bubble made in code
// ("StoryBubble", the game's TextBubble on a world canvas at 0.01 a canvas
// unit, 1.2 above the teller): its lead graphic, a background drawn with a
// pale yellow sprite (the bubble tints its graphics white), its tail and its
// label in the built-in font, black, at the bubble's font size. The bubble
// belongs to the story (its owner id).
//
// A storyteller closes its bubble once when it starts, so that its first
// line opens the bubble with the full sequence; a bubble never closed runs
// the text change on its invisible graphics instead (its background stays
// clear and only grows part of the way). The level's teller started without
// a bubble (the level holds none), so the stage's watch (SampleStoryWatch,
// on the teller's object) closes the new bubble first, as the teller's
// start would have, tells the story (ShowStory, set 0) from its 5th frame
// on, once that closing is over, and, whenever the bubble is open and idle
// for kStoryLineFrames frames, advances it with the hub's Space command,
// until the story ends. It prints one "SampleStory: " line per line the
// bubble shows (its text and the background's width) and one when the
// story has ended and the bubble closed.
#include <cstdio>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Bubbles/TextBubble.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

const char* const kSampleStoryOption = "sample-story";

namespace
{
const float kStoryStageX = 0.0f;
const float kStoryStageY = -200.0f;
const float kStoryBubbleRise = 1.2f;
const float kStoryStageHalfHeight = 3.2f;
const int32_t kStoryTellFrame = 5;
// How long an open line stays before the next one is asked for.
const int32_t kStoryLineFrames = 60;
const char* const kStoryBubbleName = "StoryBubble";

bool s_StoryStaged = false;

void StorySay(const std::string& line)
{
    std::printf("SampleStory: %s\n", line.c_str());
    std::fflush(stdout);
}

qe::GameObject* StoryStageObject(const char* name, qe::GameObject* parent)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), Bool::From(false));
    return object;
}

// A UI element of the canvas: its rect of the size at the local point and
// its canvas renderer.
qe::GameObject* StoryStageElement(const char* name, qe::GameObject* canvas, qe::Vector2 size, qe::Vector2 at)
{
    qe::GameObject* object = StoryStageObject(name, canvas);
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    object->AddComponent<qe::CanvasRenderer>();
    rect->set_sizeDelta(size);
    rect->set_localPosition(qe::Vector3(at.x, at.y, 0.0f));
    rect->set_localScale(qe::Vector3(1.0f, 1.0f, 1.0f));
    return object;
}

// A 4 x 4 sprite of one colour.
qe::Sprite* StoryStageSprite(qe::Color colour)
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, Bool::From(false));
    auto* texels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t i = 0; i < 16; ++i)
        (*texels)[i] = colour;
    texture->SetPixels(texels);
    texture->Apply();
    return qe::Sprite::Create(texture, qe::Rect(0, 0, 4, 4), qe::Vector2(0.5f, 0.5f), 4.0f);
}

// The story's speech bubble on its world canvas, set up, not started.
TextBubble* MakeStoryStageBubble(int32_t storyId)
{
    qe::GameObject* root = StoryStageObject(kStoryBubbleName, nullptr);
    root->AddComponent<qe::RectTransform>();
    root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::WorldSpace);
    root->get_transform()->set_position(qe::Vector3(kStoryStageX, kStoryStageY + kStoryBubbleRise, 0.0f));
    root->get_transform()->set_localScale(qe::Vector3(0.01f, 0.01f, 0.01f));
    qe::CanvasGroup* group = root->AddComponent<qe::CanvasGroup>();
    qe::UI::Image* lead = StoryStageElement("Lead", root, qe::Vector2(20.0f, 20.0f), qe::Vector2(-60.0f, 50.0f))->AddComponent<qe::UI::Image>();
    qe::UI::Image* background = StoryStageElement("Background", root, qe::Vector2(120.0f, 60.0f), qe::Vector2(0.0f, 0.0f))->AddComponent<qe::UI::Image>();
    background->SetSprite(StoryStageSprite(qe::Color(1.0f, 0.94f, 0.6f, 1.0f)));
    qe::UI::Image* tail = StoryStageElement("Tail", root, qe::Vector2(20.0f, 20.0f), qe::Vector2(-40.0f, -40.0f))->AddComponent<qe::UI::Image>();
    qe::GameObject* labelObject = StoryStageElement("Label", root, qe::Vector2(10.0f, 50.0f), qe::Vector2(0.0f, 0.0f));
    qe::UI::Text* label = labelObject->AddComponent<qe::UI::Text>();
    label->SetFont(qe::Resources::GetBuiltinResource<qe::Font>(mr::StringFromUtf8("Arial.ttf")));
    label->SetFontSize(kTextBubbleFontSize);
    label->SetAlignment(4);
    label->SetColour(qe::Color(0.0f, 0.0f, 0.0f, 1.0f));
    labelObject->AddComponent<qe::UI::ContentSizeFitter>();
    labelObject->AddComponent<qe::CanvasGroup>();
    TextBubble* bubble = root->AddComponent<TextBubble>();
    bubble->bubbleGroup = group;
    bubble->leadGraphic = lead;
    bubble->background = background;
    bubble->tail = tail;
    bubble->label = label;
    bubble->ownerId = storyId;
    return bubble;
}
}  // namespace

bool SampleStoryRun() { return HasCommandLineArgument(kSampleStoryOption); }

void ShowSampleStory(int32_t update)
{
    if (s_StoryStaged || update != kSampleStoryStageUpdate || !SampleStoryRun() ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    s_StoryStaged = true;
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
    qe::GameObject* levelTellerObject = qe::GameObject::Find(mr::StringFromUtf8(kSampleTellerObjectName));
    StoryTeller* levelTeller = levelTellerObject != nullptr ? levelTellerObject->GetComponent<StoryTeller>() : nullptr;
    if (camera == nullptr || !LevelObjectAlive(levelTeller) || StoryTable::Get(levelTeller->storyId) == nullptr)
    {
        StorySay("the level lacks its storyteller, its story or the camera; no stage");
        return;
    }
    const int32_t storyId = levelTeller->storyId;
    TextBubble* bubble = MakeStoryStageBubble(storyId);
    levelTellerObject->get_transform()->set_position(qe::Vector3(kStoryStageX, kStoryStageY, 0.0f));
    levelTeller->promptDisabled = Bool::From(true);
    levelTeller->bubble = bubble;
    SampleStoryWatch* watch = levelTellerObject->AddComponent<SampleStoryWatch>();
    watch->teller = levelTeller;
    watch->bubble = bubble;

    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    cameraObject->get_transform()->set_position(qe::Vector3(kStoryStageX, kStoryStageY, -10.0f));
    camera->set_orthographicSize(kStoryStageHalfHeight);
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    StorySay("the stage stands at (0, -200): the level's storyteller " + std::string(kSampleTellerObjectName) + " of story " +
        std::to_string(storyId) + " (" + std::to_string(StoryTable::CountLines(storyId, 0)) + " lines in set 0), told " +
        (levelTeller->telling.IsTrue() ? "and still telling" : "once and done") + ", and its bubble " + kStoryBubbleName + " above it");
}

void SampleStoryWatch::Update()
{
    ++frames;
    if (!LevelObjectAlive(teller) || !LevelObjectAlive(bubble))
        return;
    // The bubble closed first (what the teller's start does to its bubble):
    // the story begins once that is over.
    if (tellFrame == 0)
    {
        if (!closed.IsTrue())
        {
            closed = Bool::From(true);
            bubble->Hide();
        }
        if (frames >= kStoryTellFrame && !bubble->IsBusy().IsTrue())
        {
            tellFrame = frames;
            teller->ShowStory(StoryTable::Get(teller->storyId), 0);
        }
        return;
    }
    if (ended.IsTrue())
        return;
    if (!teller->telling.IsTrue())
    {
        // Once the closing has run its course.
        if (!bubble->IsBusy().IsTrue())
        {
            ended = Bool::From(true);
            StorySay("the story ended after " + std::to_string(shownLines) + " lines; the bubble closed: " +
                (bubble->isOpen.IsTrue() ? "False" : "True"));
        }
        return;
    }
    if (bubble->IsBusy().IsTrue() || !bubble->isOpen.IsTrue())
    {
        openFrames = 0;
        return;
    }
    // An open, idle line: told once, the next asked for once it has stood
    // its frames.
    const std::string text = mr::StringToUtf8(bubble->label->GetText());
    if (lastText == nullptr || text != mr::StringToUtf8(lastText))
    {
        lastText = mr::StringFromUtf8(text.c_str());
        openFrames = 0;
        ++shownLines;
        char line[320];
        std::snprintf(line, sizeof(line), "the bubble %s shows line %d of story %d: \"%s\", its background %.0f wide", kStoryBubbleName,
                      static_cast<int>(shownLines), static_cast<int>(teller->storyId), text.c_str(),
                      static_cast<double>(bubble->background->GetRectTransform()->get_sizeDelta().x));
        StorySay(line);
    }
    if (++openFrames == kStoryLineFrames)
    {
        int32_t space = kStoryKeyAdvance;
        EventHub::Instance()->SendWithData(WorldEventType("KeyCommand"), mr::ValueBox(mr::ClassOf<int32_t>(), &space));
    }
}

QUARN_DEFINE_MANAGED_TYPE(SampleStoryWatch)
{
    typedef SampleStoryWatch W;
    builder.Name("", "SampleStoryWatch").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("frames", &W::frames).Field("tellFrame", &W::tellFrame).Field("openFrames", &W::openFrames).Field("shownLines", &W::shownLines);
    builder.Field("teller", &W::teller).Field("bubble", &W::bubble).Field("ended", &W::ended).Field("lastText", &W::lastText);
    builder.Method("Update", &W::Update);
}

void AddSampleStoryClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleStoryWatch>();
}
