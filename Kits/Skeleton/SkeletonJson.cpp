/*
 * Turns skeleton JSON into SkeletonData and provides the lookups by name that both the reader and
 * its users call. The text is parsed into a JSON document first; a Reader then walks it and fills
 * the output in dependency order, so that each name can be resolved to an index as soon as it is
 * met. The small member helpers check type and range, and any failed check throws an error that
 * carries the reason. ReadSkeletonJson catches it, empties the output and returns the reason, so
 * callers see either complete data or none.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Kits/Skeleton/SkeletonData.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace skel
{
// Gives the number of floats a key takes in values, so key k starts at k * Width(). Attachment
// keys have width 0 because they store indices in attachments instead. A new kind needs a case
// here, or it falls through to 0 and its reserved space and offsets no longer fit its values.
uint32_t TimelineData::Width() const
{
    switch (kind)
    {
    case TimelineKind::Rotate: return 1;
    case TimelineKind::Translate:
    case TimelineKind::Scale: return 2;
    case TimelineKind::Attachment: return 0;
    case TimelineKind::Color: return 4;
    }
    return 0;
}

// Searches in order and returns -1 when nothing matches. The reader refuses a second bone of the
// same name, so there is at most one match. During reading it sees just the bones stored so far,
// which is how a parent declared later gets refused.
int32_t SkeletonData::FindBone(const std::string& name) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t SkeletonData::FindSlot(const std::string& name) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t SkeletonData::FindAnimation(const std::string& name) const
{
    for (size_t i = 0; i < animations.size(); ++i)
        if (animations[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t SkeletonData::FindEvent(const std::string& name) const
{
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Asks the given skin first and the default skin second. A skin index outside the list, such as
// -1, is skipped, so passing -1 searches the default skin alone. While no default skin is set, its
// own -1 is skipped in the same way.
int32_t SkeletonData::FindAttachment(int32_t skin, int32_t slot, const std::string& name) const
{
    const int32_t order[2] = {skin, defaultSkin};
    for (int32_t candidate : order)
    {
        if (candidate < 0 || candidate >= static_cast<int32_t>(skins.size()))
            continue;
        const auto found = skins[candidate].entries.find(std::make_pair(slot, name));
        if (found != skins[candidate].entries.end())
            return found->second;
    }
    return -1;
}

namespace
{
typedef rapidjson::Value JsonValue;

// Thrown inside the reader only; caught at its entry.
struct SkeletonJsonError
{
    std::string text;
};

// Marked noreturn so that callers can go on to use a pointer or value right after the check that
// would have refused it, and so that functions may end in a call to it.
[[noreturn]] void Refuse(const std::string& text) { throw SkeletonJsonError{text}; }

// Returns null both for a missing member and for a value that is not an object, so callers need no
// separate check before asking. The pointer refers into the parsed document and is valid only as
// long as that lives.
const JsonValue* Member(const JsonValue& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

float ToFloat(const JsonValue& value, const std::string& where)
{
    if (!value.IsNumber())
        Refuse(where + " is not a number");
    const double number = value.GetDouble();
    // The range is checked on the double, before the conversion, because a double beyond the float
    // range has no defined float value. 1e300 is refused here.
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max()))
        Refuse(where + " is out of range");
    return static_cast<float>(number);
}

// The fallback applies only when the member is absent. A member that is there with the wrong type,
// null included, is refused and not replaced.
float FloatMember(const JsonValue& object, const char* name, float fallback, const std::string& where)
{
    const JsonValue* value = Member(object, name);
    return value != nullptr ? ToFloat(*value, where + " " + name) : fallback;
}

int32_t IntMember(const JsonValue& object, const char* name, int32_t fallback, const std::string& where)
{
    const JsonValue* value = Member(object, name);
    if (value == nullptr)
        return fallback;
    // Takes only numbers written as integers that fit in 32 bits; 3.0 is parsed as a double and
    // refused.
    if (!value->IsInt())
        Refuse(where + " " + name + " is not a 32-bit integer");
    return value->GetInt();
}

std::string StringMember(const JsonValue& object, const char* name, const std::string& where, bool required,
                         const std::string& fallback = std::string())
{
    const JsonValue* value = Member(object, name);
    // A null string counts as absent, so an attachment key can say null to mean that nothing is
    // shown.
    if (value == nullptr || value->IsNull())
    {
        if (required)
            Refuse(where + " has no " + name);
        return fallback;
    }
    if (!value->IsString())
        Refuse(where + " " + name + " is not a string");
    // Copies by length, so a zero character escaped inside the JSON string does not cut the name
    // short.
    return std::string(value->GetString(), value->GetStringLength());
}

// Checks the count against the limit before the caller reserves any storage. The limit itself is
// still allowed: 1,024 bones pass and 1,025 are refused.
const JsonValue& ArrayMember(const JsonValue& object, const char* name, uint32_t limit, const std::string& where)
{
    const JsonValue* value = Member(object, name);
    if (value == nullptr || !value->IsArray())
        Refuse(where + " has no array " + name);
    if (value->Size() > limit)
        Refuse(where + " " + name + " has " + std::to_string(value->Size()) + " entries, more than " + std::to_string(limit));
    return *value;
}

// Returns -1 for anything that is not a hexadecimal digit, which the caller must test before it
// combines two digits into a byte.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "rrggbbaa" or "rrggbb".
SkelColor ParseColor(const std::string& text, const std::string& where)
{
    if (text.size() != 8 && text.size() != 6)
        Refuse(where + " colour \"" + text + "\" is not rrggbbaa");
    // Starts at 1 in all four channels, so the six-digit form, which fills only three, comes out
    // opaque.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < text.size() / 2; ++i)
    {
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            Refuse(where + " colour \"" + text + "\" is not hexadecimal");
        // Two digits make one byte, scaled so that ff becomes exactly 1: "ff8000ff" gives 1,
        // 128/255, 0 and 1.
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return SkelColor{channels[0], channels[1], channels[2], channels[3]};
}

SkelColor ColorMember(const JsonValue& object, const std::string& where)
{
    const JsonValue* value = Member(object, "color");
    // Without a colour the result is opaque white, which is the default of SkelColor.
    if (value == nullptr)
        return SkelColor{};
    if (!value->IsString())
        Refuse(where + " colour is not a string");
    return ParseColor(std::string(value->GetString(), value->GetStringLength()), where);
}

// A cubic Bezier from (0, 0) over (cx1, cy1) and (cx2, cy2) to (1, 1),
// sampled at ten even steps of its parameter.
KeyCurve MakeBezier(float cx1, float cy1, float cx2, float cy2)
{
    KeyCurve curve;
    curve.kind = CurveKind::Bezier;
    for (int i = 0; i < KeyCurve::kSamples; ++i)
    {
        // The parameter runs from 0.1 to 1, so the start (0, 0) is not stored and the last sample
        // is (1, 1). Code that reads the samples has to supply the start itself.
        const float t = static_cast<float>(i + 1) / static_cast<float>(KeyCurve::kSamples);
        const float u = 1.0f - t;
        const float b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
        // For the control points (0.25, 0) and (0.75, 1), the fifth sample has t = 0.5, so b1 = b2
        // = 0.375 and b3 = 0.125. That gives x = 0.09375 + 0.28125 + 0.125 = 0.5 and y = 0 + 0.375
        // + 0.125 = 0.5.
        curve.sampleX[i] = b1 * cx1 + b2 * cx2 + b3;
        curve.sampleY[i] = b1 * cy1 + b2 * cy2 + b3;
    }
    return curve;
}

// "curve": "stepped", "linear", [cx1, cy1, cx2, cy2], or cx1 as a number
// with "c2", "c3" and "c4" beside it.
KeyCurve ReadCurve(const JsonValue& key, const std::string& where)
{
    const JsonValue* value = Member(key, "curve");
    if (value == nullptr)
        return KeyCurve{};
    if (value->IsString())
    {
        const std::string kind(value->GetString(), value->GetStringLength());
        if (kind == "stepped")
        {
            KeyCurve curve;
            curve.kind = CurveKind::Stepped;
            return curve;
        }
        if (kind == "linear")
            return KeyCurve{};
        Refuse(where + " curve \"" + kind + "\" is unknown");
    }
    // Order is cx1, cy1, cx2, cy2. The check further down limits only the two x values, c[0] and
    // c[2]; the y values may leave 0..1, which lets a curve overshoot its keys.
    float c[4] = {};
    if (value->IsArray())
    {
        if (value->Size() != 4)
            Refuse(where + " curve does not have four numbers");
        for (rapidjson::SizeType i = 0; i < 4; ++i)
            c[i] = ToFloat((*value)[i], where + " curve");
    }
    else if (value->IsNumber())
    {
        c[0] = ToFloat(*value, where + " curve");
        // Absent numbers fall back to the ends of the curve, (0, 0) and (1, 1), so a file may
        // leave out those that match them.
        c[1] = FloatMember(key, "c2", 0.0f, where);
        c[2] = FloatMember(key, "c3", 1.0f, where);
        c[3] = FloatMember(key, "c4", 1.0f, where);
    }
    else
        Refuse(where + " curve is neither a name nor numbers");
    // The control points' x stays within the key interval, so the curve's x
    // rises from 0 to 1.
    if (c[0] < 0.0f || c[0] > 1.0f || c[2] < 0.0f || c[2] > 1.0f)
        Refuse(where + " curve's control points leave the key interval");
    return MakeBezier(c[0], c[1], c[2], c[3]);
}

// Fills the SkeletonData it is given in place, with no copy of its own. A refusal thrown midway
// leaves that data partly filled, and the caller has to reset it. One Reader reads one document.
class Reader
{
public:
    explicit Reader(SkeletonData& data) : m_Data(data) {}

    void Read(const JsonValue& root)
    {
        if (!root.IsObject())
            Refuse("the file is not a JSON object");
        if (const JsonValue* skeleton = Member(root, "skeleton"))
        {
            m_Data.width = FloatMember(*skeleton, "width", 0.0f, "skeleton");
            m_Data.height = FloatMember(*skeleton, "height", 0.0f, "skeleton");
        }
        // The order of the steps matters because each looks up names stored by an earlier one:
        // slots name bones, skins name slots, and animations name bones, slots, attachments and
        // events. Bones are required; the other sections may be missing.
        ReadBones(ArrayMember(root, "bones", kMaxBones, "skeleton"));
        if (Member(root, "slots") != nullptr)
            ReadSlots(ArrayMember(root, "slots", kMaxSlots, "skeleton"));
        if (const JsonValue* skins = Member(root, "skins"))
            ReadSkins(*skins);
        // Makes sure that a default skin exists, empty if the file has none, so defaultSkin is a
        // valid index in every skeleton that is accepted. With an empty one, a slot that names a
        // setup attachment is refused in the next step.
        if (m_Data.defaultSkin < 0)
        {
            m_Data.skins.push_back(SkinData{"default", {}});
            m_Data.defaultSkin = static_cast<int32_t>(m_Data.skins.size()) - 1;
        }
        ResolveSetupAttachments();
        if (const JsonValue* events = Member(root, "events"))
            ReadEventDefinitions(*events);
        if (const JsonValue* animations = Member(root, "animations"))
            ReadAnimations(*animations);
    }

private:
    // Stores each bone only after its parent has been found among those before it. A parent's
    // index is therefore lower than its child's, the parents cannot form a cycle, and the first
    // bone is the only root.
    void ReadBones(const JsonValue& bones)
    {
        if (bones.Size() == 0)
            Refuse("skeleton has no bones");
        m_Data.bones.reserve(bones.Size());
        for (const JsonValue& entry : bones.GetArray())
        {
            // Errors go by the bone's position until its name is known, and by the name from then
            // on.
            const std::string where = "bone " + std::to_string(m_Data.bones.size());
            if (!entry.IsObject())
                Refuse(where + " is not an object");
            BoneData bone;
            bone.name = StringMember(entry, "name", where, true);
            const std::string named = "bone \"" + bone.name + "\"";
            if (m_Data.FindBone(bone.name) >= 0)
                Refuse(named + " is declared twice");
            const std::string parent = StringMember(entry, "parent", named, false);
            if (!parent.empty())
            {
                // The bone itself is not in the list yet, so naming itself as parent fails like
                // any other unknown name. The same goes for a first bone that names a parent.
                bone.parent = m_Data.FindBone(parent);
                if (bone.parent < 0)
                    Refuse(named + "'s parent \"" + parent + "\" is not a bone declared before it");
            }
            else if (!m_Data.bones.empty())
                Refuse(named + " has no parent; only the first bone is the root");
            bone.length = FloatMember(entry, "length", 0.0f, named);
            bone.x = FloatMember(entry, "x", 0.0f, named);
            bone.y = FloatMember(entry, "y", 0.0f, named);
            bone.rotation = FloatMember(entry, "rotation", 0.0f, named);
            bone.scaleX = FloatMember(entry, "scaleX", 1.0f, named);
            bone.scaleY = FloatMember(entry, "scaleY", 1.0f, named);
            bone.shearX = FloatMember(entry, "shearX", 0.0f, named);
            bone.shearY = FloatMember(entry, "shearY", 0.0f, named);
            m_Data.bones.push_back(std::move(bone));
        }
    }

    void ReadSlots(const JsonValue& slots)
    {
        m_Data.slots.reserve(slots.Size());
        for (const JsonValue& entry : slots.GetArray())
        {
            const std::string where = "slot " + std::to_string(m_Data.slots.size());
            if (!entry.IsObject())
                Refuse(where + " is not an object");
            SlotData slot;
            slot.name = StringMember(entry, "name", where, true);
            const std::string named = "slot \"" + slot.name + "\"";
            if (m_Data.FindSlot(slot.name) >= 0)
                Refuse(named + " is declared twice");
            const std::string bone = StringMember(entry, "bone", named, true);
            slot.bone = m_Data.FindBone(bone);
            if (slot.bone < 0)
                Refuse(named + "'s bone \"" + bone + "\" is not a bone");
            slot.color = ColorMember(entry, named);
            // Only the name is kept for now. The skins that hold the attachments are read after
            // the slots, because they refer to slots by name, and the index is filled in by
            // ResolveSetupAttachments.
            slot.attachmentName = StringMember(entry, "attachment", named, false);
            m_Data.slots.push_back(std::move(slot));
        }
    }

    // Accepts two layouts: a list of objects with a name and attachments, or one object whose
    // member names are the skin names. Both end in ReadSkin with the same shape, an object from
    // slot name to attachments.
    void ReadSkins(const JsonValue& skins)
    {
        if (skins.IsArray())
        {
            if (skins.Size() > kMaxSkins)
                Refuse("skeleton has more than " + std::to_string(kMaxSkins) + " skins");
            for (const JsonValue& skin : skins.GetArray())
            {
                if (!skin.IsObject())
                    Refuse("a skin is not an object");
                const std::string name = StringMember(skin, "name", "a skin", true);
                const JsonValue* attachments = Member(skin, "attachments");
                ReadSkin(name, attachments);
            }
        }
        else if (skins.IsObject())
        {
            if (skins.MemberCount() > kMaxSkins)
                Refuse("skeleton has more than " + std::to_string(kMaxSkins) + " skins");
            for (const auto& skin : skins.GetObject())
                ReadSkin(std::string(skin.name.GetString(), skin.name.GetStringLength()), &skin.value);
        }
        else
            Refuse("skins are neither a list nor an object");
    }

    // A skin whose attachments are missing is stored empty. The attachments of all skins go into
    // one shared list, and the skin keeps only the index of each under its slot and key. The limit
    // on attachments therefore counts over all skins together.
    void ReadSkin(const std::string& name, const JsonValue* slots)
    {
        const std::string where = "skin \"" + name + "\"";
        for (const SkinData& skin : m_Data.skins)
            if (skin.name == name)
                Refuse(where + " is declared twice");
        SkinData skin;
        skin.name = name;
        if (slots != nullptr)
        {
            if (!slots->IsObject())
                Refuse(where + "'s attachments are not an object");
            for (const auto& slotEntry : slots->GetObject())
            {
                const std::string slotName(slotEntry.name.GetString(), slotEntry.name.GetStringLength());
                const int32_t slot = m_Data.FindSlot(slotName);
                if (slot < 0)
                    Refuse(where + " names the slot \"" + slotName + "\", which is not a slot");
                if (!slotEntry.value.IsObject())
                    Refuse(where + " slot \"" + slotName + "\" is not an object");
                for (const auto& attachmentEntry : slotEntry.value.GetObject())
                {
                    if (m_Data.attachments.size() >= kMaxAttachments)
                        Refuse("skeleton has more than " + std::to_string(kMaxAttachments) + " attachments");
                    const std::string key(attachmentEntry.name.GetString(), attachmentEntry.name.GetStringLength());
                    AttachmentData attachment;
                    if (!ReadAttachment(attachmentEntry.value, slot, key, where + " attachment \"" + key + "\"", attachment))
                        continue;
                    // The index is the list's size before the attachment is added, so this line
                    // has to come before the push_back.
                    skin.entries[std::make_pair(slot, key)] = static_cast<int32_t>(m_Data.attachments.size());
                    m_Data.attachments.push_back(std::move(attachment));
                }
            }
        }
        // Likewise taken before the skin is added, when the size is the index it is about to get.
        if (name == "default")
            m_Data.defaultSkin = static_cast<int32_t>(m_Data.skins.size());
        m_Data.skins.push_back(std::move(skin));
    }

    // False for the kinds that draw nothing (bounding boxes, points, paths,
    // clipping), which are skipped.
    bool ReadAttachment(const JsonValue& entry, int32_t slot, const std::string& key, const std::string& where,
                        AttachmentData& out)
    {
        if (!entry.IsObject())
            Refuse(where + " is not an object");
        const std::string type = StringMember(entry, "type", where, false, "region");
        out.slot = slot;
        out.name = key;
        // The atlas region is chosen by path, else by name, else by the key under which the skin
        // lists the attachment.
        out.path = StringMember(entry, "path", where, false, StringMember(entry, "name", where, false, key));
        out.color = ColorMember(entry, where);
        if (type == "region")
        {
            out.kind = AttachmentKind::Region;
            out.x = FloatMember(entry, "x", 0.0f, where);
            out.y = FloatMember(entry, "y", 0.0f, where);
            out.rotation = FloatMember(entry, "rotation", 0.0f, where);
            out.scaleX = FloatMember(entry, "scaleX", 1.0f, where);
            out.scaleY = FloatMember(entry, "scaleY", 1.0f, where);
            out.width = FloatMember(entry, "width", 32.0f, where);
            out.height = FloatMember(entry, "height", 32.0f, where);
            return true;
        }
        if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh")
        {
            out.kind = AttachmentKind::Mesh;
            ReadMesh(entry, where, out);
            return true;
        }
        if (type == "boundingbox" || type == "point" || type == "path" || type == "clipping")
            return false;
        Refuse(where + " has the unknown type \"" + type + "\"");
    }

    // Reads and checks uvs, triangles and vertices in that order, since the uvs set the vertex
    // count that the other two are measured against.
    void ReadMesh(const JsonValue& entry, const std::string& where, AttachmentData& out)
    {
        const JsonValue& uvs = ArrayMember(entry, "uvs", 2 * kMaxMeshVertices, where);
        if (uvs.Size() % 2 != 0)
            Refuse(where + " has an odd number of uvs");
        out.vertexCount = uvs.Size() / 2;
        out.uvs.reserve(uvs.Size());
        for (const JsonValue& uv : uvs.GetArray())
            out.uvs.push_back(ToFloat(uv, where + " uv"));

        const JsonValue& triangles = ArrayMember(entry, "triangles", kMaxMeshTriangleIndices, where);
        if (triangles.Size() % 3 != 0)
            Refuse(where + "'s triangle indices are not a multiple of three");
        out.triangles.reserve(triangles.Size());
        for (const JsonValue& index : triangles.GetArray())
        {
            // The uv limit keeps the vertex count at 16,384 or less, so an index that passes this
            // test also fits in the 16 bits it is stored in.
            if (!index.IsUint() || index.GetUint() >= out.vertexCount)
                Refuse(where + " has a triangle index outside its " + std::to_string(out.vertexCount) + " vertices");
            out.triangles.push_back(static_cast<uint16_t>(index.GetUint()));
        }

        // A weighted mesh lists per vertex its bones, so it has more
        // numbers than the uvs; bounded by (1 + 4 * bones) per vertex.
        const uint64_t limit = static_cast<uint64_t>(out.vertexCount) * (1 + 4 * static_cast<uint64_t>(m_Data.bones.size()));
        // Example: 3 vertices and 2 bones allow 3 * (1 + 4 * 2) = 27 numbers. The second bound, 1
        // << 24, keeps the value within 32 bits for the cast and caps the storage for large
        // skeletons.
        const JsonValue& vertices = ArrayMember(entry, "vertices", static_cast<uint32_t>(std::min<uint64_t>(limit, 1u << 24)), where);
        out.vertices.reserve(vertices.Size());
        for (const JsonValue& number : vertices.GetArray())
            out.vertices.push_back(ToFloat(number, where + " vertex"));
        // The count alone tells the two layouts apart. An unweighted vertex takes two numbers, as
        // its uv does, while a weighted one takes at least five (a count and one group of four),
        // so a valid weighted mesh cannot match the uvs' count.
        if (out.vertices.size() == out.uvs.size())
        {
            out.weighted = false;
            return;
        }
        out.weighted = true;
        // Walks the runs to prove that they end exactly at the last number. With counts 1, 2 and
        // 1, the position goes from 0 to 5, 14 and 19, so the list must hold 19 numbers. After
        // this, a reader of the mesh can follow the counts without bounds checks of its own.
        size_t at = 0;
        for (uint32_t v = 0; v < out.vertexCount; ++v)
        {
            if (at >= out.vertices.size())
                Refuse(where + " has fewer weighted vertices than uvs");
            const float count = out.vertices[at++];
            // Counts and bone indices are stored as floats among the coordinates, so they must be
            // whole numbers in range before they are used as integers. A count of 0 is refused,
            // which means every vertex hangs on at least one bone.
            if (!(count >= 1.0f) || count > static_cast<float>(m_Data.bones.size()) || count != std::floor(count))
                Refuse(where + " has a vertex with a bad bone count");
            for (uint32_t b = 0; b < static_cast<uint32_t>(count); ++b)
            {
                // A group is four numbers, all of which must be there before the first is read as
                // the bone index.
                if (at + 4 > out.vertices.size())
                    Refuse(where + "'s weighted vertices end early");
                const float bone = out.vertices[at];
                if (!(bone >= 0.0f) || bone >= static_cast<float>(m_Data.bones.size()) || bone != std::floor(bone))
                    Refuse(where + " has a vertex weighted to a bone that is not there");
                at += 4;
            }
        }
        if (at != out.vertices.size())
            Refuse(where + " has more vertex numbers than its uvs describe");
    }

    // Runs once the default skin is certain to exist. Slots that name no attachment keep -1 and
    // show nothing in the setup pose; a name that the default skin does not have is refused, even
    // when another skin has it.
    void ResolveSetupAttachments()
    {
        for (size_t i = 0; i < m_Data.slots.size(); ++i)
        {
            SlotData& slot = m_Data.slots[i];
            if (slot.attachmentName.empty())
                continue;
            slot.attachment = m_Data.FindAttachment(m_Data.defaultSkin, static_cast<int32_t>(i), slot.attachmentName);
            if (slot.attachment < 0)
                Refuse("slot \"" + slot.name + "\"'s attachment \"" + slot.attachmentName + "\" is not in the default skin");
        }
    }

    // Stores the values that event keys fall back to. It has to run before the animations are
    // read, because an event key whose definition is not found is dropped.
    void ReadEventDefinitions(const JsonValue& events)
    {
        if (!events.IsObject())
            Refuse("events are not an object");
        if (events.MemberCount() > kMaxEventDefinitions)
            Refuse("skeleton has more than " + std::to_string(kMaxEventDefinitions) + " events");
        for (const auto& entry : events.GetObject())
        {
            EventData event;
            event.name.assign(entry.name.GetString(), entry.name.GetStringLength());
            const std::string where = "event \"" + event.name + "\"";
            if (!entry.value.IsObject())
                Refuse(where + " is not an object");
            if (m_Data.FindEvent(event.name) >= 0)
                Refuse(where + " is declared twice");
            event.intValue = IntMember(entry.value, "int", 0, where);
            event.floatValue = FloatMember(entry.value, "float", 0.0f, where);
            event.stringValue = StringMember(entry.value, "string", where, false);
            m_Data.events.push_back(std::move(event));
        }
    }

    void ReadAnimations(const JsonValue& animations)
    {
        if (!animations.IsObject())
            Refuse("animations are not an object");
        if (animations.MemberCount() > kMaxAnimations)
            Refuse("skeleton has more than " + std::to_string(kMaxAnimations) + " animations");
        for (const auto& entry : animations.GetObject())
        {
            AnimationData animation;
            animation.name.assign(entry.name.GetString(), entry.name.GetStringLength());
            const std::string where = "animation \"" + animation.name + "\"";
            if (!entry.value.IsObject())
                Refuse(where + " is not an object");
            if (m_Data.FindAnimation(animation.name) >= 0)
                Refuse(where + " is declared twice");
            // The limit on timelines holds for each animation separately, so the count starts
            // again here.
            m_Timelines = 0;
            if (const JsonValue* bones = Member(entry.value, "bones"))
                ReadBoneTimelines(*bones, where, animation);
            if (const JsonValue* slots = Member(entry.value, "slots"))
                ReadSlotTimelines(*slots, where, animation);
            if (const JsonValue* events = Member(entry.value, "events"))
                ReadEventKeys(*events, where, animation);
            m_Data.animations.push_back(std::move(animation));
        }
    }

    // Called for a timeline before its keys are read, and only for the kinds that are kept. Bone
    // and slot timelines of one animation share the count.
    void CountTimeline(const std::string& where)
    {
        if (++m_Timelines > kMaxTimelines)
            Refuse(where + " has more than " + std::to_string(kMaxTimelines) + " timelines");
    }

    // Key times: from 0 up, each at or after the one before.
    float ReadKeyTime(const JsonValue& key, float previous, const std::string& where)
    {
        if (!key.IsObject())
            Refuse(where + " has a key that is not an object");
        const float time = FloatMember(key, "time", 0.0f, where);
        // The time before 0 is tested first so that it gets its own reason; with previous at 0 for
        // the first key, the order check would catch it too. Equal times pass, so two keys may
        // share a moment, and code that divides by the interval between keys must allow for zero.
        if (time < 0.0f)
            Refuse(where + " has a key before time 0");
        if (time < previous)
            Refuse(where + " has keys out of time order");
        return time;
    }

    // Builds one timeline per bone and kind. Names must match a bone, but kinds that are not
    // animated are passed over before their keys are looked at, so their content is not checked.
    void ReadBoneTimelines(const JsonValue& bones, const std::string& where, AnimationData& animation)
    {
        if (!bones.IsObject())
            Refuse(where + " bones are not an object");
        for (const auto& boneEntry : bones.GetObject())
        {
            const std::string boneName(boneEntry.name.GetString(), boneEntry.name.GetStringLength());
            const int32_t bone = m_Data.FindBone(boneName);
            const std::string at = where + " bone \"" + boneName + "\"";
            if (bone < 0)
                Refuse(at + " is not a bone");
            if (!boneEntry.value.IsObject())
                Refuse(at + " is not an object");
            for (const auto& timelineEntry : boneEntry.value.GetObject())
            {
                const std::string kindName(timelineEntry.name.GetString(), timelineEntry.name.GetStringLength());
                TimelineData timeline;
                timeline.target = bone;
                if (kindName == "rotate")
                    timeline.kind = TimelineKind::Rotate;
                else if (kindName == "translate")
                    timeline.kind = TimelineKind::Translate;
                else if (kindName == "scale")
                    timeline.kind = TimelineKind::Scale;
                else
                    continue; // shear and the later kinds are not animated
                const std::string place = at + " " + kindName;
                CountTimeline(where);
                const JsonValue& keys = timelineEntry.value;
                // An empty list is refused, so every stored timeline has at least one key and
                // times.back() below is valid.
                if (!keys.IsArray() || keys.Size() == 0 || keys.Size() > kMaxKeys)
                    Refuse(place + " is not a list of 1 to " + std::to_string(kMaxKeys) + " keys");
                timeline.times.reserve(keys.Size());
                timeline.values.reserve(keys.Size() * timeline.Width());
                timeline.curves.reserve(keys.Size());
                float previous = 0.0f;
                for (const JsonValue& key : keys.GetArray())
                {
                    previous = ReadKeyTime(key, previous, place);
                    timeline.times.push_back(previous);
                    if (timeline.kind == TimelineKind::Rotate)
                    {
                        const JsonValue* angle = Member(key, "angle");
                        // The angle may be given under either name; "angle" wins when both are
                        // present, and a key with neither turns the bone by 0.
                        timeline.values.push_back(angle != nullptr ? ToFloat(*angle, place + " angle")
                                                                   : FloatMember(key, "value", 0.0f, place));
                    }
                    else
                    {
                        // The neutral value depends on the kind: scale multiplies the setup value,
                        // so an absent axis is 1, while translation is added, so it is 0.
                        const float fallback = timeline.kind == TimelineKind::Scale ? 1.0f : 0.0f;
                        timeline.values.push_back(FloatMember(key, "x", fallback, place));
                        timeline.values.push_back(FloatMember(key, "y", fallback, place));
                    }
                    // Every key gets a curve, the last one included, so that curves and times have
                    // the same length and share an index.
                    timeline.curves.push_back(ReadCurve(key, place));
                }
                // The times are in order, so the last one is the timeline's greatest. The
                // animation lasts as long as its longest timeline or its last event key.
                animation.duration = std::max(animation.duration, timeline.times.back());
                animation.timelines.push_back(std::move(timeline));
            }
        }
    }

    // Works like the bone timelines, but the target is a slot index and the two kinds store
    // different things: attachment keys fill attachments and leave values empty, and colour keys
    // fill values with four floats each.
    void ReadSlotTimelines(const JsonValue& slots, const std::string& where, AnimationData& animation)
    {
        if (!slots.IsObject())
            Refuse(where + " slots are not an object");
        for (const auto& slotEntry : slots.GetObject())
        {
            const std::string slotName(slotEntry.name.GetString(), slotEntry.name.GetStringLength());
            const int32_t slot = m_Data.FindSlot(slotName);
            const std::string at = where + " slot \"" + slotName + "\"";
            if (slot < 0)
                Refuse(at + " is not a slot");
            if (!slotEntry.value.IsObject())
                Refuse(at + " is not an object");
            for (const auto& timelineEntry : slotEntry.value.GetObject())
            {
                const std::string kindName(timelineEntry.name.GetString(), timelineEntry.name.GetStringLength());
                TimelineData timeline;
                timeline.target = slot;
                if (kindName == "attachment")
                    timeline.kind = TimelineKind::Attachment;
                else if (kindName == "color")
                    timeline.kind = TimelineKind::Color;
                else
                    continue; // two-colour tints are not animated
                const std::string place = at + " " + kindName;
                CountTimeline(where);
                const JsonValue& keys = timelineEntry.value;
                if (!keys.IsArray() || keys.Size() == 0 || keys.Size() > kMaxKeys)
                    Refuse(place + " is not a list of 1 to " + std::to_string(kMaxKeys) + " keys");
                timeline.times.reserve(keys.Size());
                timeline.curves.reserve(keys.Size());
                float previous = 0.0f;
                for (const JsonValue& key : keys.GetArray())
                {
                    previous = ReadKeyTime(key, previous, place);
                    timeline.times.push_back(previous);
                    if (timeline.kind == TimelineKind::Attachment)
                    {
                        // A key with an absent, null or empty name is valid and stores -1, which
                        // empties the slot from that time on.
                        const std::string name = StringMember(key, "name", place, false);
                        int32_t attachment = -1;
                        if (!name.empty())
                        {
                            // Any skin may hold it; the default skin is asked first.
                            attachment = m_Data.FindAttachment(m_Data.defaultSkin, slot, name);
                            // Stops at the first skin that has the attachment. Each call also asks
                            // the default skin again, which has already failed, so only skin s can
                            // add a match here. The stored index is one fixed attachment.
                            for (size_t s = 0; attachment < 0 && s < m_Data.skins.size(); ++s)
                                attachment = m_Data.FindAttachment(static_cast<int32_t>(s), slot, name);
                            if (attachment < 0)
                                Refuse(place + " names the attachment \"" + name + "\", which the slot does not have");
                        }
                        timeline.attachments.push_back(attachment);
                        // Attachments switch and are not blended, so this curve carries no
                        // meaning; it keeps one curve per key as for the other kinds.
                        timeline.curves.push_back(KeyCurve{});
                    }
                    else
                    {
                        // A colour key without a colour stores opaque white, not the slot's setup
                        // colour.
                        const SkelColor color = ColorMember(key, place);
                        timeline.values.insert(timeline.values.end(), {color.r, color.g, color.b, color.a});
                        timeline.curves.push_back(ReadCurve(key, place));
                    }
                }
                animation.duration = std::max(animation.duration, timeline.times.back());
                animation.timelines.push_back(std::move(timeline));
            }
        }
    }

    // Event keys go into one list per animation, in time order. Unlike other unknown names, an
    // event without a definition does not refuse the file: its key is left out and a note is kept.
    void ReadEventKeys(const JsonValue& events, const std::string& where, AnimationData& animation)
    {
        const std::string place = where + " events";
        if (!events.IsArray() || events.Size() > kMaxKeys)
            Refuse(place + " are not a list of at most " + std::to_string(kMaxKeys) + " keys");
        float previous = 0.0f;
        for (const JsonValue& key : events.GetArray())
        {
            previous = ReadKeyTime(key, previous, place);
            // Comes before the lookup, so a key that is dropped still counts towards the duration.
            // A last key at 2 s makes the animation 2 s long even when its event is not defined.
            animation.duration = std::max(animation.duration, previous);
            const std::string name = StringMember(key, "name", place, true);
            const int32_t definition = m_Data.FindEvent(name);
            if (definition < 0)
            {
                m_Data.notes.push_back(place + ": the key at " + std::to_string(previous) + " s names the event \"" + name +
                                       "\", which is not defined; dropped");
                continue;
            }
            const EventData& data = m_Data.events[definition];
            EventKey event;
            event.time = previous;
            event.event = definition;
            // Each of the three values is taken from the key when it has one, else from the
            // definition, so a stored key is complete and needs no second lookup.
            event.intValue = IntMember(key, "int", data.intValue, place);
            event.floatValue = FloatMember(key, "float", data.floatValue, place);
            event.stringValue = StringMember(key, "string", place, false, data.stringValue);
            animation.events.push_back(std::move(event));
        }
    }

    SkeletonData& m_Data;
    // Timelines counted so far in the animation being read.
    uint32_t m_Timelines = 0;
};
}  // namespace

// Returns true only when the whole file was accepted. Parse errors and refusals both come back as
// a reason that starts with "skeleton: ", and no refusal leaves this function as an exception.
bool ReadSkeletonJson(const char* text, size_t size, SkeletonData& out, std::string& error)
{
    // Clears what an earlier read left in the output, so that the early returns below also leave
    // it empty.
    out = SkeletonData{};
    error.clear();
    if (text == nullptr)
    {
        error = "skeleton: no text";
        return false;
    }
    // Iterative parsing: nesting depth cannot exhaust the stack.
    rapidjson::Document document;
    // Parsing ends after the first complete JSON value, so text that follows it is not looked at.
    // The size is passed along, so the text needs no terminating zero.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(text, size);
    if (document.HasParseError())
    {
        error = std::string("skeleton: not JSON at byte ") + std::to_string(document.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    try
    {
        // The Reader writes straight into the caller's output, which is why the handler below has
        // to empty it again.
        Reader(out).Read(document);
    }
    catch (const SkeletonJsonError& refused)
    {
        out = SkeletonData{};
        error = "skeleton: " + refused.text;
        return false;
    }
    // Logged only for a file that was accepted. The notes also stay in the data, so the caller can
    // show them.
    for (const std::string& note : out.notes)
        LogFormat(kLogModeWarning, 0, "skeleton: %s", note.c_str());
    return true;
}
}  // namespace skel
