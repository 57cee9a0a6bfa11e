// InputManager (class 13): every piece of input state the engine keeps
// between the platform layer and the scripts: the game's virtual axes
// (m_Axes, loaded from the global managers file), the held, down-this-frame
// and up-this-frame state of the 570 key codes (KeyCodes.h), the emulated
// mouse's position and deltas, a table of game-controller axis values, the
// text typed this frame and the input method's composition.
//
// The platform layer writes into it before each frame (touch tracking and
// its mouse emulation, game controllers); the player loop merges the axis
// sources once per frame while the world plays (CombineAxisSources) and
// clears the per-frame state after rendering (ClearFrameInput); scripts read
// it in between. Loaded from the global managers file and kept at
// manager-context index 1. Main thread only; nothing is locked.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Player/Services/KeyCodes.h"
#include "Runtime/Serialize/SerializeMacros.h"

class InputManager;

// One virtual axis: a named value moved by keys, mouse movement or a
// joystick axis. Several axes may share a name; queries by name combine
// them. Keys are kept as key codes and stored by name.
class InputAxis
{
    QUARN_DECLARE_SERIALIZE(InputAxis)
public:
    static constexpr bool kMightContainPPtr = false;

    enum Type : int32_t
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };
    // Joystick axis indices 0 to 27.
    enum
    {
        kJoystickAxisCount = 28,
    };

    // The defaults of a new axis: no name, no keys, type 0, dead zone 0.001,
    // sensitivity 0.1, everything else 0 or false.
    InputAxis();
    explicit InputAxis(const char* name);
    virtual ~InputAxis();

    // One frame of the axis with the frame delta time: key axes move towards
    // the held direction by sensitivity and fall back by gravity, mouse axes
    // scale the mouse or scroll delta, joystick axes apply the dead zone and
    // clamp to -1..1. A dead zone of 1 or more is taken as just below 1.
    virtual void Update(const InputManager& input, float deltaTime);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    uint32_t GetNameHash() const { return m_NameHash; }

    // Key axes without a key held: the value returns towards 0 by gravity
    // per second and stops at 0.
    void ApplyGravity(float deltaTime);

    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveKey;
    int32_t negativeKey;
    int32_t altPositiveKey;
    int32_t altNegativeKey;
    // 0 all controllers combined, 1 to 11 one controller.
    int32_t joyNum;
    int32_t type;
    float value;
    float rawValue;
    // Mouse: 0 delta x, 1 delta y, 2 vertical scroll, 3 horizontal scroll;
    // joystick: 0 to 27.
    int32_t axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;

private:
    std::string m_Name;
    uint32_t m_NameHash;
};

class InputManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, CLASS_InputManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        // Row 0 combines all controllers; rows 1 to 11 are controllers 1 to 11.
        kJoystickRowCount = 12,
        kJoystickAxisCount = InputAxis::kJoystickAxisCount,
        // The built-in axes in list order.
        kDefaultAxisCount = 18,
    };
    typedef std::bitset<kKeyCodeCount> KeySet;

    // An empty state and the built-in axes.
    InputManager(MemoryLabel label, ObjectCreationMode mode);
    ~InputManager() override;

    // Every axis goes, the composition empties, the built-in axes return.
    void Reset() override;
    // The consistency check after loading clears the dynamic input state
    // (ResetInputAxes).
    void CheckConsistency() override;

    // The built-in axes: the eighteen of the table, ending with Submit and
    // Cancel (AddSubmitAndCancelAxes).
    void AddDefaultAxes();
    // "Submit" (return / joystick button 0), "Submit" (enter / space) and
    // "Cancel" (escape / joystick button 1); also appended after the axes of
    // a stored manager of class version 1.
    void AddSubmitAndCancelAxes();

    // A key transition. A down report for a key already held adds no second
    // down event; an up report for a key not held adds no up event. Codes
    // outside 0 to 569 are ignored.
    void SetKeyState(int32_t code, bool down);
    // Held or down this frame. Code 0 and codes outside 0 to 569 read false.
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;
    // Mouse buttons 0 to 6 are the codes 323 to 329; any other button reads
    // false.
    bool GetMouseButton(int32_t button) const;
    bool GetMouseButtonDown(int32_t button) const;
    bool GetMouseButtonUp(int32_t button) const;

    // A row outside 0 to 11 or an axis outside 0 to 27 is not written and
    // reads 0.
    void SetJoystickAxis(int32_t row, int32_t axis, float value);
    float GetJoystickAxis(int32_t row, int32_t axis) const;

    // Of the axes of that name, the value with the largest magnitude: the
    // raw value of key axes, the processed value of the others; 0 when no
    // axis has the name; of equal magnitudes the earlier axis wins.
    float GetAxisRaw(const std::string& name) const;
    // Any of the four keys of a key axis of that name went down this frame.
    bool GetButtonDown(const std::string& name) const;

    // The per-frame axis step: row 0 of the joystick table becomes the value
    // of largest magnitude of rows 1 to 11 per axis, then every axis updates
    // with the time manager's frame delta (0 without one).
    void CombineAxisSources();
    void CombineAxisSources(float deltaTime);
    // The end-of-frame clear: the down and up sets, the mouse and scroll
    // deltas and the typed text. Held keys, position, joysticks, axis values
    // and the composition stay.
    void ClearFrameInput();
    // Axis values, the three key sets, the joystick table and the mouse and
    // scroll deltas become 0. Position, texts and flags stay.
    void ResetInputAxes();

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    const KeySet& GetHeldKeys() const { return m_HeldKeys; }
    const KeySet& GetKeysDownThisFrame() const { return m_KeysDown; }
    const KeySet& GetKeysUpThisFrame() const { return m_KeysUp; }

    // Screen pixels; the position's origin is the bottom left.
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }

    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }

    // Nothing in this player sets it; the immediate-mode GUI clears it and
    // the player loop compares it between the start and end of a frame.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool focused) { m_TextFieldInput = focused; }
    // Set by a script's quit request and by the player's quit request.
    bool GetShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    // When false, touches no longer press the mouse buttons.
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    static void RegisterClass();
    // Class start-up and clean-up: the key-name map is built and destroyed.
    static void InitializeClass();
    static void CleanupClass();

private:
    std::vector<InputAxis> m_Axes;
    KeySet m_HeldKeys;
    KeySet m_KeysDown;
    KeySet m_KeysUp;
    Vector2f m_MouseDelta;
    Vector2f m_ScrollDelta;
    Vector2f m_MousePosition;
    float m_JoystickAxes[kJoystickRowCount][kJoystickAxisCount];
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput;
    int32_t m_IMECompositionMode;
    bool m_ShouldQuit;
    bool m_SimulateMouseWithTouches;
};

// The manager at manager-context index 1; null before the global managers
// are loaded (or when the index holds another class).
InputManager* GetInputManagerPtr();
InputManager* GetInputManager();

// The argument checks of the scripting layer's key and mouse-button queries:
// null for a valid argument, else the text of the error the query raises.
// Key codes must lie in 0 to 569 ("Invalid KeyCode enum."); mouse buttons
// in 0 to 6 ("Invalid mouse button index.": a negative button would name a
// code below the mouse buttons or outside the key sets).
const char* CheckKeyCodeArgument(int32_t code);
const char* CheckMouseButtonArgument(int32_t button);
