// A script's GUIContent converted into the GUI's native content records:
// texts and the image's instance ID copied, a null content logged and
// emptied, the shared temporaries and their clearing.
#include "Runtime/ScriptingAPI/GUIContentConversion.h"

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedGUIContent.h"

namespace qe = QuarnEngine;

namespace
{
class ScriptingAPI_GUIContentConversion : public apitest::ScriptingAPITest
{
};

TEST_F(ScriptingAPI_GUIContentConversion, TextsAndTheImageReachTheNativeRecordAndNullLogsAndEmpties)
{
    Transform* node = MakeNode("Image");
    qe::Texture* image = mr::New<qe::Texture>();
    // The native side is a GameObject, not a texture: the conversion only asks it for its instance
    // ID, so another kind of Object serves as well.
    image->m_CachedPtr = &node->GetGameObject();
    qe::GUIContent* content = mr::New<qe::GUIContent>();
    // The two bytes C3 A9 are one UTF-8 character, which must arrive as the single UTF-16 unit
    // 00E9.
    content->Construct(mr::StringFromUtf8("Play \xC3\xA9"));
    content->m_Tooltip = mr::StringFromUtf8("tip");
    content->m_Image = image;

    GUIContent& record = GetGUIContentRecord();
    EXPECT_EQ(&GUIContentFromScript(content, record), &record);
    EXPECT_EQ(record.text, u"Play \u00e9");
    EXPECT_EQ(record.tooltip, u"tip");
    EXPECT_EQ(record.image, node->GetGameObject().GetInstanceID());

    // Null texts give empty ones; a destroyed image gives none.
    content->m_Text = nullptr;
    // The wrapper itself stays referenced by m_Image and only its native pointer goes, so this
    // reaches the null check on the native object, not a null image field.
    image->m_CachedPtr = nullptr;
    GUIContent& prefix = GetGUIPrefixLabelContentRecord();
    // The two records must be distinct, or the second conversion would overwrite the text that is
    // checked again below.
    EXPECT_NE(&prefix, &record);
    GUIContentFromScript(content, prefix);
    EXPECT_EQ(prefix.text, u"");
    EXPECT_EQ(prefix.image, kInstanceIDNone);
    EXPECT_EQ(record.text, u"Play \u00e9") << "the general record is left alone";

    imguitest::LogCapture log;
    // The record still holds the first conversion's values here, so the empty fields below prove a
    // real clearing. The second call shows that the warning is repeated, not logged once.
    GUIContentFromScript(nullptr, record);
    GUIContentFromScript(nullptr, record);
    EXPECT_EQ(log.Count("GUIContent is null. Use GUIContent.none."), 2u);
    EXPECT_EQ(record.text, u"");
    EXPECT_EQ(record.tooltip, u"");
    EXPECT_EQ(record.image, kInstanceIDNone);
}

TEST_F(ScriptingAPI_GUIContentConversion, TheTemporariesAreSharedOverwrittenAndCleared)
{
    qe::GUIContent* none = qe::GUIContent::get_none();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(qe::GUIContent::get_none(), none);
    EXPECT_EQ(mr::StringToUtf8(none->m_Text), "");

    qe::GUIContent* first = qe::GUIContent::Temp(mr::StringFromUtf8("one"));
    // Written to the shared object on purpose: the next Temp call returns the same object and must
    // not carry this tooltip over.
    first->m_Tooltip = mr::StringFromUtf8("kept?");
    qe::GUIContent* second = qe::GUIContent::Temp(mr::StringFromUtf8("two"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(mr::StringToUtf8(second->m_Text), "two");
    EXPECT_EQ(mr::StringToUtf8(second->m_Tooltip), "");

    qe::Texture* image = mr::New<qe::Texture>();
    qe::GUIContent* pictured = qe::GUIContent::Temp(image);
    // The text and image overloads hand out different objects, so a pictured content does not
    // disturb a text one still in use.
    EXPECT_NE(pictured, second);
    EXPECT_EQ(pictured->m_Image, image);

    // Clearing resets the fields of the existing objects, which is why the pointers taken earlier
    // can be used to check it.
    qe::GUIContent::ClearStaticCache();
    EXPECT_EQ(second->m_Text, nullptr);
    EXPECT_EQ(pictured->m_Image, nullptr);

    qe::GUIContent* copy = mr::New<qe::GUIContent>();
    qe::GUIContent* source = mr::New<qe::GUIContent>();
    source->Construct(mr::StringFromUtf8("text"));
    source->m_Image = image;
    copy->Construct(source);
    EXPECT_EQ(mr::StringToUtf8(copy->m_Text), "text");
    EXPECT_EQ(copy->m_Image, image);
    EXPECT_EQ(mr::StringToUtf8(copy->m_Tooltip), "");
}
}  // namespace
