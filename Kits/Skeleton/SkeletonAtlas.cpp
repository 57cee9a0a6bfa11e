/*
 * Parses the text form of a texture atlas into pages and regions. AtlasReader walks the text line
 * by line: a blank line closes the page, a line without a colon names a page or a region, and a
 * line with one sets a value on whichever is open. A region is checked only once the next name, a
 * blank line or the end of the text closes it, because its values may come in any order. The first
 * problem stops the read with a message that gives the line, and ReadAtlas then leaves the result
 * empty.
 */
#include <charconv>
#include <cstring>

#include "Kits/Skeleton/SkeletonData.h"

namespace skel
{
int32_t AtlasData::FindRegion(const std::string& name) const
{
    // Names need not be unique: the first match in file order wins.
    for (size_t i = 0; i < regions.size(); ++i)
        if (regions[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

namespace
{
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    // The carriage return is dropped at the end only, which makes files with CRLF line ends read
    // like those with LF.
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

// Comma-separated integers; false unless exactly count of them.
bool ParseInts(const std::string& text, int32_t* values, int count)
{
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < count; ++i)
    {
        while (at < end && *at == ' ')
            ++at;
        // from_chars skips no spaces itself, hence the loops around it, and it reports a number
        // too large for int32_t as an error.
        const auto result = std::from_chars(at, end, values[i]);
        if (result.ec != std::errc())
            return false;
        at = result.ptr;
        while (at < end && *at == ' ')
            ++at;
        if (i + 1 < count)
        {
            if (at >= end || *at != ',')
                return false;
            ++at;
        }
    }
    // Refuses leftovers: with a count of 2, "12, 34" passes and "12,34,5" fails here.
    return at == end;
}

class AtlasReader
{
public:
    AtlasReader(AtlasData& out, std::string& error) : m_Out(out), m_Error(error) {}

    bool Read(const char* text, size_t size)
    {
        size_t at = 0;
        bool inPage = false;  // a page header line was read and no blank line since
        AtlasRegion* region = nullptr;
        while (at < size)
        {
            size_t end = at;
            while (end < size && text[end] != '\n')
                ++end;
            // Counted before any check, so Fail names the line being read. A region's own fault is
            // therefore reported at the line that closes it.
            ++m_Line;
            const std::string raw(text + at, end - at);
            // Steps over the newline. A last line without one puts at past size, which ends the
            // loop just the same.
            at = end + 1;
            if (raw.find('\0') != std::string::npos)
                return Fail("has a zero byte");
            const std::string line = Trim(raw);
            if (line.empty())
            {
                // Passes when no region is open, so several blank lines in a row are fine.
                if (!CheckRegion(region))
                    return false;
                inPage = false;
                region = nullptr;
                continue;
            }
            // The first colon splits the line and later ones stay in the value. A name must not
            // contain one, or it is taken for a value.
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
            {
                // A name line: a page's file after a blank line (or first), else a region.
                if (!inPage)
                {
                    if (m_Out.pages.size() >= kMaxAtlasPages)
                        return Fail("declares more than " + std::to_string(kMaxAtlasPages) + " pages");
                    m_Out.pages.push_back(AtlasPage{line, 0, 0});
                    inPage = true;
                    region = nullptr;
                }
                else
                {
                    if (m_Out.regions.size() >= kMaxAtlasRegions)
                        return Fail("declares more than " + std::to_string(kMaxAtlasRegions) + " regions");
                    // Must come before push_back, which may move the regions and leave this
                    // pointer dangling.
                    if (!CheckRegion(region))
                        return false;
                    m_Out.regions.push_back(AtlasRegion{});
                    region = &m_Out.regions.back();
                    region->name = line;
                    // The open page is the last one added: with two pages read, the region gets
                    // index 1.
                    region->page = static_cast<int32_t>(m_Out.pages.size()) - 1;
                }
                continue;
            }
            // Also reached after a blank line, since that closes the page until another name line
            // opens one.
            if (!inPage)
                return Fail("has the value \"" + line + "\" before any page");
            const std::string key = Trim(line.substr(0, colon));
            const std::string value = Trim(line.substr(colon + 1));
            // Values go to the page until its first region name and to the latest region from then
            // on, so a page's size has to come before its regions.
            if (!(region != nullptr ? RegionValue(*region, key, value) : PageValue(m_Out.pages.back(), key, value)))
                return false;
        }
        // The text may end without a blank line, and the last region still has to be checked.
        if (!CheckRegion(region))
            return false;
        if (m_Out.pages.empty())
        {
            m_Line = 0;
            return Fail("has no page");
        }
        return true;
    }

private:
    bool Fail(const std::string& text)
    {
        // Returns false so that callers can report and leave in one statement.
        m_Error = "atlas: line " + std::to_string(m_Line) + ": " + text;
        return false;
    }

    bool PageValue(AtlasPage& page, const std::string& key, const std::string& value)
    {
        if (key == "size")
        {
            int32_t size[2];
            // A page that never gets a size keeps 0 x 0, which passes here unseen and is refused
            // by CheckRegion as soon as the page has a region.
            if (!ParseInts(value, size, 2) || size[0] <= 0 || size[1] <= 0 || size[0] > static_cast<int32_t>(kMaxAtlasPageSize) ||
                size[1] > static_cast<int32_t>(kMaxAtlasPageSize))
                return Fail("page size \"" + value + "\" is not two sizes from 1 to " + std::to_string(kMaxAtlasPageSize));
            page.width = size[0];
            page.height = size[1];
        }
        // format, filter, repeat and premultiplied alpha are the texture's business.
        return true;
    }

    bool RegionValue(AtlasRegion& region, const std::string& key, const std::string& value)
    {
        int32_t v[4];
        if (key == "rotate")
        {
            if (value == "true" || value == "90")
                region.rotate = true;
            else if (value == "false" || value == "0")
                region.rotate = false;
            else
                return Fail("rotate \"" + value + "\" is not true, false, 0 or 90");
        }
        else if (key == "xy" || key == "size" || key == "orig" || key == "offset")
        {
            if (!ParseInts(value, v, 2))
                return Fail(key + " \"" + value + "\" is not two integers");
            if (key == "xy")
                region.x = v[0], region.y = v[1];
            else if (key == "size")
                region.width = v[0], region.height = v[1];
            else if (key == "orig")
                region.originalWidth = v[0], region.originalHeight = v[1];
            else
                region.offsetX = v[0], region.offsetY = v[1];
        }
        else if (key == "bounds" || key == "offsets")
        {
            // The four-number keys combine two pairs: "bounds" is xy then size, "offsets" is
            // offset then orig.
            if (!ParseInts(value, v, 4))
                return Fail(key + " \"" + value + "\" is not four integers");
            if (key == "bounds")
                region.x = v[0], region.y = v[1], region.width = v[2], region.height = v[3];
            else
                region.offsetX = v[0], region.offsetY = v[1], region.originalWidth = v[2], region.originalHeight = v[3];
        }
        else if (key == "index")
        {
            if (!ParseInts(value, v, 1))
                return Fail("index \"" + value + "\" is not an integer");
            region.index = v[0];
        }
        // Unknown keys also end up here and are ignored, so an atlas with extra values still
        // loads.
        return true;
    }

    // A finished region lies inside its page and within its original size.
    bool CheckRegion(AtlasRegion* region)
    {
        if (region == nullptr)
            return true;
        const AtlasPage& page = m_Out.pages[region->page];
        if (page.width <= 0 || page.height <= 0)
            return Fail("region \"" + region->name + "\" is on a page without a size");
        // A rotated region lies on its side in the page: 30 x 10 takes up 10 wide and 30 high.
        // 64-bit values keep x + packedW from overflowing when the file holds huge numbers.
        const int64_t packedW = region->rotate ? region->height : region->width;
        const int64_t packedH = region->rotate ? region->width : region->height;
        if (region->width <= 0 || region->height <= 0 || region->x < 0 || region->y < 0 ||
            region->x + packedW > page.width || region->y + packedH > page.height)
            return Fail("region \"" + region->name + "\" does not lie inside its " + std::to_string(page.width) + " x " +
                        std::to_string(page.height) + " page");
        // Without an original size the region counts as untrimmed. This has to precede the next
        // test, which would refuse 0 x 0.
        if (region->originalWidth == 0 && region->originalHeight == 0)
            region->originalWidth = region->width, region->originalHeight = region->height;
        // A width of 30 at offset 5 ends at 35 and fits an original width of 40; at offset 11 it
        // ends at 41 and is refused.
        if (region->originalWidth < region->width || region->originalHeight < region->height || region->offsetX < 0 ||
            region->offsetY < 0 || static_cast<int64_t>(region->offsetX) + region->width > region->originalWidth ||
            static_cast<int64_t>(region->offsetY) + region->height > region->originalHeight)
            return Fail("region \"" + region->name + "\" does not fit its original size");
        return true;
    }

    AtlasData& m_Out;
    std::string& m_Error;
    int m_Line = 0;
};
}  // namespace

bool ReadAtlas(const char* text, size_t size, AtlasData& out, std::string& error)
{
    // Cleared first because the reader appends, and a reused object would keep its earlier pages.
    out = AtlasData{};
    error.clear();
    if (text == nullptr)
        text = "";
    if (!AtlasReader(out, error).Read(text, size))
    {
        // Drops the pages and regions read before the failure; error keeps the message.
        out = AtlasData{};
        return false;
    }
    return true;
}
}  // namespace skel
