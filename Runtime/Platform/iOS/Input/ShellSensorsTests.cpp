/*
 * Exercises the sensor and controller code with a scripted motion source, scripted controllers and
 * direct delegate calls, and checks what arrives through the engine's getters. In the motion tests
 * an InputScope comes first and a SensorScope second, so the motion manager is stopped before the
 * input state is put back. Accelerometer samples are pushed into the source, flushed, and then
 * read from the engine's queue. The controller tests install their class and reset the cached one
 * before polling, and end the frame between polls so that key transitions can be seen.
 */
#include "Runtime/Platform/iOS/Input/ShellSensors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Shell/ShellGameController.h"
#include "Kits/Shell/ShellMotion.h"
#include "Runtime/Platform/iOS/Input/Testing/InputTestSupport.h"
#include "Runtime/Player/Services/PlayerSettings.h"

namespace
{
using inputtest::InputScope;

// Player settings with an accelerometer frequency, a scripted sensor source
// installed, and the motion manager stopped at the end.
class SensorScope
{
public:
    // Settings and source are in place before the test calls StartMotionSensors, which reads both.
    // The tests declare this after an InputScope, whose destructor restores the manager context
    // changed here.
    explicit SensorScope(int32_t frequency, bool accelerometer = true, bool gyro = false)
        : settings(kMemBaseObject, ObjectCreationMode::CreateDefault), source(accelerometer, gyro)
    {
        settings.accelerometerFrequency = frequency;
        GetManagerContext().SetManager(ManagerContext::kPlayerSettings, &settings);
        m_Previous = ShellSetMotionSource(&source);
    }
    ~SensorScope()
    {
        // The manager is stopped while the scripted source is still installed and alive; only then
        // does the former source return.
        StopMotionSensors();
        ShellSetMotionSource(m_Previous);
        // Code 1 applies no correction, so the next test does not inherit a turned orientation.
        ShellSetContentOrientation(1);
    }

    PlayerSettings settings;
    ShellScriptedMotionSource source;

private:
    ShellMotionSource* m_Previous;
};

ShellAccelerometerSample SensorSample(double x, double y, double z, double t)
{
    ShellAccelerometerSample sample;
    sample.acceleration.x = x;
    sample.acceleration.y = y;
    sample.acceleration.z = z;
    sample.timestamp = t;
    return sample;
}

TEST(PlatformInput_MotionSensors, AccelerometerStartsOnlyWithAFrequencyAndAFreshManager)
{
    struct Case
    {
        int32_t frequency;
        bool available;
        bool started;
    };
    // The last two cases each fail one condition: a frequency below 1, and an accelerometer that
    // is not available.
    const Case cases[] = {{60, true, true}, {1, true, true}, {0, true, false}, {60, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("frequency " + std::to_string(c.frequency));
        InputScope input;
        SensorScope sensors(c.frequency, c.available);
        StartMotionSensors();
        // Expected in all four cases, since the manager is created whether or not the
        // accelerometer starts.
        EXPECT_TRUE(IsMotionManagerRunning());
        EXPECT_EQ(sensors.source.IsAccelerometerRunning(), c.started);
        if (c.started)
            EXPECT_DOUBLE_EQ(sensors.source.GetAccelerometerInterval(), 1.0 / c.frequency);
    }

    // A second start finds the manager made: nothing is started again.
    InputScope input;
    // Frequency 0 creates the manager without starting updates. Raising it to 30 before the second
    // start shows that the settings are not read again while a manager exists.
    SensorScope sensors(0);
    StartMotionSensors();
    sensors.settings.accelerometerFrequency = 30;
    StartMotionSensors();
    EXPECT_FALSE(sensors.source.IsAccelerometerRunning());
    StopMotionSensors();
    EXPECT_FALSE(IsMotionManagerRunning());

    // No sensors at all (a desktop): nothing available, nothing queued.
    ShellMotionSource* previous = ShellSetMotionSource(nullptr);
    StartMotionSensors();
    EXPECT_FALSE(IsGyroAvailable());
    SampleMotionSensors();
    // The earlier scopes left the orientation at 1, so the identity attitude passes uncorrected
    // and w stays 1.
    EXPECT_FLOAT_EQ(GetGyroAttitude().w, 1.0f);
    StopMotionSensors();
    ShellSetMotionSource(previous);
}

TEST(PlatformInput_MotionSensors, SamplesAreCorrectedForTheContentOrientation)
{
    struct Case
    {
        int32_t orientation;
        float x, y, z;
    };
    // Expected results for the input (1, 0, 0.5): code 3 gives (-y, x), so (0, 1), and code 4
    // gives (y, -x), so (0, -1). Code 5 stands for the values that leave a vector unchanged.
    const Case cases[] = {{3, 0, 1, 0}, {4, 0, -1, 0}, {2, -1, 0, 0}, {1, 1, 0, 0}, {5, 1, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        InputScope input;
        SensorScope sensors(60);
        StartMotionSensors();
        // Set after the start on purpose: the correction uses the orientation at the time a sample
        // is delivered, not the one at start.
        ShellSetContentOrientation(c.orientation);
        const ShellAccelerometerSample sample = SensorSample(1, 0, 0.5, 10.0);
        sensors.source.Push(&sample, 1);
        sensors.source.Flush();
        AccelerationSample queued;
        ASSERT_EQ(GetAccelerationSamples(&queued, 1), 1u);
        EXPECT_FLOAT_EQ(queued.x, c.x);
        EXPECT_FLOAT_EQ(queued.y, c.y);
        EXPECT_FLOAT_EQ(queued.z, 0.5f);
        // The first sample has no predecessor to measure from, so its delta is 0.
        EXPECT_FLOAT_EQ(queued.deltaTime, 0.0f);
    }
}

TEST(PlatformInput_MotionSensors, QueueKeepsTheFirst120SamplesOfAFrame)
{
    InputScope input;
    SensorScope sensors(60);
    StartMotionSensors();
    std::vector<ShellAccelerometerSample> samples;
    for (int i = 0; i < 130; ++i)
        samples.push_back(SensorSample(i, 0, 0, 1.0 + 0.5 * i));
    sensors.source.Push(samples.data(), samples.size());
    sensors.source.Flush();
    // Ten entries larger than the queue limit, so a queue that held too many samples would show up
    // in the returned count.
    AccelerationSample queued[kMaxAccelerationSamples + 10];
    ASSERT_EQ(GetAccelerationSamples(queued, kMaxAccelerationSamples + 10), 120u);
    EXPECT_FLOAT_EQ(queued[0].deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(queued[1].deltaTime, 0.5f);
    // Each x equals the sample's index, so 119 in the last entry shows that samples 120 to 129
    // were the ones dropped.
    EXPECT_FLOAT_EQ(queued[119].x, 119.0f);
    EXPECT_FLOAT_EQ(GetLastAcceleration().x, 129.0f) << "a dropped sample is still the last one";

    // The next frame's first sample empties the queue first.
    UpdateTouchesForFrame();
    EXPECT_EQ(GetAccelerationSampleCount(), 120u) << "nothing is cleared until a sample arrives";
    const ShellAccelerometerSample next = SensorSample(7, 0, 0, 100.0);
    sensors.source.Push(&next, 1);
    sensors.source.Flush();
    ASSERT_EQ(GetAccelerationSamples(queued, 2), 1u);
    EXPECT_FLOAT_EQ(queued[0].x, 7.0f);
    // The delta is measured from the last sample that arrived, even though it was dropped: 1.0 +
    // 0.5 * 129 = 65.5. Measured from the last queued sample, at 60.5, it would be 39.5.
    EXPECT_FLOAT_EQ(queued[0].deltaTime, 100.0f - 65.5f);

    StopInputTracking();
    // Stopping clears the queue as well as the last acceleration, which outlived the dropped
    // samples above.
    EXPECT_EQ(GetAccelerationSampleCount(), 0u);
    EXPECT_FLOAT_EQ(GetLastAcceleration().x, 0.0f);
}

// The sensor thread pushes while the main thread runs frames and reads: no
// sample is torn (each carries x = y = z) and no frame holds more than 120.
TEST(PlatformInput_MotionSensors, SensorThreadAndFramesStress)
{
    InputScope input;
    SensorScope sensors(100);
    StartMotionSensors();
    // Written by the producer thread and read by the loop below, hence atomic.
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int batch = 0; batch < 200; ++batch)
        {
            ShellAccelerometerSample samples[16];
            for (int i = 0; i < 16; ++i)
            {
                // Gives each sample its own value, from 0 to 3199. The time grows with it in steps
                // of 0.001, so no delta may come out negative.
                const double v = batch * 16 + i;
                samples[i] = SensorSample(v, v, v, 1.0 + v * 0.001);
            }
            sensors.source.Push(samples, 16);
        }
        done = true;
    });
    AccelerationSample queued[kMaxAccelerationSamples];
    int frames = 0;
    // Runs at least 50 frames even when the producer finishes early.
    while (!done || frames < 50)
    {
        UpdateTouchesForFrame();
        const size_t count = GetAccelerationSamples(queued, kMaxAccelerationSamples);
        ASSERT_LE(count, static_cast<size_t>(kMaxAccelerationSamples));
        for (size_t i = 0; i < count; ++i)
        {
            ASSERT_EQ(queued[i].x, queued[i].y);
            ASSERT_EQ(queued[i].y, queued[i].z);
            ASSERT_GE(queued[i].deltaTime, 0.0f);
        }
        ++frames;
    }
    // Joined before the flush, so the flush comes after the last batch was pushed.
    producer.join();
    sensors.source.Flush();
}

TEST(PlatformInput_MotionSensors, GyroAndDeviceMotionAreSampledPerFrame)
{
    InputScope input;
    // No accelerometer and frequency 0: the gyroscope has to work from the manager alone.
    SensorScope sensors(0, false, true);
    ShellVector3 rate;
    rate.x = 1.0;
    rate.y = 2.0;
    rate.z = 3.0;
    sensors.source.SetGyroRotationRate(rate);
    ShellDeviceMotion motion;
    motion.gravity.x = 0.5;
    motion.userAcceleration.y = 0.25;
    motion.rotationRate.x = 4.0;
    sensors.source.SetDeviceMotion(motion);
    StartMotionSensors();
    EXPECT_TRUE(IsGyroAvailable());
    EXPECT_TRUE(EngineIsGyroAvailable());
    ShellSetContentOrientation(3);
    SampleMotionSensors();
    // Code 3 maps (x, y, z) to (-y, x, z), so the rate (1, 2, 3) becomes (-2, 1, 3). In the same
    // way gravity moves from x to y, and the user acceleration of 0.25 on y becomes -0.25 on x.
    EXPECT_FLOAT_EQ(GetGyroRotationRate().x, -2.0f);
    EXPECT_FLOAT_EQ(GetGyroRotationRate().y, 1.0f);
    EXPECT_FLOAT_EQ(GetGyroUnbiasedRotationRate().y, 4.0f);
    EXPECT_FLOAT_EQ(GetGyroGravity().y, 0.5f);
    EXPECT_FLOAT_EQ(GetGyroUserAcceleration().x, -0.25f);
    // The identity attitude times orientation 3's quaternion.
    const Quaternionf attitude = GetGyroAttitude();
    EXPECT_FLOAT_EQ(attitude.z, 0.70710677f);
    EXPECT_FLOAT_EQ(attitude.w, -0.70710677f);
    // Two half turns about z make a full turn, whose quaternion is (0, 0, 0, -1): the same
    // rotation as the identity with the sign flipped.
    const Quaternionf turned = CorrectAttitudeForOrientation(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f), 2);
    EXPECT_FLOAT_EQ(turned.w, -1.0f);
}

TEST(PlatformInput_Location, HeadingAndLocationUpdates)
{
    struct Case
    {
        int32_t orientation;
        float heading;
    };
    // Heading 10 plus 360 plus the offset, modulo 360: code 4 gives 10 + 360 - 90 = 280, and code
    // 1 gives 370, which wraps to 10. Code 3 must stay last, because the raw vector is checked
    // after the loop.
    const Case cases[] = {{4, 280.0f}, {2, 190.0f}, {1, 10.0f}, {3, 100.0f}};
    for (const Case& c : cases)
    {
        ShellSetContentOrientation(c.orientation);
        ShellHeadingFix fix;
        fix.magneticHeading = 10.0;
        fix.trueHeading = 10.0;
        fix.x = 1.0;
        fix.timestamp = 5.0;
        LocationServiceDidUpdateHeading(fix);
        EXPECT_FLOAT_EQ(GetLastHeading().magneticHeading, c.heading) << c.orientation;
        EXPECT_FLOAT_EQ(GetLastHeading().trueHeading, c.heading) << c.orientation;
    }
    EXPECT_FLOAT_EQ(GetLastHeading().rawY, 1.0f) << "orientation 3 turns the raw vector";
    EXPECT_EQ(GetHeadingServiceStatus(), 2);
    // There is no SensorScope in this test, so the orientation is put back by hand.
    ShellSetContentOrientation(1);

    // Two fixes with different latitudes show that the last one of an update is used.
    ShellLocationFix fixes[2];
    fixes[0].latitude = 1.0;
    fixes[1].latitude = 52.5;
    fixes[1].timestamp = 1.7e9;
    LocationServiceDidUpdateLocations(fixes, 2);
    EXPECT_FLOAT_EQ(GetLastLocation().latitude, 52.5f);
    EXPECT_DOUBLE_EQ(GetLastLocation().timestamp, 1.7e9);
    EXPECT_EQ(GetLocationServiceStatus(), 2);
    EXPECT_FALSE(LocationServiceShouldDisplayHeadingCalibration());
    LocationServiceDidFail();
    // Both statuses were 2 before the single failure call, so this shows that it changes the two
    // together.
    EXPECT_EQ(GetLocationServiceStatus(), 3);
    EXPECT_EQ(GetHeadingServiceStatus(), 3);
    ResetMotionState();
}

// A controller class backed by a plain list. The pointers are not owned; the test keeps the
// controllers alive, and an index out of range gives null.
class ScriptedControllers : public ShellGameControllerClass
{
public:
    int GetControllerCount() const override { return static_cast<int>(controllers.size()); }
    ShellGameController* GetController(int index) const override
    {
        return index >= 0 && index < GetControllerCount() ? controllers[index] : nullptr;
    }
    std::vector<ShellGameController*> controllers;
};

int32_t Key(const char* name) { return KeyNameToCode(name); }

TEST(PlatformInput_GameControllers, ButtonsSticksMotionAndPause)
{
    InputScope scope;
    ShellGameController first;
    ShellGameController second;
    // Only the second controller is changed; the first keeps its default profile, from which the
    // test expects stick input.
    second.profile = kShellGamepadStandard;
    ScriptedControllers list;
    list.controllers = {&first, &second};
    ShellGameControllerClass* previous = ShellSetGameControllerClass(&list);
    // Drops the cached class, so the next poll looks up the list just installed.
    ResetGameControllerSupport();

    first.gamepad.buttonX = {true, 0.75f};
    first.gamepad.leftStickY = 0.5f;
    second.gamepad.dpadY = 1.0f;
    second.gamepad.leftTrigger = {true, 1.0f};  // no triggers on a standard gamepad
    PollGameControllers();
    EXPECT_TRUE(scope.input.GetKey(Key("joystick 1 button 15")));
    EXPECT_TRUE(scope.input.GetKey(Key("joystick button 15")));
    // The axis of a button is only 0 or 1, so the value 0.75 reads back as 1.
    EXPECT_FLOAT_EQ(scope.input.GetJoystickAxis(1, 15), 1.0f);
    EXPECT_FLOAT_EQ(scope.input.GetJoystickAxis(1, 1), -0.5f);
    // On a standard gamepad the directional pad drives axes 0 and 1, with the vertical one
    // negated.
    EXPECT_FLOAT_EQ(scope.input.GetJoystickAxis(2, 1), -1.0f);
    EXPECT_FALSE(scope.input.GetKey(Key("joystick 2 button 10")));
    EXPECT_FALSE(scope.input.GetKey(Key("joystick button 0")));

    // With a motion profile axis 15 holds gravity x, written after the button.
    first.hasMotion = true;
    first.motion.gravity[0] = -0.25f;
    first.motion.attitude[3] = 0.5f;
    scope.EndFrame();
    PollGameControllers();
    EXPECT_FLOAT_EQ(scope.input.GetJoystickAxis(1, 15), -0.25f);
    // Attitude component 3 lands on axis 24 + 3 = 27.
    EXPECT_FLOAT_EQ(scope.input.GetJoystickAxis(1, 27), 0.5f);
    // Gravity takes over only the axis; the key of button 15 still follows the button.
    EXPECT_TRUE(scope.input.GetKey(Key("joystick 1 button 15")));

    // A pause press: down in the next poll, up in the one after; two presses
    // between polls cancel out.
    struct Case
    {
        int presses;
        bool down;
    };
    // The order matters: the case with no presses follows a press and shows that it lasted for one
    // poll only. Three presses toggle the flag to true, false and true again.
    const Case cases[] = {{1, true}, {0, false}, {2, false}, {3, true}};
    for (const Case& c : cases)
    {
        // The presses rely on the pause handler that the earlier polls installed on the
        // controller.
        for (int i = 0; i < c.presses; ++i)
            second.PressPause();
        scope.EndFrame();
        PollGameControllers();
        EXPECT_EQ(scope.input.GetKey(Key("joystick 2 button 0")), c.down) << c.presses;
        EXPECT_EQ(scope.input.GetKey(Key("joystick button 0")), c.down) << c.presses;
        // Each controller has its own flag, so the second one's pause leaves the first one's
        // button 0 up.
        EXPECT_FALSE(scope.input.GetKey(Key("joystick 1 button 0")));
    }

    // Released: the any-controller key goes up with it.
    first.gamepad.buttonX = {};
    scope.EndFrame();
    PollGameControllers();
    EXPECT_FALSE(scope.input.GetKey(Key("joystick button 15")));
    EXPECT_TRUE(scope.input.GetKeyUp(Key("joystick button 15")));
    // The shell still points at the local list, so the earlier class goes back before the list is
    // destroyed.
    ShellSetGameControllerClass(previous);
}

TEST(PlatformInput_GameControllers, WithoutAControllerClassTheAnyControllerKeysReadUp)
{
    InputScope scope;
    ShellGameControllerClass* previous = ShellSetGameControllerClass(nullptr);
    ResetGameControllerSupport();
    // Holds down the 17 keys a poll reports, and after the loop one key just past them, so that a
    // write beyond the table would be noticed.
    for (int b = 0; b < 17; ++b)
        scope.input.SetKeyState(kKeyCodeJoystickButton0 + b, true);
    scope.input.SetKeyState(kKeyCodeJoystickButton0 + 17, true);
    scope.EndFrame();
    // Polls through the regular frame update instead of calling PollGameControllers directly.
    UpdateTouchesForFrame();
    for (int b = 0; b < 17; ++b)
        EXPECT_TRUE(scope.input.GetKeyUp(kKeyCodeJoystickButton0 + b)) << b;
    EXPECT_TRUE(scope.input.GetKey(kKeyCodeJoystickButton0 + 17)) << "only the 17 entries are reported";
    ShellSetGameControllerClass(previous);
}
}  // namespace
