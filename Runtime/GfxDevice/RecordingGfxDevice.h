#pragma once

// RecordingGfxDevice: a NullGfxDevice that logs every device operation it
// receives, with its slot, name, arguments and result, and lets a test
// script any operation's result. It is the oracle of render tests: run the
// code under test against it, then compare the log.
//
//   RecordingGfxDevice device;
//   ... code under test ...
//   EXPECT_EQ(device.GetCallTexts(), (std::vector<std::string>{
//       "SetViewportRect(0, 0, 64, 64)", "ClearTarget(7, (0, 0, 0, 1), 1, 0)"}));
//
// Text forms: integers in decimal, booleans true/false, floats in their
// shortest exact form, colours and rectangles as (a, b, c, d), matrices as
// {16 floats, column-major}, descriptions and setups as {name value, ...}.
// Objects the device made are named by kind and order of creation ("vb1",
// "ib1", "blend1", "depth1", "stencil1", "raster1", "surface1", "decl1");
// other pointers print as "null" or "ptr" (the call keeps the raw address in
// RecordedGfxArgument::pointer). Draw ranges and texture bindings print in
// full. A result follows " -> ".
//
// Operations that the base behaviour of one operation calls (for example
// SetModelMatrixAndFlags calling SetModelMatrix) are logged too, one level
// deeper; GetCallTexts() lists the top level only, GetCallTexts(depth) also
// the levels below.
//
// Scripts: assign scripts.<Operation> a function of the operation's
// parameters; while it is set the device calls it instead of its own
// behaviour and returns its result (the call is still logged).
//
//   device.scripts.IsValidState = [] { return false; };
//
// Like every device it is used by one thread at a time.

#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct RecordedGfxArgument
{
    std::string text;
    // The pointer passed, or the address of the object passed by reference;
    // null for values.
    const void* pointer = nullptr;
};

struct RecordedGfxCall
{
    int slot = 0;
    const char* name = "";
    int depth = 0;  // 0 for calls from outside the device
    std::vector<RecordedGfxArgument> arguments;
    std::string result;  // empty for operations without a result

    // "Name(argument, ...)" with " -> result" when there is one.
    std::string ToString() const;
};

class RecordingGfxDevice : public NullGfxDevice
{
public:
    RecordingGfxDevice();
    ~RecordingGfxDevice() override;

    struct Scripts
    {
#define QUARN_RECORDING_SCRIPT(kind, result, name, parameters, arguments) std::function<result parameters> name;
        QUARN_GFX_DEVICE_OPERATIONS(QUARN_RECORDING_SCRIPT)
#undef QUARN_RECORDING_SCRIPT
    };
    Scripts scripts;

    const std::vector<RecordedGfxCall>& GetCalls() const { return m_Calls; }
    // The calls up to maxDepth levels below the top, as text.
    std::vector<std::string> GetCallTexts(int maxDepth = 0) const;
    // The names of the top-level calls.
    std::vector<std::string> GetCallNames() const;
    // Top-level calls of one operation.
    int CountCalls(int slot) const;
    std::vector<const RecordedGfxCall*> GetCallsTo(int slot) const;
    void ClearCalls() { m_Calls.clear(); }

    // Makes the device report another renderer type (GetRenderer), so that
    // code taking a back end's path can be checked against the log.
    void SetRendererType(GfxRendererType renderer) { SetRenderer(renderer); }

    // Turns logging off and on (scripts keep working).
    void SetRecording(bool recording) { m_Recording = recording; }

    // The name the log gives an object the device made, or "" when it made
    // none at that address.
    std::string GetObjectName(const void* object) const;

#define QUARN_RECORDING_DECLARE(kind, result, name, parameters, arguments) result name parameters override;
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_RECORDING_DECLARE)
#undef QUARN_RECORDING_DECLARE

private:
    // Logs one operation around its script or the null device's behaviour.
    template<int Slot, class Result, class Invoke, class... Arguments>
    Result Run(const char* name, Invoke&& invoke, const Arguments&... arguments);

    struct Formatter;
    friend struct Formatter;

    size_t BeginCall(int slot, const char* name);
    void NameObject(const void* object, const char* kind);

    std::vector<RecordedGfxCall> m_Calls;
    std::map<const void*, std::string> m_ObjectNames;
    std::map<std::string, int> m_ObjectCounts;
    // Texture ids may be made from any thread (loading jobs create
    // textures), so calls are recorded one at a time.
    std::recursive_mutex m_Lock;
    int m_Depth;
    bool m_Recording;
};
