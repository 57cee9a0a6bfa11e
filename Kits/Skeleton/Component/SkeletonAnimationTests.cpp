// The kit's managed side over the managed runtime with "QuarnEngine.dll"
// and "SkeletonKit.dll" loaded; the engine's text-asset bytes and log are
// fakes the tests set and read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "Kits/Skeleton/Component/SkeletonKitAssembly.h"
#include "Kits/Skeleton/Testing/SkeletonTestFiles.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// Asset bytes by object address, kept in a function-local static so they last for the whole test
// process. An address is a sound key only while its object stays alive, which is why Asset takes a
// strong handle on each object it registers.
std::map<const QuarnEngine::TextAsset*, std::string>& FakeAssetBytes()
{
    static std::map<const QuarnEngine::TextAsset*, std::string> bytes;
    return bytes;
}

std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

// Stands in for the engine's text-asset bytes. An asset that was never registered gives null,
// while one registered with an empty string gives an array of length zero, so the two cases stay
// distinct for the caller. Each call copies the bytes into a new managed array, leaving the map's
// copy untouched.
ManagedArrayOf<uint8_t>* FakeGetBytes(QuarnEngine::TextAsset* asset)
{
    const auto found = FakeAssetBytes().find(asset);
    if (found == FakeAssetBytes().end())
        return nullptr;
    auto* bytes = static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(found->second.size())));
    std::copy(found->second.begin(), found->second.end(), bytes->Data());
    return bytes;
}

// Keeps error messages only. Warnings and plain logs are dropped, so a test that compares
// LoggedErrors with an exact list is not disturbed by them.
void FakeLog(QuarnEngine::LogType type, ManagedString* message, QuarnEngine::Object*)
{
    if (type == QuarnEngine::LogType::Error)
        LoggedErrors().push_back(mr::StringToUtf8(message));
}

// Brings the runtime up once per process. The initializer of the static runs on the first call and
// its result is kept, so later tests reuse the same runtime, and a failed start is reported again
// rather than retried.
bool StartSkeletonRuntime()
{
    static const bool started = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"SkeletonKitTests"};
        // The fakes and both assemblies are registered before the runtime starts and before the
        // images are loaded by name.
        mr::RegisterInternalCallTyped("QuarnEngine.TextAsset::get_bytes", &FakeGetBytes);
        mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &FakeLog);
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterSkeletonKitAssembly();
        if (!mr::RuntimeStart(folder.c_str(), folder.c_str(), 1, argv))
            return false;
        return mr::ImageLoad("QuarnEngine") != nullptr && mr::ImageLoad("SkeletonKit") != nullptr;
    }();
    return started;
}

// What the handlers heard, as "start a", "event hit 7", "complete a 1", "end a".
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Names the track's current entry at the moment of the call, or "(none)" when the track is empty.
// Called from inside a handler, it records what script code would see at that point of the
// delivery.
std::string CurrentOf(SkeletonKit::AnimationState* state, int32_t track)
{
    SkeletonKit::TrackEntry* entry = state->GetCurrent(track);
    return entry != nullptr ? mr::StringToUtf8(entry->get_AnimationName()) : "(none)";
}

void HeardStart(SkeletonKit::AnimationState* state, int32_t track) { Heard().push_back("start " + CurrentOf(state, track)); }
// By the time End is delivered, the current entry is already the replacement, so the line names
// the successor and not the entry that ended: walk giving way to idle is heard as "end, current
// idle".
void HeardEnd(SkeletonKit::AnimationState* state, int32_t track) { Heard().push_back("end, current " + CurrentOf(state, track)); }
void HeardComplete(SkeletonKit::AnimationState* state, int32_t track, int32_t loops)
{
    Heard().push_back("complete " + CurrentOf(state, track) + " " + std::to_string(loops));
}
// Time is cut to four characters, not rounded: 0.25 becomes "0.250000" through to_string and then
// "0.25". This keeps the expected lines short and free of trailing digits.
void HeardEvent(SkeletonKit::AnimationState*, int32_t track, SkeletonKit::Event* event)
{
    Heard().push_back("event " + mr::StringToUtf8(event->get_Name()) + " " + std::to_string(event->get_Int()) + " at " +
                      std::to_string(event->get_Time()).substr(0, 4));
}

// Shared fixture. The runtime, the asset map and the two lists outlive a single test, so SetUp
// empties the lists; otherwise lines from an earlier test would show up in the exact comparisons.
class SkeletonKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here makes gtest skip the test body, so no test touches managed
        // objects without a running runtime.
        ASSERT_TRUE(StartSkeletonRuntime());
        Heard().clear();
        LoggedErrors().clear();
    }

    // Makes a text asset whose bytes FakeGetBytes will serve. The strong handle is never released,
    // so the object lives until the process ends and its entry in the map stays valid.
    QuarnEngine::TextAsset* Asset(const std::string& bytes)
    {
        QuarnEngine::TextAsset* asset = mr::New<QuarnEngine::TextAsset>();
        mr::GCHandleNewStrong(asset);
        FakeAssetBytes()[asset] = bytes;
        return asset;
    }

    // Builds a component the way a scene would supply it, with both text assets set but not yet
    // read. Reading waits for the first use, such as get_AnimationState or UpdateSkeleton, so a
    // bad file shows no error here.
    SkeletonKit::SkeletonAnimation* Component(const std::string& json, const std::string& atlas)
    {
        SkeletonKit::SkeletonAnimation* component = mr::New<SkeletonKit::SkeletonAnimation>();
        mr::GCHandleNewStrong(component);
        // Runs before the assets are assigned, so nothing the constructor writes can replace them.
        SkeletonKit::SkeletonAnimation::Construct(component);
        component->skeletonJson = Asset(json);
        component->atlasText = Asset(atlas);
        return component;
    }

    // Asking for the state is what makes the component read its assets; null means they were
    // refused. The recorders are attached before the caller sets any animation, so even the first
    // Start is heard.
    SkeletonKit::AnimationState* ListenedState(SkeletonKit::SkeletonAnimation* component)
    {
        SkeletonKit::AnimationState* state = component->get_AnimationState();
        if (state == nullptr)
            return nullptr;
        state->add_Start(mr::DelegateFromStatic<SkeletonKit::StartEndDelegate>(&HeardStart));
        state->add_End(mr::DelegateFromStatic<SkeletonKit::StartEndDelegate>(&HeardEnd));
        state->add_Complete(mr::DelegateFromStatic<SkeletonKit::CompleteDelegate>(&HeardComplete));
        state->add_Event(mr::DelegateFromStatic<SkeletonKit::EventDelegate>(&HeardEvent));
        return state;
    }

    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

    // Runs the body and turns a managed exception into "ClassName: message", or gives "(nothing)"
    // when none was raised, so one string comparison checks both type and text. Other C++
    // exceptions are not caught and reach gtest as failures.
    template<class F>
    static std::string RaisedBy(F&& body)
    {
        try
        {
            body();
        }
        catch (const mr::RaisedException& raised)
        {
            return std::string(raised.Exception()->klass->name) + ": " + mr::StringToUtf8(mr::ExceptionGetMessage(raised.Exception()));
        }
        return "(nothing)";
    }
};

// Short name for expected output. The parentheses in Lines({...}) also keep the commas of the list
// inside a single macro argument of EXPECT_EQ.
typedef std::vector<std::string> Lines;

TEST_F(SkeletonKitTest, CallbacksAreDeliveredInOrderWithTheEventKey)
{
    SkeletonKit::SkeletonAnimation* component = Component(skeltest::SmallSkeletonJson(), skeltest::SmallAtlas());
    SkeletonKit::AnimationState* state = ListenedState(component);
    ASSERT_NE(nullptr, state);
    state->SetAnimation(0, Text("walk"), Bool::From(false));
    // The first step ends at 0.3 and passes the event key at 0.25; the second ends at 1.1 and
    // passes the walk's duration of 1.0. Event and completion therefore come from separate
    // updates.
    component->UpdateSkeleton(0.3f);
    component->UpdateSkeleton(0.8f);
    state->SetAnimation(0, Text("idle"), Bool::From(true));
    // During Start the current entry is the starting one; the walk's end
    // comes when the idle replaces it.
    EXPECT_EQ(Lines({"start walk", "event step 7 at 0.25", "complete walk 1", "end, current idle", "start idle"}), Heard());
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(SkeletonKitTest, StateCasesThroughTheScriptApi)
{
    SkeletonKit::SkeletonAnimation* component = Component(skeltest::SmallSkeletonJson(), skeltest::SmallAtlas());
    SkeletonKit::AnimationState* state = ListenedState(component);
    ASSERT_NE(nullptr, state);

    // Set: the entry names its animation, duration and loop flag.
    SkeletonKit::TrackEntry* walk = state->SetAnimation(0, Text("walk"), Bool::From(true));
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ("walk", mr::StringToUtf8(walk->get_AnimationName()));
    EXPECT_EQ(1.0f, walk->get_Duration());
    EXPECT_TRUE(walk->get_Loop().IsTrue());
    // A valid track that holds nothing gives null and does not raise, unlike a track outside the
    // range.
    EXPECT_EQ(nullptr, state->GetCurrent(1));

    // A looping entry completes at every loop, counted.
    component->UpdateSkeleton(1.1f);
    // Track time goes from 1.1 to 2.1, passing the event key at 1.25 and the loop end at 2.0. The
    // event still reports 0.25, its time within the animation, while the loop count grows to 2.
    component->UpdateSkeleton(1.0f);
    EXPECT_EQ(Lines({"start walk", "event step 7 at 0.25", "complete walk 1", "event step 7 at 0.25", "complete walk 2"}), Heard());

    // Queue with delay 0: after the loop in progress; Next names it.
    Heard().clear();
    SkeletonKit::TrackEntry* idle = state->AddAnimation(0, Text("idle"), Bool::From(false), 0.0f);
    // The walk stands at 2.1 with a duration of 1.0, so the loop in progress ends at 3.0. The
    // delay of 0 that was passed in is replaced by that computed time, and get_Delay returns the
    // result.
    EXPECT_FLOAT_EQ(3.0f, idle->get_Delay());
    SkeletonKit::TrackEntry* next = state->GetCurrent(0)->get_Next();
    ASSERT_NE(nullptr, next);
    EXPECT_EQ("idle", mr::StringToUtf8(next->get_AnimationName()));
    component->UpdateSkeleton(1.0f);
    component->UpdateSkeleton(0.5f);
    EXPECT_EQ(Lines({"event step 7 at 0.25", "complete walk 3", "end, current idle", "start idle"}), Heard());

    // A non-looping entry with nothing queued stays current after it completes.
    Heard().clear();
    // Two long steps, yet one completion: a non-looping entry reports its end a single time,
    // however far time runs on past it.
    component->UpdateSkeleton(2.0f);
    component->UpdateSkeleton(2.0f);
    EXPECT_EQ(Lines({"complete idle 1"}), Heard());
    EXPECT_EQ("idle", CurrentOf(state, 0));
    EXPECT_EQ(nullptr, state->GetCurrent(0)->get_Next());

    // Mix durations by name; time scale scales the step.
    state->SetMix(Text("idle"), Text("walk"), 0.2f);
    EXPECT_FLOAT_EQ(0.2f, state->GetMix(Text("idle"), Text("walk")));
    component->set_timeScale(2.0f);
    SkeletonKit::TrackEntry* walking = state->SetAnimation(0, Text("walk"), Bool::From(false));
    component->UpdateSkeleton(0.1f);
    // A step of 0.1 at time scale 2 advances the track by 0.2. The mix duration set above happens
    // to be 0.2 as well but has no part in this value.
    EXPECT_FLOAT_EQ(0.2f, walking->get_TrackTime());

    // Unknown names and tracks raise, naming what is wrong, and change nothing.
    Heard().clear();
    EXPECT_EQ("ArgumentException: Animation not found: fly\nParameter name: animationName",
              RaisedBy([&] { state->SetAnimation(0, Text("fly"), Bool::From(true)); }));
    EXPECT_EQ("ArgumentException: Animation not found: swim\nParameter name: animationName",
              RaisedBy([&] { state->AddAnimation(0, Text("swim"), Bool::From(true), 0.0f); }));
    EXPECT_EQ("ArgumentException: Animation not found: run\nParameter name: animationName",
              RaisedBy([&] { state->SetMix(Text("walk"), Text("run"), 0.1f); }));
    // Only the start of the string is checked, so the wording of the message after the exception's
    // type is left open.
    EXPECT_EQ(0u, RaisedBy([&] { state->SetAnimation(0, nullptr, Bool::From(true)); }).find("ArgumentNullException"));
    // Valid tracks are 0 to 15, which makes 16 the first one to be refused.
    EXPECT_NE(std::string::npos, RaisedBy([&] { state->SetAnimation(16, Text("walk"), Bool::From(true)); }).find("ArgumentOutOfRangeException"));
    // The walk set before the refused calls is still current and no handler ran, so a refused call
    // neither replaces the entry nor leaves a record to deliver.
    EXPECT_EQ("walk", CurrentOf(state, 0));
    EXPECT_TRUE(Heard().empty());

    // Names are looked up without raising.
    EXPECT_TRUE(component->HasAnimation(Text("idle")).IsTrue());
    EXPECT_FALSE(component->HasAnimation(Text("fly")).IsTrue());
    EXPECT_FALSE(component->HasAnimation(nullptr).IsTrue());
}

TEST_F(SkeletonKitTest, HandlersThatChangeTheTrackSeeAConsistentQueue)
{
    SkeletonKit::SkeletonAnimation* component = Component(skeltest::SmallSkeletonJson(), skeltest::SmallAtlas());
    SkeletonKit::AnimationState* state = ListenedState(component);
    ASSERT_NE(nullptr, state);
    // A completion handler that, as a story character does after a walk,
    // sets idle when nothing is queued.
    struct Walker
    {
        static void OnComplete(SkeletonKit::AnimationState* s, int32_t track, int32_t)
        {
            SkeletonKit::TrackEntry* current = s->GetCurrent(track);
            if (current != nullptr && mr::StringToUtf8(current->get_AnimationName()) == "walk" && current->get_Next() == nullptr)
                s->SetAnimation(track, mr::StringFromUtf8("idle"), Bool::From(true));
        }
    };
    // Added after HeardComplete, so the recorder notes the completion while walk is still current,
    // and only then does this handler set idle from within the delivery.
    state->add_Complete(mr::DelegateFromStatic<SkeletonKit::CompleteDelegate>(&Walker::OnComplete));
    state->SetAnimation(0, Text("walk"), Bool::From(false));
    component->UpdateSkeleton(1.2f);
    // Every handler of the completion ran before the records the first
    // one caused.
    EXPECT_EQ(Lines({"start walk", "event step 7 at 0.25", "complete walk 1", "end, current idle", "start idle"}), Heard());
    EXPECT_EQ("idle", CurrentOf(state, 0));

    // With a turn queued after the walk, the walk's completion sees it and sets nothing.
    Heard().clear();
    state->SetAnimation(0, Text("walk"), Bool::From(false));
    state->AddAnimation(0, Text("idle"), Bool::From(false), 0.0f);
    // The step to 1.2 passes the walk's end at 1.0, where delay 0 placed idle. Complete is still
    // heard with walk as the current entry, and the end of walk and start of idle follow it.
    component->UpdateSkeleton(1.2f);
    component->UpdateSkeleton(0.1f);
    EXPECT_EQ(Lines({"end, current walk", "start walk", "event step 7 at 0.25", "complete walk 1", "end, current idle", "start idle"}),
              Heard());
}

// The engine destroying the component frees its skeleton then, not at the
// managed object's finalizer: its state is left without one.
TEST_F(SkeletonKitTest, ADestroyedComponentLetsGoOfItsSkeleton)
{
    SkeletonKit::SkeletonAnimation* component = Component(skeltest::SmallSkeletonJson(), skeltest::SmallAtlas());
    SkeletonKit::AnimationState* state = component->get_AnimationState();
    ASSERT_NE(nullptr, state);
    ASSERT_NE(nullptr, state->SetAnimation(0, Text("walk"), Bool::From(true)));
    ASSERT_TRUE(component->get_valid().IsTrue());

    component->OnDestroy();
    EXPECT_FALSE(component->get_valid().IsTrue());
    EXPECT_EQ("InvalidOperationException: The skeleton's animation state has no skeleton data.",
              RaisedBy([&] { state->GetCurrent(0); }));
    component->UpdateSkeleton(0.1f); // nothing to step
    component->OnDestroy();          // a second time changes nothing
    // The finalizer may still run on a component that was already destroyed, so it has to cope
    // with a skeleton that is gone.
    SkeletonKit::SkeletonAnimation::Finalize(component);
    EXPECT_FALSE(component->get_valid().IsTrue());
}

TEST_F(SkeletonKitTest, RefusedFilesAreLoggedAndGiveNoState)
{
    // One refusal per stage: a skeleton without bones, a region of 16 by 16 on a page of 8 by 8,
    // and an atlas that parses but lacks the region the skeleton's "hand" attachment needs.
    const struct
    {
        std::string json, atlas;
        const char* logged;
    } cases[] = {
        {"{\"bones\": []}", skeltest::SmallAtlas(), "SkeletonAnimation: skeleton: skeleton has no bones"},
        {skeltest::SmallSkeletonJson(), "page.png\nsize: 8,8\ntorso\n  xy: 0, 0\n  size: 16, 16\n",
         "SkeletonAnimation: atlas: line 5: region \"torso\" does not lie inside its 8 x 8 page"},
        {skeltest::SmallSkeletonJson(), "page.png\nsize: 64,32\ntorso\n  xy: 0, 0\n  size: 16, 16\n",
         "SkeletonAnimation: skeleton: attachment \"hand\" has no region \"hand\" in the atlas"},
    };
    for (const auto& c : cases)
    {
        LoggedErrors().clear();
        SkeletonKit::SkeletonAnimation* component = Component(c.json, c.atlas);
        EXPECT_EQ(nullptr, component->get_AnimationState());
        EXPECT_FALSE(component->get_valid().IsTrue());
        component->UpdateSkeleton(0.1f); // nothing to step, nothing logged again
        // Asking for the state, checking validity and stepping all use the component, yet exactly
        // one error is expected: a failed read is remembered and not tried again.
        EXPECT_EQ(Lines({c.logged}), LoggedErrors());
    }
    // Without assets: said once.
    LoggedErrors().clear();
    // Made without the Component helper, which would fill in both assets. Here UpdateSkeleton
    // itself is the first use, and the second call must stay silent.
    SkeletonKit::SkeletonAnimation* empty = mr::New<SkeletonKit::SkeletonAnimation>();
    mr::GCHandleNewStrong(empty);
    empty->UpdateSkeleton(0.1f);
    empty->UpdateSkeleton(0.1f);
    EXPECT_EQ(Lines({"SkeletonAnimation: no skeleton JSON or atlas text asset is set"}), LoggedErrors());
}
}  // namespace
