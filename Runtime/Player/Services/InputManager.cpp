/*
 * Collects raw key, mouse and joystick state and turns it into named axes that scripts can query.
 * SetKeyState and SetJoystickAxis record input, CombineAxisSources then merges the joystick rows
 * and updates the axes, and ClearFrameInput drops what belongs to one frame. That order matters:
 * clearing before the axes are updated would lose short key taps and mouse movement. Several axes
 * may share a name, and name lookups go through all of them. The axis settings are serialized,
 * with keys stored by name, while the live input state is not.
 */
#include "Runtime/Player/Services/InputManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const TransferMetaFlags kInputFieldFlags = 0x800;

// The largest dead zone that leaves room for the rescale (v - dead) / (1 -
// dead): the float just below 1.
const float kLargestDeadZone = 0.99999994f;

// Whether the field just transferred was in the data. Only the type-tree
// reader meets data that may lack a field.
template<class TransferFunction>
bool FieldWasRead(TransferFunction&)
{
    return true;
}

// Overload resolution prefers this non-template function for the type-tree reader, so the answer
// above serves the other transfer classes.
bool FieldWasRead(TypeTreeReadTransfer& transfer)
{
    return transfer.DidReadLastField();
}

// A key stored by name: the code's name is written; a name read becomes its
// code (0 for a name no code has); a field the data lacks keeps the code.
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* fieldName)
{
    std::string keyName = KeyCodeToName(code);
    transfer.Transfer(keyName, fieldName, kInputFieldFlags);
    if (transfer.IsReading() && FieldWasRead(transfer))
        code = KeyNameToCode(keyName.c_str());
}

// The type stays at the constructor's key or mouse button, for which Update uses gravity,
// sensitivity and snap but not the dead zone.
InputAxis MakeKeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                      const char* altNegative, float gravity, float sensitivity, bool snap)
{
    InputAxis axis(name);
    axis.positiveKey = KeyNameToCode(positive);
    axis.negativeKey = KeyNameToCode(negative);
    axis.altPositiveKey = KeyNameToCode(altPositive);
    axis.altNegativeKey = KeyNameToCode(altNegative);
    axis.gravity = gravity;
    axis.sensitivity = sensitivity;
    axis.snap = snap;
    return axis;
}

// A button axis that jumps to its ends at once.
InputAxis MakeButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    // At 1000 per second a frame of 0.016 s adds 16, which Update clamps to 1; on release gravity
    // takes it back to 0 just as fast. With a delta time of 0 the smoothed value does not move.
    return MakeKeyAxis(name, positive, "", altPositive, "", 1000.0f, 1000.0f, false);
}

// Mouse axes are scaled but not smoothed or clamped: a delta of 20 at sensitivity 0.1 gives 2.
InputAxis MakeMouseAxis(const char* name, int32_t sourceAxis)
{
    InputAxis axis(name);
    axis.type = InputAxis::kMouseMovement;
    axis.gravity = 0.0f;
    axis.sensitivity = 0.1f;
    axis.axis = sourceAxis;
    axis.dead = 0.0f;
    return axis;
}

InputAxis MakeJoystickAxis(const char* name, int32_t sourceAxis, bool invert)
{
    InputAxis axis(name);
    axis.type = InputAxis::kJoystickAxis;
    axis.gravity = 0.0f;
    axis.sensitivity = 1.0f;
    axis.axis = sourceAxis;
    // Row 0 is the merged row that CombineAxisSources fills, so the axis follows whichever
    // joystick is pushed furthest.
    axis.joyNum = 0;
    axis.dead = 0.19f;
    axis.invert = invert;
    return axis;
}
}  // namespace

// ---------------------------------------------------------------------------
// InputAxis

InputAxis::InputAxis() : InputAxis("")
{
}

InputAxis::InputAxis(const char* name)
    : positiveKey(0),
      negativeKey(0),
      altPositiveKey(0),
      altNegativeKey(0),
      joyNum(0),
      type(kKeyOrMouseButton),
      value(0.0f),
      rawValue(0.0f),
      axis(0),
      gravity(0.0f),
      dead(0.001f),
      sensitivity(0.1f),
      snap(false),
      invert(false),
      m_Name(name),
      m_NameHash(StringHash32(name))
{
}

InputAxis::~InputAxis() = default;

// The hash has to change together with the name, because lookups compare hashes first and would
// skip an axis with a stale one.
void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    m_NameHash = StringHash32(m_Name.c_str());
}

// The order of the calls is the stored order, which puts the negative keys before the positive
// ones. Align follows the two flags so that the integers after them start on an aligned offset.
template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeKey, "negativeButton");
    TransferKeyName(transfer, positiveKey, "positiveButton");
    TransferKeyName(transfer, altNegativeKey, "altNegativeButton");
    TransferKeyName(transfer, altPositiveKey, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kInputFieldFlags);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", kInputFieldFlags);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    // The hash is not stored, so it is rebuilt once the name has been read.
    if (transfer.IsReading())
        m_NameHash = StringHash32(m_Name.c_str());
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(InputAxis)

void InputAxis::ApplyGravity(float deltaTime)
{
    // Moves the value towards 0 and stops there, so a long frame cannot carry it to the other
    // side: 0.2 with gravity 3 and 0.1 s would reach -0.1 and becomes 0. Zero gravity means the
    // value holds after release.
    if (gravity == 0.0f)
        return;
    if (value > 0.0f)
    {
        value -= gravity * deltaTime;
        if (value < 0.0f)
            value = 0.0f;
    }
    else if (value < 0.0f)
    {
        value += gravity * deltaTime;
        if (value > 0.0f)
            value = 0.0f;
    }
}

// Key axes build on the value of the previous update, while joystick and mouse axes compute it
// afresh. An inverted axis stores its value negated, so it is flipped back before the work and
// flipped again at the end; without the first flip, a held key would pull the value the wrong way.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Smoothing works in the uninverted sense.
    if (invert)
        value = -value;

    switch (type)
    {
        case kJoystickAxis:
        {
            const float raw = input.GetJoystickAxis(joyNum, axis);
            rawValue = raw;
            // A stored dead zone of 1 or more would divide by zero or below.
            const float deadZone = dead < 1.0f ? dead : kLargestDeadZone;
            // Sensitivity is applied before the dead zone, so the dead zone is measured on the
            // scaled input. The rescale makes the value start from 0 at the edge of the zone and
            // still reach 1: with a dead zone of 0.19, an input of 0.595 gives 0.405 / 0.81 = 0.5.
            const float v = sensitivity * raw;
            if (v > 1.0f)
                value = 1.0f;
            else if (v < -1.0f)
                value = -1.0f;
            else if (-deadZone < v && v < deadZone)
                value = 0.0f;
            else if (v > 0.0f)
                value = (v - deadZone) / (1.0f - deadZone);
            else
                value = -((-v - deadZone) / (1.0f - deadZone));
            break;
        }
        case kMouseMovement:
        {
            float source;
            // Source 3 is horizontal scrolling; 2 and other numbers fall through to vertical
            // scrolling, which the default "Mouse ScrollWheel" axis uses.
            if (axis == 0)
                source = input.GetMouseDelta().x;
            else if (axis == 1)
                source = input.GetMouseDelta().y;
            else if (axis == 3)
                source = input.GetScrollDelta().x;
            else
                source = input.GetScrollDelta().y;
            rawValue = source;
            // No delta time is applied, because the source is already the movement gathered for
            // the frame.
            value = sensitivity * source;
            break;
        }
        case kKeyOrMouseButton:
        {
            // The main and alternate keys act as one. GetKey returns false for code 0, so an
            // unbound key never counts as pressed.
            const bool positive = input.GetKey(positiveKey) || input.GetKey(altPositiveKey);
            const bool negative = input.GetKey(negativeKey) || input.GetKey(altNegativeKey);
            rawValue = 0.0f;
            // Opposite keys cancel out: the raw value is 0, but the smoothed value stays where it
            // is, without gravity.
            if (positive && negative)
                break;
            if (positive)
            {
                // Snap spends this update on dropping the opposite value to 0, and the climb
                // starts with the next one. At sensitivity 3 and 0.1 s, -0.8 becomes 0 and then
                // 0.3.
                if (snap && value < 0.0f)
                {
                    value = 0.0f;
                }
                else
                {
                    // Without snap, gravity helps while the value is still on the other side. With
                    // sensitivity and gravity both 3 and 0.1 s, -0.8 first rises to -0.5 and then
                    // to -0.2; the next update gives 0.1, with no gravity added.
                    value += deltaTime * sensitivity;
                    if (value < 0.0f)
                        value += deltaTime * gravity;
                }
                if (value > 1.0f)
                    value = 1.0f;
                rawValue = 1.0f;
            }
            else if (negative)
            {
                // The mirror image of the positive case, with the signs and the clamp reversed.
                if (snap && value > 0.0f)
                {
                    value = 0.0f;
                }
                else
                {
                    value -= deltaTime * sensitivity;
                    if (value > 0.0f)
                        value -= deltaTime * gravity;
                }
                if (value < -1.0f)
                    value = -1.0f;
                rawValue = -1.0f;
            }
            else
            {
                // No key is pressed, so the raw value is already 0 while the smoothed value falls
                // back at the rate of gravity.
                ApplyGravity(deltaTime);
            }
            break;
        }
        default:
            break;
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// ---------------------------------------------------------------------------
// InputManager

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_JoystickAxes{},
      m_TextFieldInput(false),
      m_IMECompositionMode(0),
      m_ShouldQuit(false),
      m_SimulateMouseWithTouches(true)
{
    // Gives a manager that is neither loaded nor reset a usable set of axes.
    AddDefaultAxes();
}

InputManager::~InputManager() = default;

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The list has to be transferred before the version check, so that the axes added for old data
    // follow the stored ones.
    transfer.Transfer(m_Axes, "m_Axes", kInputFieldFlags);
    // Stored before the Submit and Cancel axes existed.
    if (transfer.IsVersionSmallerOrEqual(1))
        AddSubmitAndCancelAxes();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(InputManager)

void InputManager::Reset()
{
    Super::Reset();
    // AddDefaultAxes only appends, so without the clear a reset would leave the old axes in front
    // of the 18 defaults.
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
}

// Live input does not survive this call: a key that was held reads as up until SetKeyState reports
// it down again.
void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputAxes();
}

// Names repeat so that keys and joystick can drive the same axis; GetAxisRaw picks the strongest
// source and GetButtonDown accepts any matching button axis. The joystick's "Vertical" is
// inverted, so a raw reading of 1 becomes -1.
void InputManager::AddDefaultAxes()
{
    m_Axes.push_back(MakeKeyAxis("Horizontal", "right", "left", "d", "a", 3.0f, 3.0f, true));
    m_Axes.push_back(MakeKeyAxis("Vertical", "up", "down", "w", "s", 3.0f, 3.0f, true));
    m_Axes.push_back(MakeButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(MakeButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(MakeButtonAxis("Fire3", "left shift", "mouse 2"));
    m_Axes.push_back(MakeButtonAxis("Jump", "space", ""));
    m_Axes.push_back(MakeMouseAxis("Mouse X", 0));
    m_Axes.push_back(MakeMouseAxis("Mouse Y", 1));
    m_Axes.push_back(MakeMouseAxis("Mouse ScrollWheel", 2));
    m_Axes.push_back(MakeJoystickAxis("Horizontal", 0, false));
    m_Axes.push_back(MakeJoystickAxis("Vertical", 1, true));
    m_Axes.push_back(MakeButtonAxis("Fire1", "joystick button 0", ""));
    m_Axes.push_back(MakeButtonAxis("Fire2", "joystick button 1", ""));
    m_Axes.push_back(MakeButtonAxis("Fire3", "joystick button 2", ""));
    m_Axes.push_back(MakeButtonAxis("Jump", "joystick button 3", ""));
    AddSubmitAndCancelAxes();
}

// "Submit" takes two entries because one axis has room for just two positive keys, and four keys
// trigger it. Transfer also calls this for version 1 data, so a change here affects old projects
// too.
void InputManager::AddSubmitAndCancelAxes()
{
    m_Axes.push_back(MakeButtonAxis("Submit", "return", "joystick button 0"));
    m_Axes.push_back(MakeButtonAxis("Submit", "enter", "space"));
    m_Axes.push_back(MakeButtonAxis("Cancel", "escape", "joystick button 1"));
}

// Turns key reports into held state plus down and up marks for the frame. A repeated report of the
// same state sets no new mark. A press and release within one frame leaves both marks set and the
// key not held. Codes out of range are ignored.
void InputManager::SetKeyState(int32_t code, bool down)
{
    if (code < 0 || code >= kKeyCodeCount)
        return;
    if (down)
    {
        // The old state is tested before it is overwritten; the other way round, no press would
        // ever be noticed.
        if (!m_HeldKeys.test(code))
            m_KeysDown.set(code);
        m_HeldKeys.set(code);
    }
    else
    {
        if (m_HeldKeys.test(code))
            m_KeysUp.set(code);
        m_HeldKeys.reset(code);
    }
}

// The down mark counts as held, so a key tapped and released between two frames still reads as
// pressed for one frame. Code 0 stands for no key and gives false.
bool InputManager::GetKey(int32_t code) const
{
    if (code <= 0 || code >= kKeyCodeCount)
        return false;
    return m_HeldKeys.test(code) || m_KeysDown.test(code);
}

bool InputManager::GetKeyDown(int32_t code) const
{
    if (code <= 0 || code >= kKeyCodeCount)
        return false;
    return m_KeysDown.test(code);
}

bool InputManager::GetKeyUp(int32_t code) const
{
    if (code <= 0 || code >= kKeyCodeCount)
        return false;
    return m_KeysUp.test(code);
}

// Mouse buttons are stored as keys with consecutive codes, so SetKeyState feeds them too. The
// range check keeps button -1 or one past the end from reading an unrelated key.
bool InputManager::GetMouseButton(int32_t button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKey(kKeyCodeMouse0 + button);
}

bool InputManager::GetMouseButtonDown(int32_t button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyDown(kKeyCodeMouse0 + button);
}

bool InputManager::GetMouseButtonUp(int32_t button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyUp(kKeyCodeMouse0 + button);
}

// Sources should write to rows from 1 up: row 0 is accepted, but CombineAxisSources overwrites it.
void InputManager::SetJoystickAxis(int32_t row, int32_t axis, float value)
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickAxes[row][axis] = value;
}

float InputManager::GetJoystickAxis(int32_t row, int32_t axis) const
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[row][axis];
}

// Returns the value of greatest magnitude among the axes of that name, or 0 when there is none; on
// a tie the earlier axis wins. With "right" held and the stick at -0.4, "Horizontal" gives 1.
float InputManager::GetAxisRaw(const std::string& name) const
{
    const uint32_t hash = StringHash32(name.c_str());
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        // The hash rejects most axes cheaply; the names are compared as well because different
        // names can share a hash.
        if (axis.GetNameHash() != hash || axis.GetName() != name)
            continue;
        // Key axes give the unsmoothed -1, 0 or 1. Other axes give the processed value, so
        // sensitivity and dead zone still apply to them.
        const float candidate = axis.type == InputAxis::kKeyOrMouseButton ? axis.rawValue : axis.value;
        if (std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

// Reads the down marks directly, not the axis values, so the answer does not depend on
// CombineAxisSources. The negative keys count as well, and mouse and joystick axes of the same
// name are skipped.
bool InputManager::GetButtonDown(const std::string& name) const
{
    const uint32_t hash = StringHash32(name.c_str());
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetNameHash() != hash || axis.GetName() != name || axis.type != InputAxis::kKeyOrMouseButton)
            continue;
        if (GetKeyDown(axis.positiveKey) || GetKeyDown(axis.negativeKey) || GetKeyDown(axis.altPositiveKey) ||
            GetKeyDown(axis.altNegativeKey))
            return true;
    }
    return false;
}

void InputManager::CombineAxisSources()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the delta is 0: smoothed key values stand still, while raw values,
    // mouse and joystick axes still update.
    CombineAxisSources(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::CombineAxisSources(float deltaTime)
{
    // Row 0 is rebuilt from zero on each call; a leftover from the last call would otherwise win
    // over a stick that has since been released. Readings of 0.3 and -0.7 on two rows merge to
    // -0.7, sign included.
    float* combined = m_JoystickAxes[0];
    for (int i = 0; i < kJoystickAxisCount; ++i)
        combined[i] = 0.0f;
    // Of equal magnitudes the earlier row's value stays.
    for (int row = 1; row < kJoystickRowCount; ++row)
    {
        for (int i = 0; i < kJoystickAxisCount; ++i)
        {
            if (std::fabs(m_JoystickAxes[row][i]) > std::fabs(combined[i]))
                combined[i] = m_JoystickAxes[row][i];
        }
    }
    // Runs after the merge, because axes with joyNum 0 read row 0.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Held keys, joystick rows and axis values stay, since they describe a lasting state. Down and up
// marks, movement and typed text would otherwise be seen again in the next frame.
void InputManager::ClearFrameInput()
{
    m_KeysDown.reset();
    m_KeysUp.reset();
    m_MouseDelta = Vector2f::zero;
    m_ScrollDelta = Vector2f::zero;
    m_InputString.clear();
}

// Forgets held keys without setting up marks, so nobody sees a release. If a key is still reported
// down afterwards, that counts as a new press. The typed text is left alone here, unlike in
// ClearFrameInput.
void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    m_HeldKeys.reset();
    m_KeysDown.reset();
    m_KeysUp.reset();
    for (auto& row : m_JoystickAxes)
    {
        for (float& value : row)
            value = 0.0f;
    }
    m_MouseDelta = Vector2f::zero;
    m_ScrollDelta = Vector2f::zero;
}

void InputManager::RegisterClass()
{
    RegisterObjectClass<InputManager>(false);
}

// The key name map lives from here until CleanupClass destroys it.
void InputManager::InitializeClass()
{
    BuildKeyNameMap();
}

void InputManager::CleanupClass()
{
    DestroyKeyNameMap();
}

InputManager* GetInputManagerPtr()
{
    // Tools and tests may keep another class of the same ID at the index.
    return dynamic_cast<InputManager*>(GetManagerContext().GetManager(ManagerContext::kInputManager));
}

InputManager* GetInputManager()
{
    return GetInputManagerPtr();
}

// Returns null for a valid code and the error text otherwise. Code 0 passes, although GetKey then
// reports it as not pressed.
const char* CheckKeyCodeArgument(int32_t code)
{
    return code >= 0 && code < kKeyCodeCount ? nullptr : "Invalid KeyCode enum.";
}

// Follows the same convention: null means the index is valid, so a caller tests for a message, not
// for true.
const char* CheckMouseButtonArgument(int32_t button)
{
    return button >= 0 && button < kMouseButtonCount ? nullptr : "Invalid mouse button index.";
}
