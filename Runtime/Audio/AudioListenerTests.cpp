// The audio listener over the kit's recording output: which listener is
// active, when it measures its velocity, and what it hands the kit.
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"

namespace
{
class Audio_Listener : public sourcetest::AudioSourceTest
{
protected:
    AudioListener* AddListener(Transform& node)
    {
        AudioListener* listener = MakeObject<AudioListener>();
        node.GetGameObject().AddComponentInternal(listener);
        listener->AwakeFromLoad(kAwakeFromLoadFromFile);
        return listener;
    }

    // Kit listener 0 as the listener left it.
    struct KitListener
    {
        FMOD_VECTOR position{}, velocity{}, forward{}, up{};
    };
    KitListener Kit()
    {
        KitListener kit;
        EXPECT_EQ(FMOD_OK, System()->get3DListenerAttributes(0, &kit.position, &kit.velocity, &kit.forward, &kit.up));
        return kit;
    }
};

TEST_F(Audio_Listener, TheNewestEnabledListenerIsActive)
{
    StartManager();
    AudioListener* first = AddListener(*MakeNode("First"));
    AudioListener* second = AddListener(*MakeNode("Second"));
    EXPECT_EQ(GetAudioManager().GetActiveListener(), static_cast<AudioListenerBase*>(second));
    second->SetEnabled(false);
    EXPECT_EQ(GetAudioManager().GetActiveListener(), static_cast<AudioListenerBase*>(first));
    // Enabled again, it is the newest once more.
    second->SetEnabled(true);
    EXPECT_EQ(GetAudioManager().GetActiveListener(), static_cast<AudioListenerBase*>(second));
    DeleteObject(second);
    EXPECT_EQ(GetAudioManager().GetActiveListener(), static_cast<AudioListenerBase*>(first));
}

TEST_F(Audio_Listener, ARigidBodyAboveMovesTheListenerInTheFixedStepOnly)
{
    StartManager();
    struct Case
    {
        const char* what;
        bool bodyOnParent;
        bool movesInFrame;
        bool movesInFixedStep;
    };
    const Case cases[] = {
        {"free", false, true, false},
        {"under a body", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* parent = MakeNode("Rig");
        if (c.bodyOnParent)
            parent->GetGameObject().AddComponentInternal(MakeObject<sourcetest::TestRigidbody>());
        Transform* ears = MakeNode("Ears", Vector3f(0, 0, 0), parent);
        AudioListener* listener = AddListener(*ears);
        ears->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
        GetAudioManager().Update();
        EXPECT_EQ(Kit().position.x == 3.0f, c.movesInFrame);
        GetAudioManager().FixedUpdate();
        EXPECT_EQ(Kit().position.x, 3.0f);
        EXPECT_EQ(listener->GetVelocityUpdateMode(),
                  c.bodyOnParent ? AudioListener::kVelocityFixed : AudioListener::kVelocityDynamic);
        // Without a time manager the inverse step is 1: the velocity is the
        // movement; a listener that did not move has none.
        ears->SetPosition(Vector3f(5.0f, 1.0f, 0.0f));
        c.movesInFixedStep ? GetAudioManager().FixedUpdate() : GetAudioManager().Update();
        EXPECT_EQ(Kit().velocity.x, 2.0f);
        EXPECT_EQ(Kit().velocity.y, 1.0f);
        c.movesInFixedStep ? GetAudioManager().FixedUpdate() : GetAudioManager().Update();
        EXPECT_EQ(Kit().velocity.x, 0.0f);
        EXPECT_EQ(Kit().velocity.y, 0.0f);
        listener->SetEnabled(false);
    }
}

TEST_F(Audio_Listener, TheOrientationGoesToTheKit)
{
    StartManager();
    Transform* ears = MakeNode("Ears");
    AddListener(*ears);
    // Turned a quarter about z: up points along -x.
    ears->SetRotation(Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    GetAudioManager().Update();
    KitListener kit = Kit();
    EXPECT_NEAR(kit.up.x, -1.0f, 1e-6f);
    EXPECT_NEAR(kit.up.y, 0.0f, 1e-6f);
    EXPECT_NEAR(kit.forward.z, 1.0f, 1e-6f);
}
}  // namespace
