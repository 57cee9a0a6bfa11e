// The typed text label on real frames of the gameplay harness (0.02 s a
// frame): the steps of a line by language (two characters a step in
// language 0 but a lone last one, one in the others, a surrogate pair
// never split), the typing sound looping on the label's object from the
// first step to the step that finds nothing left, the box sized for the
// whole line, ShowAll and Clear, the fade step, and the core's UI table
// rows. The sound player is the game's own over a recording stand-in of the
// audio source's play and stop calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Preferences.h"
#include "Game/UI/Bubbles/Testing/BubbleScenes.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedAudioSource.h"

namespace qe = QuarnEngine;

namespace
{
std::vector<std::string>& TypedLabelSoundCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::string TypedLabelSourceOwner(qe::AudioSource* source) { return bubbletest::Utf8(source->get_gameObject()->get_name()); }
void TypedLabelRecordPlay(qe::AudioSource* source, uint64_t) { TypedLabelSoundCalls().push_back("play " + TypedLabelSourceOwner(source)); }
void TypedLabelRecordStop(qe::AudioSource* source) { TypedLabelSoundCalls().push_back("stop " + TypedLabelSourceOwner(source)); }

const char kTypedLabelPlayCall[] = "QuarnEngine.AudioSource::Play(System.UInt64)";
const char kTypedLabelStopCall[] = "QuarnEngine.AudioSource::Stop()";

// The game's sound player knowing the typing sound (a clip of its name),
// the audio source's play and stop recorded while it lives.
class RecordingSounds
{
public:
    explicit RecordingSounds(gameplaytest::GameplayWorld& world)
        : m_Play(mr::LookupInternalCallExact(kTypedLabelPlayCall)), m_Stop(mr::LookupInternalCallExact(kTypedLabelStopCall))
    {
        TypedLabelSoundCalls().clear();
        mr::RegisterInternalCallTyped(kTypedLabelPlayCall, &TypedLabelRecordPlay);
        mr::RegisterInternalCallTyped(kTypedLabelStopCall, &TypedLabelRecordStop);
        player = world.MakeObject("Sounds", qe::Vector2(0.0f, 0.0f))->AddComponent<SoundPlayer>();
        AudioClip* clip = static_cast<AudioClip*>(
            ClassRegistry::CreateObject(CLASS_AudioClip, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        clip->SetName(kTypedLabelSound);
        m_Clip = clip->GetInstanceID();
        SfxRecord* record = mr::New<SfxRecord>();
        record->name = mr::StringFromUtf8(kTypedLabelSound);
        record->baseVolume = 1.0f;
        record->clip = static_cast<qe::AudioClip*>(ManagedWrapperForObject(clip));
        player->records->set_Item(record->name, record);
    }
    ~RecordingSounds()
    {
        mr::RegisterInternalCall(kTypedLabelPlayCall, m_Play);
        mr::RegisterInternalCall(kTypedLabelStopCall, m_Stop);
        if (Object::IDToPointer(m_Clip) != nullptr)
            DestroyObjectByInstanceID(m_Clip);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls = TypedLabelSoundCalls();
        TypedLabelSoundCalls().clear();
        return calls;
    }

    SoundPlayer* player = nullptr;

private:
    const void* m_Play;
    const void* m_Stop;
    InstanceID m_Clip = kInstanceIDNone;
};

class GameUI_TypedTextLabel : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        scenes = std::make_unique<bubbletest::BubbleScenes>(*world);
        sounds = std::make_unique<RecordingSounds>(*world);
    }
    void TearDown() override
    {
        gameuitest::GameUiWorldTest::TearDown();
        sounds.reset();
        scenes.reset();
    }

    // The label's texts as its steps change them, for a typing started
    // now, until the step that finds nothing left (at most the limit of
    // frames); the steps come 0.1 s (5 frames) apart after 0.5 s.
    std::vector<std::string> TypeAll(TypedTextLabel* label, int limit = 200)
    {
        label->StartTyping();
        std::vector<std::string> steps;
        std::vector<int> at;
        for (int frame = 1; frame <= limit && label->IsInvoking(mr::StringFromUtf8("TypeStep")).IsTrue(); ++frame)
        {
            world->Frames(1);
            const std::string text = bubbletest::Utf8(label->label->GetText());
            if (text != (steps.empty() ? std::string() : steps.back()))
            {
                steps.push_back(text);
                at.push_back(frame);
            }
        }
        if (!at.empty())
        {
            EXPECT_GE(at[0], 25) << "no step before 0.5 s";
            EXPECT_LE(at[0], 26);
        }
        for (size_t i = 1; i < at.size(); ++i)
        {
            EXPECT_GE(at[i] - at[i - 1], 4);
            EXPECT_LE(at[i] - at[i - 1], 6);
        }
        return steps;
    }

    std::unique_ptr<bubbletest::BubbleScenes> scenes;
    std::unique_ptr<RecordingSounds> sounds;
};
}  // namespace

TEST_F(GameUI_TypedTextLabel, ALineIsTypedTwoCharactersAStepInLanguageZeroAndOneInTheOthers)
{
    struct Case
    {
        int32_t language;
        const char* line;
        std::vector<std::string> steps;  // the text after each step that adds characters
    };
    const Case cases[] = {
        {0, "A", {"A"}},
        {0, "AB", {"A", "AB"}},
        {0, "ABC", {"AB", "ABC"}},
        {0, "ABCDE", {"AB", "ABCD", "ABCDE"}},
        {3, "こんにちは", {"こ", "こん", "こんに", "こんにち", "こんにちは"}},
        // A pair of surrogates is one character: never split.
        {3, "a\xF0\x9F\x98\x80" "b", {"a", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80" "b"}},
        {0, "\xF0\x9F\x98\x80" "\xF0\x9F\x98\x80" "c", {"\xF0\x9F\x98\x80" "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" "\xF0\x9F\x98\x80" "c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        Preferences::Instance()->language = c.language;
        TypedTextLabel* label = scenes->MakeTypedLabel();
        world->Frames(1);
        label->SetText(mr::StringFromUtf8(c.line));
        EXPECT_FALSE(label->IsDone().IsTrue());
        const std::vector<std::string> steps = TypeAll(label);
        EXPECT_EQ(steps, c.steps);
        EXPECT_TRUE(label->IsDone().IsTrue());
        // The sound starts on the label's own object with the first step,
        // looping, and stops with the step that finds nothing left.
        EXPECT_EQ(sounds->Take(), (std::vector<std::string>{"play TypedLabel", "stop TypedLabel"}));
        qe::AudioSource* source = label->get_gameObject()->GetComponent<qe::AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->get_loop().IsTrue());
        EXPECT_EQ(bubbletest::Utf8(source->get_clip()->get_name()), kTypedLabelSound);
        world->Frames(20);
        EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), c.steps.back()) << "no step after the end";
        EXPECT_TRUE(sounds->Take().empty());
        world->DestroyNow(label->get_gameObject()->get_transform()->GetParent()->get_gameObject());
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(GameUI_TypedTextLabel, TheBoxIsSizedForTheWholeLineBeforeTheTypingEmptiesIt)
{
    TypedTextLabel* label = scenes->MakeTypedLabel();
    EXPECT_TRUE(label->IsDone().IsTrue()) << "no line yet";
    world->Frames(1);
    ASSERT_EQ(label->label, label->get_gameObject()->GetComponent<qe::UI::Text>()) << "found on its object when it woke";
    ASSERT_NE(label->labelFitter, nullptr);
    label->SetText(mr::StringFromUtf8("A whole line of text"));
    EXPECT_EQ(label->labelFitter->GetHorizontalFit(), 2);
    EXPECT_EQ(label->labelFitter->GetVerticalFit(), 2);
    EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), "A whole line of text") << "the whole line, for its size";
    const qe::Vector2 whole = label->MeasureLabel();
    EXPECT_GT(whole.x, 100.0f);
    EXPECT_GT(whole.y, 10.0f);
    EXPECT_EQ(bubbletest::Utf8(label->GetFullText()), "A whole line of text");

    label->StartTyping();
    EXPECT_EQ(label->labelFitter->GetHorizontalFit(), 0);
    EXPECT_EQ(label->labelFitter->GetVerticalFit(), 0);
    EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), "");
    world->Frames(35);
    const std::string partial = bubbletest::Utf8(label->label->GetText());
    EXPECT_GE(partial.size(), 4u) << partial;
    EXPECT_LT(partial.size(), 20u) << partial;
    EXPECT_EQ(std::string("A whole line of text").rfind(partial, 0), 0u) << partial;
    const qe::Vector2 typing = label->label->GetRectTransform()->get_sizeDelta();
    EXPECT_EQ(typing.x, whole.x) << "the box keeps the whole line's size";
    EXPECT_EQ(typing.y, whole.y);
}

TEST_F(GameUI_TypedTextLabel, ShowAllAndClearStopTheTypingAndItsSound)
{
    TypedTextLabel* label = scenes->MakeTypedLabel();
    world->Frames(1);
    label->SetText(mr::StringFromUtf8("Typed for a while"));
    label->StartTyping();
    world->Frames(31);
    EXPECT_EQ(sounds->Take(), std::vector<std::string>{"play TypedLabel"});
    label->ShowAll();
    EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), "Typed for a while");
    EXPECT_TRUE(label->IsDone().IsTrue());
    EXPECT_EQ(sounds->Take(), std::vector<std::string>{"stop TypedLabel"});
    world->Frames(20);
    EXPECT_TRUE(sounds->Take().empty()) << "no step runs after ShowAll";

    label->StartTyping();
    world->Frames(31);
    EXPECT_EQ(sounds->Take(), std::vector<std::string>{"play TypedLabel"});
    label->Clear();
    EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), "");
    EXPECT_FALSE(label->IsDone().IsTrue()) << "the line is kept, none of it shown";
    EXPECT_EQ(sounds->Take(), std::vector<std::string>{"stop TypedLabel"});
    world->Frames(20);
    EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), "");

    // The fade step raises the alpha by 0.07 and ends a repeating call at 1.
    label->label->SetColour(qe::Color(0.2f, 0.4f, 0.6f, 0.8f));
    label->FadeInStep();
    const qe::Color faded = label->label->GetColour();
    EXPECT_FLOAT_EQ(faded.a, 0.87f);
    EXPECT_EQ(faded.r, 0.2f);
    EXPECT_EQ(faded.b, 0.6f);
    label->InvokeRepeating(mr::StringFromUtf8("FadeInStep"), 0.1f, 0.1f);
    world->Frames(20);
    EXPECT_GE(label->label->GetColour().a, 1.0f);
    EXPECT_FALSE(label->IsInvokingAny().IsTrue()) << "alpha 1 or more ends the fade";
}

TEST_F(GameUI_TypedTextLabel, TheTableDrivesTheLabelAndMissingLabelsHaveNothingLeftToType)
{
    const GameUiServices* ui = GetGameUiServices();
    ASSERT_NE(ui, nullptr);
    TypedTextLabel* label = scenes->MakeTypedLabel();
    world->Frames(1);
    ui->typedLabelSetText(label, mr::StringFromUtf8("Hi"));
    EXPECT_FALSE(ui->typedLabelIsDone(label));
    ui->typedLabelStartTyping(label);
    world->Frames(36);
    EXPECT_TRUE(ui->typedLabelIsDone(label));
    EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), "Hi");
    ui->typedLabelClear(label);
    EXPECT_EQ(bubbletest::Utf8(label->label->GetText()), "");
    EXPECT_TRUE(ui->typedLabelIsDone(nullptr));
    ui->typedLabelSetText(nullptr, mr::StringFromUtf8("nothing"));
    ui->typedLabelStartTyping(nullptr);
    ui->typedLabelClear(nullptr);
}
