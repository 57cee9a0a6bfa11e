// A dynamic font's rebuilt notification reaches the script side's event
// through the method the services found once, and again after the managed
// classes were set up anew.
#include "Runtime/Player/PlayerTextServices.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace qe = QuarnEngine;

namespace
{
int s_Heard = 0;

void CountRebuilt(qe::Font*)
{
    ++s_Heard;
}

class Player_TextServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        quarnapi::RegisterQuarnEngineAssembly();
        ASSERT_TRUE(mr::RuntimeIsStarted() || mr::RuntimeStart("/tmp", "/tmp", 0, nullptr));
        ManagedImage* engine = ManagedDomainAssemblyOpen("QuarnEngine.dll");
        ASSERT_NE(nullptr, engine);
        for (int i = 0; i < GetManagedAssemblyImageCount(); ++i)
            m_PreviousImages.push_back(GetManagedAssemblyImage(i));
        SetManagedAssemblyImages(&engine, 1);
        s_Heard = 0;
    }
    void TearDown() override
    {
        mr::StaticsOf<qe::Font, qe::Font::Statics>().textureRebuilt = nullptr;
        SetManagedAssemblyImages(m_PreviousImages.data(), static_cast<int>(m_PreviousImages.size()));
    }

    std::vector<ManagedImage*> m_PreviousImages;
};
}  // namespace

TEST_F(Player_TextServices, TheRebuiltNotificationReachesTheEventBeforeAndAfterTheClassesAreSetUpAgain)
{
    InstallPlayerTextServices();
    qe::Font::add_textureRebuilt(mr::DelegateFromStatic<qe::FontTextureRebuiltHandler>(&CountRebuilt));
    qe::Font* font = mr::New<qe::Font>();
    InvokeManagedFontTextureRebuiltFor(font);
    InvokeManagedFontTextureRebuiltFor(font);
    EXPECT_EQ(2, s_Heard);
    // The classes go (the method found with them is forgotten) and come back.
    DropManagedClasses();
    InvokeManagedFontTextureRebuiltFor(font);
    EXPECT_EQ(3, s_Heard);
    // Without the assembly listed nothing is found and nothing is called.
    SetManagedAssemblyImages(nullptr, 0);
    DropManagedClasses();
    InvokeManagedFontTextureRebuiltFor(font);
    EXPECT_EQ(3, s_Heard);
    UninstallPlayerTextServices();
}
