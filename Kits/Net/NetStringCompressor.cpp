/*
 * Builds one fixed Huffman code from a table of byte weights and uses it to pack strings into a
 * bit stream and to read them back. The constructor fills two views of the same tree: per-byte
 * codes, which the encoder looks up, and inner nodes, which the decoder walks bit by bit from the
 * root. Nothing changes them afterwards, so one shared instance can serve concurrent callers that
 * use separate streams. Both ends must build from identical weights, because the code itself is
 * not sent.
 */
#include "Kits/Net/NetStringCompressor.h"

#include <algorithm>
#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetKitPrivate.h"

namespace RakNet
{
namespace
{
const uint16_t kLeaf = 512;

// Relative frequencies of language 0: English text with digits and the
// punctuation of names and addresses; every other byte weighs 1.
void FillWeights(uint32_t* weights)
{
    // The baseline must come first, as the later assignments overwrite it for the commoner bytes.
    // A weight of 1 still earns a byte a leaf, only a deep one.
    for (int i = 0; i < 256; ++i)
        weights[i] = 1;
    for (int c = 32; c < 127; ++c)
        weights[c] = 8;
    const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
    const uint32_t letterWeights[26] = {1270, 906, 817, 751, 697, 675, 633, 609, 599, 425, 403, 278, 276,
                                        241,  236, 223, 202, 197, 193, 149, 98,  77,  15,  15,  10,  7};
    for (int i = 0; i < 26; ++i)
    {
        weights[static_cast<unsigned char>(letters[i])] = letterWeights[i];
        // Capitals get an eighth of the small letter's weight plus 8, so 'E' gets 1270 / 8 + 8 =
        // 166 and 'Z' gets 0 + 8 = 8, level with ordinary punctuation.
        weights[static_cast<unsigned char>(letters[i] - 'a' + 'A')] = letterWeights[i] / 8 + 8;
    }
    weights[static_cast<unsigned char>(' ')] = 1800;
    for (int d = '0'; d <= '9'; ++d)
        weights[d] = 120;
    weights[static_cast<unsigned char>('.')] = 160;
    weights[static_cast<unsigned char>(',')] = 60;
    weights[static_cast<unsigned char>('_')] = 40;
    weights[static_cast<unsigned char>('-')] = 40;
    weights[static_cast<unsigned char>(':')] = 30;
    weights[static_cast<unsigned char>('/')] = 30;
}
}  // namespace

StringCompressor* StringCompressor::Instance()
{
    // The tables are built on the first call; C++ makes concurrent first calls wait until that is
    // done.
    static StringCompressor instance;
    return &instance;
}

StringCompressor::StringCompressor()
{
    uint32_t weights[256];
    FillWeights(weights);
    // Huffman's construction with ties broken by the lower index, so that
    // every build makes the same code. Items 0-255 are leaves, 256 on nodes.
    struct Item
    {
        uint64_t weight;
        uint16_t index;
    };
    std::vector<Item> items;
    for (uint16_t i = 0; i < 256; ++i)
        items.push_back({weights[i], i});
    uint16_t parent[511];
    uint8_t side[511];
    uint16_t nextNode = 256;
    while (items.size() > 1)
    {
        // Descending order puts the lightest item at the back, where pop_back is cheap. Indices
        // are unique, so the order is total and does not depend on how std::sort treats equal
        // items.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.index > b.index;
        });
        const Item a = items.back();
        items.pop_back();
        const Item b = items.back();
        items.pop_back();
        const uint16_t node = nextNode++;
        parent[a.index] = node;
        side[a.index] = 0;
        parent[b.index] = node;
        side[b.index] = 1;
        // In the first round bytes 0 and 1, both of weight 1, join under node 256, so m_Nodes[0]
        // holds children 512 and 513.
        Node& record = m_Nodes[node - 256];
        record.child[0] = a.index < 256 ? static_cast<uint16_t>(a.index + kLeaf) : static_cast<uint16_t>(a.index - 256);
        record.child[1] = b.index < 256 ? static_cast<uint16_t>(b.index + kLeaf) : static_cast<uint16_t>(b.index - 256);
        items.push_back({a.weight + b.weight, node});
    }
    const uint16_t root = items.front().index;
    // The root is the last node made; decoding starts at it.
    static_assert(sizeof(m_Nodes) / sizeof(m_Nodes[0]) == 255, "255 inner nodes for 256 leaves");
    m_ShortestCode = 255;
    for (int symbol = 0; symbol < 256; ++symbol)
    {
        uint32_t bits = 0;
        uint8_t length = 0;
        // The walk goes from leaf to root, so the last bit of the code is found first and lands in
        // bit 0. A path of 1, 0, 0 from the root gives bits 4 and length 3. The weights total
        // about 15,000, which keeps the depth well within 32 bits.
        for (uint16_t at = static_cast<uint16_t>(symbol); at != root; at = parent[at])
        {
            bits |= static_cast<uint32_t>(side[at]) << length;
            ++length;
        }
        m_Codes[symbol] = {bits, length};
        m_ShortestCode = std::min(m_ShortestCode, length);
    }
}

bool StringCompressor::EncodeString(std::string_view input, size_t maxCharsToWrite, BitStream* output,
                                    uint8_t languageId) const
{
    if (languageId != 0 || output == nullptr)
        return false;
    // Longer input is cut without an error, and the cap of 4096 keeps the count within its 16-bit
    // field.
    const size_t count = std::min({input.size(), maxCharsToWrite, kMaximumCharacters});
    output->Write(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        const Code& code = m_Codes[static_cast<unsigned char>(input[i])];
        // The code's bits, first bit most significant, right-aligned in
        // memory order for WriteBits.
        unsigned char buffer[4];
        // A code has at least one bit, so the shift stays below 32. Bits 101 of length 3 become
        // 0xA0000000, and buffer[0] is 0xA0.
        const uint32_t aligned = code.bits << (32 - code.length);
        for (int b = 0; b < 4; ++b)
            buffer[b] = static_cast<unsigned char>(aligned >> (24 - 8 * b));
        output->WriteBits(buffer, code.length, false);
    }
    return true;
}

bool StringCompressor::DecodeString(std::string* output, size_t maxChars, BitStream* input, uint8_t languageId) const
{
    output->clear();
    if (input == nullptr)
        return false;
    const BitSize_t start = input->GetReadOffset();
    // Failures from here on leave through this, which undoes any partial read and output before
    // counting the refusal. A null stream returned earlier and is not counted.
    auto refuse = [&]() {
        input->SetReadOffset(start);
        output->clear();
        kit::CountRefusedString();
        return false;
    };
    if (languageId != 0)
        return refuse();
    uint16_t count = 0;
    if (!input->Read(count))
        return refuse();
    // The last test compares the least number of bits the codes could take with what is left, so a
    // false count is refused before memory is reserved. With a shortest code of 3 bits, 4000
    // characters would need 12,000 bits. Longer codes can still run out, hence the check on each
    // bit below.
    if (count > maxChars || count > kMaximumCharacters ||
        static_cast<uint64_t>(count) * m_ShortestCode > input->GetNumberOfUnreadBits())
        return refuse();
    output->reserve(count);
    // The 255th and last node made, number 510, is stored at 510 - 256 = 254; this must follow any
    // change in the tree's size.
    const uint16_t root = 254;
    for (uint16_t i = 0; i < count; ++i)
    {
        uint16_t at = root;
        for (;;)
        {
            bool bit;
            if (!input->Read(bit))
                return refuse();
            const uint16_t next = m_Nodes[at].child[bit ? 1 : 0];
            // Node indices end at 254, so a value of 512 or more is a leaf: 577 is byte 65, 'A'.
            if (next >= kLeaf)
            {
                output->push_back(static_cast<char>(next - kLeaf));
                break;
            }
            at = next;
        }
    }
    return true;
}

bool StringCompressor::DecodeString(char* output, size_t maxCharsToWrite, BitStream* input, uint8_t languageId) const
{
    if (output == nullptr || maxCharsToWrite == 0)
        return false;
    // Decoding into a temporary first means a failure changes just the buffer's first byte. A
    // decoded zero byte is copied too, so a reader of C strings would stop there.
    std::string decoded;
    if (!DecodeString(&decoded, maxCharsToWrite - 1, input, languageId))
    {
        output[0] = 0;
        return false;
    }
    std::copy(decoded.begin(), decoded.end(), output);
    output[decoded.size()] = 0;
    return true;
}
}  // namespace RakNet
