/*
 * Poses a 2D skeleton and turns it into one textured triangle mesh. Create resolves each
 * attachment against the atlas once and caches corner offsets and texture coordinates, so
 * per-frame work reads only those tables, the shared const skeleton data and the pose's own bones
 * and slots. A frame runs in order: SetToSetupPose, ApplyAnimation once per animation,
 * UpdateWorldTransform, then BuildMesh. The first two change only local bone values and slots;
 * BuildMesh reads world matrices, so without UpdateWorldTransform in between it draws the previous
 * pose.
 */
#include "Kits/Skeleton/SkeletonPose.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/PortableMath.h"

namespace skel
{
// The four arrays are emptied together because the triangle indices count vertices held in the
// other three.
void SkeletonMesh::Clear()
{
    positions.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
}

namespace
{
const double kSkeletonDegrees = 3.14159265358979323846 / 180.0;

// Converts to radians and evaluates in double, narrowing to float only at the end.
void SkeletonSinCos(float degrees, float& sine, float& cosine)
{
    double s = 0.0, c = 0.0;
    PortableSinCos(static_cast<double>(degrees) * kSkeletonDegrees, s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

// Eased fraction of the way between two keys.
float CurvePercent(const KeyCurve& curve, float percent)
{
    // A linear curve passes the fraction through; a stepped one stays at 0, so the earlier key
    // holds until the next key's time is reached.
    if (curve.kind == CurveKind::Linear)
        return percent;
    if (curve.kind == CurveKind::Stepped)
        return 0.0f;
    // The remaining kind is a table of samples joined by straight lines, starting from an implied
    // point (0, 0). With a first sample of (0.2, 0.5), a percent of 0.1 gives 0 + 0.5 * 0.1 / 0.2
    // = 0.25.
    float x0 = 0.0f, y0 = 0.0f;
    for (int i = 0; i < KeyCurve::kSamples; ++i)
    {
        const float x1 = curve.sampleX[i], y1 = curve.sampleY[i];
        if (percent <= x1)
        {
            const float span = x1 - x0;
            // Two samples with the same x would divide by zero, so the later y is taken instead.
            return span > 0.0f ? y0 + (y1 - y0) * (percent - x0) / span : y1;
        }
        x0 = x1;
        y0 = y1;
    }
    // Beyond the last sample's x the key counts as fully passed.
    return 1.0f;
}

// The key at or before time (0 when time precedes the first), and the
// fraction towards the next one.
size_t KeyAt(const TimelineData& timeline, float time, float& percent)
{
    // The timeline must have at least one key, since front() and back() are read unchecked, and
    // the times must ascend for the binary search. Outside the keyed range the first or last key
    // holds with percent 0; time is not looped here.
    const std::vector<float>& times = timeline.times;
    percent = 0.0f;
    if (time <= times.front())
        return 0;
    if (time >= times.back())
        return times.size() - 1;
    // The two early returns establish this invariant, and each halving keeps it. For times 0, 1,
    // 2, 4 and time 2.5 the search narrows 0..3 to 1..3 to 2..3, returning key 2 with a raw
    // fraction of 0.25.
    size_t low = 0, high = times.size() - 1; // times[low] <= time < times[high]
    while (high - low > 1)
    {
        const size_t middle = (low + high) / 2;
        if (times[middle] <= time)
            low = middle;
        else
            high = middle;
    }
    const float span = times[high] - times[low];
    const float raw = span > 0.0f ? (time - times[low]) / span : 1.0f;
    // The curve stored with a key shapes the stretch from that key to the next.
    percent = CurvePercent(timeline.curves[low], raw);
    return low;
}

// Brings an angle into -180 (included) to 180 (excluded) by removing whole turns: 190 becomes
// -170, and 180 becomes -180. Applied to a difference of angles it gives the shorter way round.
float Wrap180(float degrees)
{
    return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f);
}
}  // namespace

// Returns null and fills error on failure; on success error is empty and the pose is already in
// its setup state with world matrices computed, so BuildMesh can be called at once.
std::unique_ptr<SkeletonPose> SkeletonPose::Create(std::shared_ptr<const SkeletonData> data, std::shared_ptr<const AtlasData> atlas,
                                                   std::string& error)
{
    error.clear();
    if (data == nullptr || atlas == nullptr || data->bones.empty() || atlas->pages.empty())
    {
        error = "skeleton: no skeleton data or no atlas";
        return nullptr;
    }
    std::unique_ptr<SkeletonPose> pose(new SkeletonPose());
    pose->m_Data = data;
    pose->m_Atlas = atlas;
    // Both tables run parallel to the attachments, so an attachment index works on either; only
    // the entry matching the attachment's kind is filled in.
    pose->m_Quads.resize(data->attachments.size());
    pose->m_MeshRegions.resize(data->attachments.size());
    for (size_t i = 0; i < data->attachments.size(); ++i)
    {
        const AttachmentData& attachment = data->attachments[i];
        // Every attachment is resolved up front, even one no slot shows in the setup pose, because
        // an attachment timeline may switch to it later.
        const int32_t index = atlas->FindRegion(attachment.path);
        if (index < 0)
        {
            error = "skeleton: attachment \"" + attachment.name + "\" has no region \"" + attachment.path + "\" in the atlas";
            return nullptr;
        }
        const AtlasRegion& region = atlas->regions[index];
        // BuildMesh emits a single run of triangles with nothing to say which page each one uses.
        if (region.page != 0)
        {
            error = "skeleton: region \"" + region.name + "\" is not on the atlas's first page; a skeleton draws from one page";
            return nullptr;
        }
        const AtlasPage& page = atlas->pages[region.page];
        const float pageW = static_cast<float>(page.width), pageH = static_cast<float>(page.height);
        // The region's width and height describe the upright image, so a turned one swaps them on
        // the page: a 30 x 10 region occupies 10 x 30 pixels there.
        const float packedW = static_cast<float>(region.rotate ? region.height : region.width);
        const float packedH = static_cast<float>(region.rotate ? region.width : region.height);
        const float u = static_cast<float>(region.x) / pageW, u2 = (static_cast<float>(region.x) + packedW) / pageW;
        const float vTop = static_cast<float>(region.y) / pageH, vBottom = (static_cast<float>(region.y) + packedH) / pageH;
        if (attachment.kind == AttachmentKind::Mesh)
        {
            pose->m_MeshRegions[i] = MeshRegion{u, vTop, u2 - u, vBottom - vTop, region.rotate};
            continue;
        }
        RegionQuad& quad = pose->m_Quads[i];
        // Attachment space: the original image is width x height units,
        // centred; the packed part sits at its offset inside it.
        const float unitX = attachment.width / static_cast<float>(region.originalWidth) * attachment.scaleX;
        // Units per original pixel, scale included. An attachment 100 units wide over a 200 pixel
        // original has 0.5 units per pixel; a packed part 120 pixels wide at offset 20 then spans
        // -50 + 10 = -40 to 20.
        const float unitY = attachment.height / static_cast<float>(region.originalHeight) * attachment.scaleY;
        const float left = -attachment.width / 2.0f * attachment.scaleX + static_cast<float>(region.offsetX) * unitX;
        const float bottom = -attachment.height / 2.0f * attachment.scaleY + static_cast<float>(region.offsetY) * unitY;
        const float right = left + static_cast<float>(region.width) * unitX;
        const float top = bottom + static_cast<float>(region.height) * unitY;
        float sine, cosine;
        SkeletonSinCos(attachment.rotation, sine, cosine);
        // Bottom left, top left, top right, bottom right. The texture corners below and the
        // triangles in BuildMesh rely on this same order.
        const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
        for (int c = 0; c < 4; ++c)
        {
            const float px = corners[2 * c], py = corners[2 * c + 1];
            // Scale is already in the corners, so rotation comes next and the attachment's
            // position last; another order would turn or scale the position too.
            quad.offsets[2 * c] = px * cosine - py * sine + attachment.x;
            quad.offsets[2 * c + 1] = px * sine + py * cosine + attachment.y;
        }
        // Image-space corners of the packed region (v down), then v up.
        float image[8];
        if (!region.rotate)
        {
            const float unrotated[8] = {u, vBottom, u, vTop, u2, vTop, u2, vBottom};
            std::copy(unrotated, unrotated + 8, image);
        }
        else
        {
            // Stored turned clockwise: the original's bottom left is the
            // packed top left, its top left the packed top right.
            const float rotated[8] = {u, vTop, u2, vTop, u2, vBottom, u, vBottom};
            std::copy(rotated, rotated + 8, image);
        }
        for (int c = 0; c < 4; ++c)
        {
            quad.uvs[2 * c] = image[2 * c];
            quad.uvs[2 * c + 1] = 1.0f - image[2 * c + 1];
        }
    }
    // Sizes must be set before SetToSetupPose, which loops over these arrays rather than over the
    // data.
    pose->bones.resize(data->bones.size());
    pose->slots.resize(data->slots.size());
    pose->SetToSetupPose();
    pose->UpdateWorldTransform();
    return pose;
}

// Resets local bone values, slot colours and attachments. World matrices and tint are left as they
// are.
void SkeletonPose::SetToSetupPose()
{
    for (size_t i = 0; i < bones.size(); ++i)
    {
        const BoneData& setup = m_Data->bones[i];
        BonePose& bone = bones[i];
        bone.x = setup.x;
        bone.y = setup.y;
        bone.rotation = setup.rotation;
        bone.scaleX = setup.scaleX;
        bone.scaleY = setup.scaleY;
        bone.shearX = setup.shearX;
        bone.shearY = setup.shearY;
    }
    for (size_t i = 0; i < slots.size(); ++i)
    {
        slots[i].color = m_Data->slots[i].color;
        slots[i].attachment = m_Data->slots[i].attachment;
    }
}

// Moves the current pose towards the animation's by alpha: 1 replaces, 0 leaves it, and values
// between mix with whatever earlier calls produced, so call order matters. Bones and slots without
// a timeline keep their present values, which is why a frame normally starts from the setup pose.
void SkeletonPose::ApplyAnimation(const AnimationData& animation, float time, float alpha)
{
    for (const TimelineData& timeline : animation.timelines)
    {
        float percent = 0.0f;
        const size_t key = KeyAt(timeline, time, percent);
        // On the last key next is the same key, which keeps the reads below inside the array.
        const size_t next = key + 1 < timeline.times.size() ? key + 1 : key;
        const uint32_t width = timeline.Width();
        // Values are stored key by key, width channels each: with a width of 4, key 2 channel 1 is
        // at index 9.
        auto value = [&](uint32_t channel) {
            const float from = timeline.values[key * width + channel];
            const float to = timeline.values[next * width + channel];
            return from + (to - from) * percent;
        };
        switch (timeline.kind)
        {
        case TimelineKind::Rotate:
        {
            BonePose& bone = bones[timeline.target];
            const float from = timeline.values[key], to = timeline.values[next];
            // Keys are offsets from the setup rotation, interpolated the short way. From 170 to
            // -170 the wrapped difference is 20, so halfway is 180 rather than 0.
            const float angle = from + Wrap180(to - from) * percent;
            const float target = m_Data->bones[timeline.target].rotation + angle;
            // Mixing also goes the short way round, so the result may differ from the target by
            // whole turns, which leaves sine and cosine unaffected.
            bone.rotation += Wrap180(target - bone.rotation) * alpha;
            break;
        }
        case TimelineKind::Translate:
        {
            BonePose& bone = bones[timeline.target];
            const BoneData& setup = m_Data->bones[timeline.target];
            // Translation keys are added to the setup position, whereas scale keys multiply the
            // setup scale and colour keys replace the colour outright.
            bone.x += (setup.x + value(0) - bone.x) * alpha;
            bone.y += (setup.y + value(1) - bone.y) * alpha;
            break;
        }
        case TimelineKind::Scale:
        {
            BonePose& bone = bones[timeline.target];
            const BoneData& setup = m_Data->bones[timeline.target];
            bone.scaleX += (setup.scaleX * value(0) - bone.scaleX) * alpha;
            bone.scaleY += (setup.scaleY * value(1) - bone.scaleY) * alpha;
            break;
        }
        case TimelineKind::Attachment:
            // Not blended: the animation that weighs more shows its attachment.
            if (alpha >= 0.5f)
                slots[timeline.target].attachment = timeline.attachments[key];
            break;
        case TimelineKind::Color:
        {
            SkelColor& color = slots[timeline.target].color;
            color.r += (value(0) - color.r) * alpha;
            color.g += (value(1) - color.g) * alpha;
            color.b += (value(2) - color.b) * alpha;
            color.a += (value(3) - color.a) * alpha;
            break;
        }
        }
    }
}

// Parents must come before their children in the bone array, because each bone reads its parent's
// finished world matrix in the same pass. In that matrix (a, c) is the bone's x axis and (b, d)
// its y axis.
void SkeletonPose::UpdateWorldTransform()
{
    for (size_t i = 0; i < bones.size(); ++i)
    {
        BonePose& bone = bones[i];
        float sineX, cosineX, sineY, cosineY;
        SkeletonSinCos(bone.rotation + bone.shearX, sineX, cosineX);
        if (bone.shearX == 0.0f && bone.shearY == 0.0f)
        {
            // The y axis a quarter turn on from the x axis.
            sineY = cosineX;
            cosineY = -sineX;
        }
        else
            SkeletonSinCos(bone.rotation + 90.0f + bone.shearY, sineY, cosineY);
        const float la = cosineX * bone.scaleX, lb = cosineY * bone.scaleY;
        const float lc = sineX * bone.scaleX, ld = sineY * bone.scaleY;
        const int32_t parentIndex = m_Data->bones[i].parent;
        if (parentIndex < 0)
        {
            bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
            bone.worldX = bone.x;
            bone.worldY = bone.y;
            continue;
        }
        const BonePose& parent = bones[parentIndex];
        // World is parent times local. With an unscaled parent turned 90 degrees at (5, 0), a = 0,
        // b = -1, c = 1, d = 0, so a child at local (10, 0) lands at (5, 10).
        bone.a = parent.a * la + parent.b * lc;
        bone.b = parent.a * lb + parent.b * ld;
        bone.c = parent.c * la + parent.d * lc;
        bone.d = parent.c * lb + parent.d * ld;
        bone.worldX = parent.a * bone.x + parent.b * bone.y + parent.worldX;
        bone.worldY = parent.c * bone.x + parent.d * bone.y + parent.worldY;
    }
}

// Slots are emitted in array order, which is therefore the draw order. The previous contents of
// out are discarded.
void SkeletonPose::BuildMesh(SkeletonMesh& out) const
{
    out.Clear();
    for (size_t s = 0; s < slots.size(); ++s)
    {
        const SlotPose& slot = slots[s];
        // A negative attachment means the slot shows nothing.
        if (slot.attachment < 0)
            continue;
        const AttachmentData& attachment = m_Data->attachments[slot.attachment];
        const BonePose& bone = bones[m_Data->slots[s].bone];
        const SkelColor color{tint.r * slot.color.r * attachment.color.r, tint.g * slot.color.g * attachment.color.g,
                              tint.b * slot.color.b * attachment.color.b, tint.a * slot.color.a * attachment.color.a};
        // Taken before this slot adds vertices, so its local indices can be shifted past earlier
        // slots. A second quad after a first has base 4 and triangles 4, 5, 6 and 6, 7, 4.
        const int32_t base = static_cast<int32_t>(out.VertexCount());
        auto addVertex = [&](float x, float y, float u, float v) {
            out.positions.insert(out.positions.end(), {x, y, 0.0f});
            out.uvs.insert(out.uvs.end(), {u, v});
            out.colors.insert(out.colors.end(), {color.r, color.g, color.b, color.a});
        };
        if (attachment.kind == AttachmentKind::Region)
        {
            const RegionQuad& quad = m_Quads[slot.attachment];
            for (int c = 0; c < 4; ++c)
            {
                const float lx = quad.offsets[2 * c], ly = quad.offsets[2 * c + 1];
                addVertex(bone.a * lx + bone.b * ly + bone.worldX, bone.c * lx + bone.d * ly + bone.worldY, quad.uvs[2 * c],
                          quad.uvs[2 * c + 1]);
            }
            out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
            continue;
        }
        const MeshRegion& region = m_MeshRegions[slot.attachment];
        // Read position in the weighted stream. It runs on across vertices because their entries
        // vary in length.
        size_t at = 0;
        for (uint32_t v = 0; v < attachment.vertexCount; ++v)
        {
            float x = 0.0f, y = 0.0f;
            if (!attachment.weighted)
            {
                const float lx = attachment.vertices[2 * v], ly = attachment.vertices[2 * v + 1];
                x = bone.a * lx + bone.b * ly + bone.worldX;
                y = bone.c * lx + bone.d * ly + bone.worldY;
            }
            else
            {
                // A weighted vertex is a bone count followed by bone index, x, y and weight for
                // each, all stored as floats; two bones take 9 values. Each x, y is in that bone's
                // own space, so the slot's bone plays no part. Weights are used as stored, without
                // normalising.
                const uint32_t count = static_cast<uint32_t>(attachment.vertices[at++]);
                for (uint32_t k = 0; k < count; ++k, at += 4)
                {
                    const BonePose& weighted = bones[static_cast<size_t>(attachment.vertices[at])];
                    const float lx = attachment.vertices[at + 1], ly = attachment.vertices[at + 2];
                    const float weight = attachment.vertices[at + 3];
                    x += (weighted.a * lx + weighted.b * ly + weighted.worldX) * weight;
                    y += (weighted.c * lx + weighted.d * ly + weighted.worldY) * weight;
                }
            }
            // Mesh coordinates are fractions of the upright region with v down, and are mapped
            // onto its rectangle on the page.
            const float su = attachment.uvs[2 * v], sv = attachment.uvs[2 * v + 1];
            float u, vImage;
            if (!region.rotate)
            {
                u = region.u + su * region.du;
                vImage = region.v + sv * region.dv;
            }
            else
            {
                // The same quarter turn as for quads: the image's bottom left (su 0, sv 1) maps to
                // the packed top left, (region.u, region.v).
                u = region.u + (1.0f - sv) * region.du;
                vImage = region.v + su * region.dv;
            }
            addVertex(x, y, u, 1.0f - vImage);
        }
        for (uint16_t index : attachment.triangles)
            out.triangles.push_back(base + index);
    }
}
}  // namespace skel
