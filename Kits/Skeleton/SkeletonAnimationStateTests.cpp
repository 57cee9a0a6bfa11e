#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Skeleton/SkeletonAnimationState.h"
#include "Kits/Skeleton/Testing/SkeletonTestFiles.h"

namespace
{
// Animations "a" (1 s), "b" (0.5 s), "c" (2 s) on one bone "root", whose
// rotation is 10, 20 and 30 degrees in them; "a" carries the event key
// "hit" (int 7) at 0.25 s.
std::shared_ptr<const skel::SkeletonData> StateData()
{
    const std::string json = R"({"bones": [{"name": "root"}],
      "events": {"hit": {}},
      "animations": {
        "a": {"bones": {"root": {"rotate": [{"time": 0, "angle": 10}, {"time": 1, "angle": 10}]}},
              "events": [{"time": 0.25, "name": "hit", "int": 7}]},
        "b": {"bones": {"root": {"rotate": [{"time": 0, "angle": 20}, {"time": 0.5, "angle": 20}]}}},
        "c": {"bones": {"root": {"rotate": [{"time": 0, "angle": 30}, {"time": 2, "angle": 30}]}}}
      }})";
    auto data = std::make_shared<skel::SkeletonData>();
    std::string error;
    EXPECT_TRUE(skel::ReadSkeletonJson(json.data(), json.size(), *data, error)) << error;
    return data;
}

class SkeletonStateTest : public ::testing::Test
{
protected:
    SkeletonStateTest() : data(StateData()), state(data) {}

    int32_t Anim(const char* name) { return data->FindAnimation(name); }
    std::string Name(int32_t animation) { return data->animations[animation].name; }

    // Delivers what is pending as "start a", "event hit 7", "complete a 1", "end a".
    std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        state.Deliver([&](const skel::StateEvent& event) {
            switch (event.kind)
            {
            case skel::StateEventKind::Start: heard.push_back("start " + Name(event.animation)); break;
            case skel::StateEventKind::End: heard.push_back("end " + Name(event.animation)); break;
            case skel::StateEventKind::Complete:
                heard.push_back("complete " + Name(event.animation) + " " + std::to_string(event.loopCount));
                break;
            case skel::StateEventKind::Event:
                heard.push_back("event " + data->events[event.key->event].name + " " + std::to_string(event.key->intValue));
                break;
            }
        });
        return heard;
    }

    std::string Current()
    {
        const skel::TrackEntry* entry = state.GetCurrent(0);
        return entry != nullptr ? Name(entry->animation) : "(none)";
    }

    float Rotation()
    {
        std::string error;
        auto atlas = std::make_shared<skel::AtlasData>();
        atlas->pages.push_back(skel::AtlasPage{"p", 1, 1});
        std::unique_ptr<skel::SkeletonPose> pose = skel::SkeletonPose::Create(data, atlas, error);
        state.Apply(*pose);
        return pose->bones[0].rotation;
    }

    std::shared_ptr<const skel::SkeletonData> data;
    skel::SkeletonAnimationState state;
};

typedef std::vector<std::string> Lines;

TEST_F(SkeletonStateTest, CallbacksComeInOrderWithTheEventKey)
{
    ASSERT_NE(nullptr, state.SetAnimation(0, Anim("a"), false));
    EXPECT_EQ(Lines({"start a"}), Heard());
    state.Update(0.2f);
    EXPECT_EQ(Lines(), Heard());
    state.Update(0.1f);
    EXPECT_EQ(Lines({"event hit 7"}), Heard());
    state.Update(0.8f);
    EXPECT_EQ(Lines({"complete a 1"}), Heard());
    state.SetAnimation(0, Anim("b"), true);
    EXPECT_EQ(Lines({"end a", "start b"}), Heard());
}

TEST_F(SkeletonStateTest, StateCases)
{
    // A non-looping entry with nothing queued completes once and stays current.
    state.SetAnimation(0, Anim("b"), false);
    Heard();
    state.Update(0.6f);
    state.Update(0.6f);
    EXPECT_EQ(Lines({"complete b 1"}), Heard());
    EXPECT_EQ("b", Current());
    EXPECT_EQ(20.0f, Rotation());

    // Setting replaces what plays and clears the queue.
    state.AddAnimation(0, Anim("c"), false, 0.0f);
    state.SetAnimation(0, Anim("a"), false);
    EXPECT_EQ(Lines({"end b", "start a"}), Heard());
    EXPECT_EQ(nullptr, state.GetCurrent(0)->next);

    // Queued with delay 0: the previous entry's completion is reported while
    // it is current with the queued one next; the queued one starts in the
    // following update, carrying the time past the end.
    skel::TrackEntry* queued = state.AddAnimation(0, Anim("b"), true, 0.0f);
    ASSERT_NE(nullptr, queued);
    EXPECT_EQ(1.0f, queued->delay);
    state.Update(1.1f);
    EXPECT_EQ(Lines({"event hit 7", "complete a 1"}), Heard());
    EXPECT_EQ("a", Current());
    EXPECT_EQ(queued, state.GetCurrent(0)->next.get());
    state.Update(0.25f);
    EXPECT_EQ(Lines({"end a", "start b"}), Heard());
    EXPECT_EQ("b", Current());
    EXPECT_FLOAT_EQ(0.35f, state.GetCurrent(0)->time);

    // A looping entry completes at every loop with its count.
    state.Update(0.2f);
    EXPECT_EQ(Lines({"complete b 1"}), Heard());
    state.Update(0.5f);
    EXPECT_EQ(Lines({"complete b 2"}), Heard());

    // Queued behind a looping entry: at the end of the loop it is in.
    skel::TrackEntry* after = state.AddAnimation(0, Anim("c"), false, 0.0f);
    EXPECT_EQ(1.5f, after->delay);

    // An animation outside the data and a track outside the tracks are refused.
    EXPECT_EQ(nullptr, state.SetAnimation(0, 99, false));
    EXPECT_EQ(nullptr, state.AddAnimation(skel::kMaxTracks, Anim("a"), false, 0.0f));
    EXPECT_EQ(nullptr, state.GetCurrent(-1));
}

TEST_F(SkeletonStateTest, MixBlendsFromThePreviousAnimationAndEndsItAfterwards)
{
    state.SetMix(Anim("a"), Anim("c"), 0.5f);
    EXPECT_EQ(0.5f, state.GetMix(Anim("a"), Anim("c")));
    EXPECT_EQ(0.0f, state.GetMix(Anim("c"), Anim("a")));
    state.SetAnimation(0, Anim("a"), true);
    state.Update(0.1f);
    state.SetAnimation(0, Anim("c"), true);
    EXPECT_EQ(Lines({"start a", "start c"}), Heard());
    state.Update(0.25f);
    EXPECT_EQ(20.0f, Rotation()); // halfway from 10 to 30
    state.Update(0.25f);
    EXPECT_EQ(Lines({"end a"}), Heard());
    EXPECT_EQ(30.0f, Rotation());
}

TEST_F(SkeletonStateTest, HandlersThatSetAnimationsSeeAConsistentQueue)
{
    state.SetAnimation(0, Anim("b"), false);
    state.AddAnimation(0, Anim("c"), false, 0.0f);
    std::vector<std::string> heard;
    state.Update(0.6f);
    state.Deliver([&](const skel::StateEvent& event) {
        heard.push_back(std::to_string(static_cast<int>(event.kind)) + " " + Name(event.animation) + " current " + Current());
        if (event.kind == skel::StateEventKind::Complete)
        {
            // The queue is intact while the completion is delivered; the
            // records this causes come after the round that is running.
            EXPECT_NE(nullptr, state.GetCurrent(0)->next);
            state.SetAnimation(0, Anim("a"), false);
            EXPECT_TRUE(state.HasPending());
        }
    });
    EXPECT_EQ(Lines({"0 b current b", "2 b current b", "1 b current a", "0 a current a"}), heard);
    EXPECT_FALSE(state.HasPending());
    EXPECT_EQ(nullptr, state.GetCurrent(0)->next);
}

TEST_F(SkeletonStateTest, LargeStepsGiveOneCompletionAndBadStepsNone)
{
    state.SetAnimation(0, Anim("a"), true);
    Heard();
    state.Update(100.3f);
    EXPECT_EQ(Lines({"event hit 7", "complete a 100", "event hit 7"}), Heard());
    state.Update(-1.0f);
    state.Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Lines(), Heard());
}
}  // namespace
