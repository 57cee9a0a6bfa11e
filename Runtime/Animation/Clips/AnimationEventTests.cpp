/*
 * Checks the stored form of AnimationEvent against bytes assembled independently of its Transfer
 * method. StoreEvent builds the expected image in either byte order; the tests compare it with
 * what the writer produces, feed it to the plain and swapped readers, and cut it short to see the
 * read fail. A last test lists the fields through the type tree. A change in field order or type
 * has to be made in StoreEvent as well as in Transfer.
 */
#include "Runtime/Animation/Clips/AnimationEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace serializetest;

namespace
{
// One stored event built by hand: time, two strings (length, bytes, zero
// padding to 4), a null object reference (file ID, path ID), the float, int
// and message options; in either byte order (strings' bytes as they are).
struct StoredEvent
{
    std::vector<uint8_t> bytes;
    bool bigEndian;

    // Takes the value's bytes as they lie in memory and reverses them for big-endian, so it relies
    // on a little-endian host. There the integer 4 is stored as 4, 0, 0, 0 or, reversed, as 0, 0,
    // 0, 4.
    void Put(const void* value, size_t size)
    {
        const uint8_t* b = static_cast<const uint8_t*>(value);
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(bigEndian ? b[size - 1 - i] : b[i]);
    }
    void PutText(const std::string& text)
    {
        const int32_t length = static_cast<int32_t>(text.size());
        Put(&length, 4);
        bytes.insert(bytes.end(), text.begin(), text.end());
        // Pads by the size of the whole buffer, which works because every field before a string
        // ends on a multiple of 4. "ab" takes 4 + 2 + 2 = 8 bytes; an empty string takes only its
        // 4-byte length.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
};

std::vector<uint8_t> StoreEvent(bool bigEndian, float time, const std::string& function, const std::string& data,
                                float number, int32_t integer, int32_t options)
{
    StoredEvent stored{{}, bigEndian};
    stored.Put(&time, 4);
    stored.PutText(function);
    stored.PutText(data);
    const int32_t fileID = 0;
    const int64_t pathID = 0;
    stored.Put(&fileID, 4);
    stored.Put(&pathID, 8);
    stored.Put(&number, 4);
    stored.Put(&integer, 4);
    stored.Put(&options, 4);
    return stored.bytes;
}
}  // namespace

TEST(Animation_Event, OneEventStoresAlignedStringsTheReferenceAndThreeNumbers)
{
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "Step";
    event.data = "ab";
    event.floatParameter = 1.5f;
    event.intParameter = -3;
    event.messageOptions = 1;
    const std::vector<uint8_t> expected = StoreEvent(false, 0.25f, "Step", "ab", 1.5f, -3, 1);
    ASSERT_EQ(44u, expected.size()) << "4 + 8 + 8 (two bytes of padding) + 12 + 12";
    EXPECT_EQ(expected, WriteBytes(event));

    struct Case
    {
        const char* function;
        const char* data;
        bool bigEndian;
    };
    // The names cover each padding situation: "Step" needs none, "OnFootDown" has 10 characters
    // and needs 2 zero bytes, and an empty string has no characters at all.
    const Case cases[] = {{"Step", "ab", false}, {"Step", "ab", true}, {"", "", false}, {"OnFootDown", "", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + (c.bigEndian ? " big-endian" : ""));
        const std::vector<uint8_t> bytes = StoreEvent(c.bigEndian, 2.0f, c.function, c.data, -0.5f, 7, 2);
        AnimationEvent read;
        // Set to something other than none first, so the check below proves that a stored null
        // reference overwrites the old one.
        read.objectReferenceParameter.SetInstanceID(99);
        const ReadResult result = c.bigEndian ? ReadBytes<SwappedBinaryReadTransfer>(bytes, read)
                                              : ReadBytes<BinaryReadTransfer>(bytes, read);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(bytes.size(), result.endPosition);
        EXPECT_EQ(2.0f, read.time);
        EXPECT_STREQ(c.function, read.functionName.c_str());
        EXPECT_STREQ(c.data, read.data.c_str());
        EXPECT_EQ(kInstanceIDNone, read.objectReferenceParameter.GetInstanceID());
        EXPECT_EQ(-0.5f, read.floatParameter);
        EXPECT_EQ(7, read.intParameter);
        EXPECT_EQ(2, read.messageOptions);
    }
}

TEST(Animation_Event, ATruncatedEventFailsTheRead)
{
    std::vector<uint8_t> bytes = StoreEvent(false, 1.0f, "Step", "ab", 0.0f, 0, 0);
    // Of the 44 bytes, 20 hold the time and strings and the next 4 the file ID. The path ID spans
    // bytes 24 to 31, so the cut falls inside it, two bytes short.
    bytes.resize(30);
    AnimationEvent read;
    EXPECT_TRUE(ReadBytes<BinaryReadTransfer>(bytes, read).failed);
}

TEST(Animation_Event, TheTypeTreeNamesTheSevenStoredFields)
{
    AnimationEvent event;
    TypeTree tree;
    BuildTypeTree(event, tree, "data");
    std::vector<std::string> fields;
    // Visits only the root's direct children, so nodes nested inside the strings and the reference
    // are not listed. The source pointers must not appear, since Transfer leaves them out.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + " " + child.Type());
    EXPECT_EQ((std::vector<std::string>{"time float", "functionName string", "data string",
                                        "objectReferenceParameter PPtr<Object>", "floatParameter float",
                                        "intParameter int", "messageOptions int"}),
              fields);
    EXPECT_STREQ("AnimationEvent", tree.Root().Type());
}
