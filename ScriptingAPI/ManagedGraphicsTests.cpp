#include "ScriptingAPI/ManagedGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace qe = QuarnEngine;

namespace
{
struct BlitRecord
{
    qe::Texture* source = nullptr;
    qe::RenderTexture* dest = nullptr;
    qe::Material* material = nullptr;
    int32_t pass = 0;
    int32_t setTarget = -1;
};
BlitRecord s_Blit;

void StandInBlitMaterial(qe::Texture* source, qe::RenderTexture* dest, qe::Material* material, int32_t pass, Bool setTarget)
{
    s_Blit = BlitRecord{source, dest, material, pass, setTarget.value};
}

std::vector<std::string>& FontJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

qe::Font* s_NotifiedFont = nullptr;

void FontHandler(qe::Font* font)
{
    FontJournal().push_back(font != nullptr ? "event" : "event null");
    s_NotifiedFont = font;
}
void OwnCallback() { FontJournal().push_back("own"); }

// The engine's call: by name, through the runtime; the escaping exception.
ManagedObject* NotifyByName(qe::Font* font)
{
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<qe::Font>(), "InvokeTextureRebuilt_Internal", 1);
    EXPECT_NE(nullptr, method);
    void* arguments[] = {font};
    ManagedObject* exception = nullptr;
    if (method != nullptr)
        mr::RuntimeInvoke(method, nullptr, arguments, 1, &exception);
    return exception;
}

class ManagedAPI_Graphics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        mr::RegisterInternalCall("QuarnEngine.Graphics::Internal_BlitMaterial", reinterpret_cast<const void*>(&StandInBlitMaterial));
        FontJournal().clear();
    }
    void TearDown() override { mr::StaticsOf<qe::Font, qe::Font::Statics>().textureRebuilt = nullptr; }
};
}  // namespace

TEST_F(ManagedAPI_Graphics, BlitWithAMaterialDrawsEveryPassUnlessOneIsNamedAndSetsTheTarget)
{
    qe::Texture* source = mr::New<qe::Texture>();
    qe::RenderTexture* dest = mr::New<qe::RenderTexture>();
    qe::Material* material = mr::New<qe::Material>();
    qe::Graphics::Blit(source, dest, material);
    EXPECT_EQ(source, s_Blit.source);
    EXPECT_EQ(dest, s_Blit.dest);
    EXPECT_EQ(material, s_Blit.material);
    EXPECT_EQ(-1, s_Blit.pass);
    EXPECT_EQ(1, s_Blit.setTarget);

    qe::Graphics::Blit(source, nullptr, material, 2);
    EXPECT_EQ(nullptr, s_Blit.dest);
    EXPECT_EQ(2, s_Blit.pass);
    EXPECT_EQ(1, s_Blit.setTarget);
}

TEST_F(ManagedAPI_Graphics, FontNotificationRunsTheEventThenTheFontsOwnCallback)
{
    qe::Font* font = mr::New<qe::Font>();
    // Nobody listening and no callback of its own: nothing happens.
    EXPECT_EQ(nullptr, NotifyByName(font));
    EXPECT_TRUE(FontJournal().empty());

    qe::Font::add_textureRebuilt(mr::DelegateFromStatic<qe::FontTextureRebuiltHandler>(&FontHandler));
    font->textureRebuildCallback = mr::DelegateFromStatic<qe::FontTextureRebuildCallback>(&OwnCallback);
    EXPECT_EQ(nullptr, NotifyByName(font));
    EXPECT_EQ((std::vector<std::string>{"event", "own"}), FontJournal());
    EXPECT_EQ(font, s_NotifiedFont);

    // A null font: the event hears of it first, then the notification raises.
    FontJournal().clear();
    ManagedObject* exception = NotifyByName(nullptr);
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(exception));
    EXPECT_EQ((std::vector<std::string>{"event null"}), FontJournal());
}

TEST_F(ManagedAPI_Graphics, DrawTextureArgumentsKeepTheEngineFieldOrder)
{
    std::vector<std::string> fields;
    ManagedClass* klass = mr::ClassOf<qe::InternalDrawTextureArguments>();
    for (int i = 0; i < mr::ClassGetFieldCount(klass); ++i)
        fields.push_back(mr::ClassGetFieldAt(klass, i)->name);
    EXPECT_EQ((std::vector<std::string>{"screenRect", "texture", "sourceRect", "leftBorder", "rightBorder", "topBorder",
                                        "bottomBorder", "color", "mat"}),
              fields);
}
