// Skeleton data: what a skeleton JSON file and an atlas text file hold, and
// their readers. Both files come from outside and are checked whole: every
// index and name that refers to something else, every count and every key
// time; a file that fails a check is refused with a one-line reason and
// leaves the output empty. Plain C++ on the base runtime; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skel
{
struct SkelColor
{
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// Bounds on what a file may declare; anything above is refused before
// storage for it is made.
enum : uint32_t
{
    kMaxBones = 1024,
    kMaxSlots = 1024,
    kMaxSkins = 256,
    kMaxAttachments = 16384,
    kMaxMeshVertices = 16384,
    kMaxMeshTriangleIndices = 3 * 32768,
    kMaxAnimations = 1024,
    kMaxTimelines = 8192,
    kMaxKeys = 65536,
    kMaxEventDefinitions = 1024,
    kMaxAtlasPages = 64,
    kMaxAtlasRegions = 16384,
    kMaxAtlasPageSize = 16384,
    kMaxTracks = 16,
};

struct BoneData
{
    std::string name;
    int32_t parent = -1; // an earlier bone, or -1 for the root
    float length = 0.0f;
    float x = 0.0f, y = 0.0f, rotation = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f, shearX = 0.0f, shearY = 0.0f;
};

struct SlotData
{
    std::string name;
    int32_t bone = 0;
    SkelColor color;
    int32_t attachment = -1; // the setup attachment in the default skin, or -1
    std::string attachmentName;
};

enum class AttachmentKind : uint8_t
{
    Region,
    Mesh,
};

struct AttachmentData
{
    AttachmentKind kind = AttachmentKind::Region;
    int32_t slot = 0;
    std::string name;  // the key slots and timelines use
    std::string path;  // the atlas region's name (the name when the file gives none)
    SkelColor color;
    // Region attachments.
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f, width = 0.0f, height = 0.0f;
    // Mesh attachments: uvs are pairs over the region (0..1); triangles index
    // the vertices. Unweighted vertices are pairs in the slot bone's space;
    // weighted ones are per vertex: count, then count times (bone, x, y, weight).
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    std::vector<float> vertices;
    bool weighted = false;
    uint32_t vertexCount = 0;
};

struct SkinData
{
    std::string name;
    // (slot, attachment name) to the attachment's index in SkeletonData::attachments.
    std::map<std::pair<int32_t, std::string>, int32_t> entries;
};

enum class CurveKind : uint8_t
{
    Linear,
    Stepped,
    Bezier,
};

// How the value goes from one key to the next: straight, held, or along a
// cubic Bezier from (0, 0) to (1, 1), kept as samples along it.
struct KeyCurve
{
    enum { kSamples = 10 };
    CurveKind kind = CurveKind::Linear;
    float sampleX[kSamples] = {};
    float sampleY[kSamples] = {};
};

enum class TimelineKind : uint8_t
{
    Rotate,    // one value per key: degrees added to the setup rotation
    Translate, // two: x, y added to the setup position
    Scale,     // two: x, y multiplying the setup scale
    Attachment,// the attachment index per key (-1: none); not blended
    Color,     // four: r, g, b, a
};

struct TimelineData
{
    TimelineKind kind = TimelineKind::Rotate;
    int32_t target = 0; // bone for rotate, translate, scale; slot otherwise
    std::vector<float> times; // in order, each at or after the one before
    std::vector<float> values; // keys times the kind's width
    std::vector<int32_t> attachments;
    std::vector<KeyCurve> curves; // one per key (the last one unused)

    uint32_t Width() const;
};

struct EventData
{
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

struct EventKey
{
    float time = 0.0f;
    int32_t event = 0; // index in SkeletonData::events
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

struct AnimationData
{
    std::string name;
    float duration = 0.0f; // the last key's time over all timelines and events
    std::vector<TimelineData> timelines;
    std::vector<EventKey> events; // in time order
};

struct SkeletonData
{
    float width = 0.0f, height = 0.0f;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<AttachmentData> attachments;
    std::vector<SkinData> skins; // skins[defaultSkin] is "default"
    int32_t defaultSkin = -1;
    std::vector<EventData> events;
    std::vector<AnimationData> animations;
    // Lines about what the reader dropped (event keys without a definition).
    std::vector<std::string> notes;

    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    int32_t FindAnimation(const std::string& name) const;
    int32_t FindEvent(const std::string& name) const;
    // The attachment of the slot by name in the skin, else in the default skin; -1 when none.
    int32_t FindAttachment(int32_t skin, int32_t slot, const std::string& name) const;
};

// Reads skeleton JSON. On failure returns false with the reason in error
// ("skeleton: ...") and out left empty.
bool ReadSkeletonJson(const char* text, size_t size, SkeletonData& out, std::string& error);

struct AtlasPage
{
    std::string name;
    int32_t width = 0, height = 0;
};

struct AtlasRegion
{
    std::string name;
    int32_t page = 0;
    int32_t x = 0, y = 0;          // top-left corner in the page, y down
    int32_t width = 0, height = 0; // the packed size before rotation
    int32_t originalWidth = 0, originalHeight = 0;
    int32_t offsetX = 0, offsetY = 0; // of the packed part in the original, y up
    bool rotate = false;           // stored turned 90 degrees clockwise in the page
    int32_t index = -1;
};

struct AtlasData
{
    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;

    int32_t FindRegion(const std::string& name) const;
};

// Reads an atlas text file. On failure returns false with the reason in
// error ("atlas: line N: ...") and out left empty.
bool ReadAtlas(const char* text, size_t size, AtlasData& out, std::string& error);
}  // namespace skel
