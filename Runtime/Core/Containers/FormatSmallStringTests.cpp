#include "Runtime/Core/Containers/FormatSmallString.h"

#include <gtest/gtest.h>

#include <string>

TEST(Core_FormatSmallString, FormatsInlineOnTheHeapAndCutsAtTheBuffer)
{
    const SmallString shortText = FormatSmallString("%d-%s", 7, "ab");
    EXPECT_EQ("7-ab", std::string(shortText.view()));
    EXPECT_TRUE(shortText.is_inline());

    const SmallString message = FormatSmallString("Mesh.%s is out of bounds.", "normals");
    EXPECT_EQ("Mesh.normals is out of bounds.", std::string(message.view()));
    EXPECT_FALSE(message.is_inline());
    EXPECT_EQ(kMemString, message.get_memory_label());

    const std::string longText(20000, 'x');
    const SmallString cut = FormatSmallString("%s", longText.c_str());
    EXPECT_EQ(kFormatSmallStringBufferSize - 1, cut.size());
    EXPECT_EQ(std::string(kFormatSmallStringBufferSize - 1, 'x'), std::string(cut.view()));
}
