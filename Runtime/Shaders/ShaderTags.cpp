/*
 * Turns tag texts into small integer IDs and back, and maps render queue and light mode texts to
 * numbers. One process-wide registry holds the tags: a lookup that misses adds the text, and its
 * ID is its position in the list of texts. Every tag function reaches the registry through
 * GetRegistry, which creates it with the built-in texts if needed. Queue and light mode parsing
 * use fixed tables and never touch the registry.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// Order matters: each text's position becomes its ID and must equal its kShaderTag constant.
// "QUEUE", for example, is eighth and gets ID 7.
const char* const kBuiltinTagTexts[kBuiltinShaderTagCount] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex",         "VertexLM",      "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
};

// Compares the characters behind the pointers, so a caller's buffer can find a registered copy,
// and "Queue" finds "QUEUE".
struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const { return StrICmp(a, b) < 0; }
};
}  // namespace

struct ShaderTagRegistry
{
    // The keys point into the buffers held by texts, which owns them, so a buffer must live as
    // long as its map entry.
    std::map<const char*, int32_t, CaseInsensitiveLess, ShaderStlAllocator<std::pair<const char* const, int32_t>>> ids;
    std::vector<char*, ShaderStlAllocator<char*>> texts;  // by ID

    // The text must not be registered yet: a duplicate would gain a second slot in texts while the
    // map kept the first ID.
    int32_t Add(const char* text)
    {
        const size_t length = std::strlen(text);
        char* copy = static_cast<char*>(MallocLabeled(length + 1, 1, kMemShader));
        std::memcpy(copy, text, length + 1);
        const int32_t id = static_cast<int32_t>(texts.size());
        texts.push_back(copy);
        ids.emplace(copy, id);
        return id;
    }

    ~ShaderTagRegistry()
    {
        for (char* text : texts)
            FreeLabeled(text, kMemShader);
    }
};

namespace
{
ShaderTagRegistry* s_TagRegistry = nullptr;

ShaderTagRegistry& GetRegistry()
{
    if (s_TagRegistry == nullptr)
        CreateShaderTagRegistry();
    return *s_TagRegistry;
}

struct RenderQueueName
{
    const char* name;
    int32_t queue;
};
// Upper case is required here, because ParseRenderQueue raises its input to upper case and then
// compares exactly.
const RenderQueueName kRenderQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};

const char* const kLightModeNames[kShaderLightModeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META",     "MOTIONVECTORS",
};
// Indexed by light mode, in step with kLightModeNames; -1 means no path. The modes with a path, 1
// to 7, 10 and 12, are the bits set in kLightModesWithRenderPath.
const int8_t kLightModePaths[kShaderLightModeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5};
}  // namespace

void CreateShaderTagRegistry()
{
    if (s_TagRegistry != nullptr)
        return;
    s_TagRegistry = QUARN_NEW(ShaderTagRegistry, kMemShader)();
    for (const char* text : kBuiltinTagTexts)
        s_TagRegistry->Add(text);
}

void DestroyShaderTagRegistry()
{
    QUARN_DELETE(s_TagRegistry, kMemShader);
    // Clearing the pointer lets a later call build a new registry, in which texts beyond the
    // built-in ones may get other IDs.
    s_TagRegistry = nullptr;
}

ShaderTagRegistry* ExchangeShaderTagRegistry(ShaderTagRegistry* registry)
{
    ShaderTagRegistry* previous = s_TagRegistry;
    s_TagRegistry = registry;
    return previous;
}

// Null is looked up as an empty text. The first text that is not built in gets ID 13.
int32_t GetShaderTagID(const char* text)
{
    if (text == nullptr)
        text = "";
    ShaderTagRegistry& registry = GetRegistry();
    auto found = registry.ids.find(text);
    if (found != registry.ids.end())
        return found->second;
    return registry.Add(text);
}

const char* GetShaderTagName(int32_t id)
{
    ShaderTagRegistry& registry = GetRegistry();
    if (id < 0 || static_cast<size_t>(id) >= registry.texts.size())
        return "<unknown tag>";
    // The pointer stays valid until the registry is destroyed, since growth of the list moves only
    // pointers, not the characters.
    return registry.texts[id];
}

int32_t GetShaderTagCount()
{
    return static_cast<int32_t>(GetRegistry().texts.size());
}

bool ParseRenderQueue(const char* text, int32_t& outQueue)
{
    if (text == nullptr)
        return false;
    ShaderString upper(text);
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    for (const RenderQueueName& row : kRenderQueueNames)
    {
        const size_t nameLength = std::strlen(row.name);
        if (upper.size() < nameLength || upper.compare(0, nameLength, row.name) != 0)
            continue;
        if (upper.size() == nameLength)
        {
            outQueue = row.queue;
            return true;
        }
        const char* rest = upper.c_str() + nameLength;
        char* end = nullptr;
        // strtol sets errno on a range error but doesn't clear it on success, so an old value
        // could otherwise refuse a good offset.
        errno = 0;
        const long offset = std::strtol(rest, &end, 10);
        if (end == rest)
            continue;
        // An offset that does not fit, or whose sum does not, is no queue
        // (the sum is checked as it is made: an offset near the largest long
        // would overflow it).
        long long sum = 0;
        // "Overlay+2147483647" parses, but 4000 more exceeds 32 bits, so it is refused and
        // outQueue keeps its value.
        if (errno == ERANGE || __builtin_add_overflow(static_cast<long long>(row.queue), static_cast<long long>(offset), &sum) ||
            sum < INT32_MIN || sum > INT32_MAX)
            return false;
        outQueue = static_cast<int32_t>(sum);
        return true;
    }
    return false;
}

const char* GetShaderLightModeName(int32_t mode)
{
    return mode >= 0 && mode < kShaderLightModeCount ? kLightModeNames[mode] : nullptr;
}

int32_t FindShaderLightMode(const char* text)
{
    if (text == nullptr)
        return -1;
    for (int32_t mode = 0; mode < kShaderLightModeCount; ++mode)
    {
        if (StrICmp(text, kLightModeNames[mode]) == 0)
            return mode;
    }
    return -1;
}

int32_t GetLightModeRenderPath(int32_t mode)
{
    // An unknown mode and a mode without a path both give -1, so callers can't tell them apart
    // here.
    return mode >= 0 && mode < kShaderLightModeCount ? kLightModePaths[mode] : -1;
}
