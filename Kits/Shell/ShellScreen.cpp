/*
 * Keeps the list of connected screens, the main screen among them and the observers told of
 * changes. Connecting puts the screen in the list before the observers hear of it, while
 * disconnecting tells them first and frees the screen last, so in both callbacks the screen is
 * listed and usable. Screens belong to this list; observers are only pointed to, and must remove
 * themselves before they go away.
 */
#include "Kits/Shell/ShellScreen.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
dynamic_array<ShellScreen*>& Screens()
{
    // Never destroyed: the list outlives the memory manager's shutdown.
    static dynamic_array<ShellScreen*>* s_Screens = new dynamic_array<ShellScreen*>(kMemDefault);
    return *s_Screens;
}

dynamic_array<ShellScreenObserver*>& Observers()
{
    // Allocated once and kept for the life of the process, like the screen list.
    static dynamic_array<ShellScreenObserver*>* s_Observers = new dynamic_array<ShellScreenObserver*>(kMemDefault);
    return *s_Observers;
}

ShellScreen* s_MainScreen = nullptr;
}

ShellScreen::ShellScreen(const ShellScreenDesc& desc) : m_Desc(desc), m_Overscan(0)
{
    // With no preferred width given, bounds of 320 points at scale 2 make 640 pixels. Width and
    // height fall back separately.
    m_PreferredWidth = desc.preferredModeWidth > 0.0f ? desc.preferredModeWidth : desc.boundsWidth * desc.scale;
    m_PreferredHeight = desc.preferredModeHeight > 0.0f ? desc.preferredModeHeight : desc.boundsHeight * desc.scale;
    // Until a mode is chosen the screen runs at the size of its bounds.
    m_CurrentWidth = desc.boundsWidth * desc.scale;
    m_CurrentHeight = desc.boundsHeight * desc.scale;
}

void ShellScreen::SetCurrentModeToPreferred()
{
    m_CurrentWidth = m_PreferredWidth;
    m_CurrentHeight = m_PreferredHeight;
}

ShellScreen* ShellConnectScreen(const ShellScreenDesc& desc)
{
    ShellScreen* screen = QUARN_NEW(ShellScreen, kMemDefault)(desc);
    Screens().push_back(screen);
    // Holds again after the main screen was disconnected: the next screen to connect takes the
    // role, even when older ones are still in the list.
    if (s_MainScreen == nullptr)
        s_MainScreen = screen;
    // A copy: an observer may add or remove observers.
    dynamic_array<ShellScreenObserver*> observers(Observers());
    for (ShellScreenObserver* observer : observers)
        observer->ScreenDidConnect(screen);
    return screen;
}

void ShellDisconnectScreen(ShellScreen* screen)
{
    // Compares addresses without reading through the pointer, so null or an address no longer in
    // the list ends here.
    if (!ShellIsScreen(screen))
        return;
    dynamic_array<ShellScreenObserver*> observers(Observers());
    // Goes through a copy, so an observer removed by an earlier one during this loop is still
    // called and must stay alive until the loop ends.
    for (ShellScreenObserver* observer : observers)
        observer->ScreenDidDisconnect(screen);
    dynamic_array<ShellScreen*>& screens = Screens();
    for (size_t i = 0; i < screens.size(); ++i)
    {
        if (screens[i] == screen)
        {
            screens.erase(screens.begin() + i);
            break;
        }
    }
    if (s_MainScreen == screen)
        s_MainScreen = nullptr;
    QUARN_DELETE(screen, kMemDefault);
}

void ShellDisconnectAllScreens()
{
    // The list is read afresh on each pass because every disconnect shortens it.
    while (!Screens().empty())
        ShellDisconnectScreen(Screens().back());
}

int ShellGetScreenCount() { return static_cast<int>(Screens().size()); }

ShellScreen* ShellGetScreenAt(int index)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return index >= 0 && index < ShellGetScreenCount() ? Screens()[static_cast<size_t>(index)] : nullptr;
}

ShellScreen* ShellGetMainScreen() { return s_MainScreen; }

bool ShellIsScreen(const void* object)
{
    if (object == nullptr)
        return false;
    for (ShellScreen* screen : Screens())
    {
        if (screen == object)
            return true;
    }
    return false;
}

void ShellAddScreenObserver(ShellScreenObserver* observer)
{
    if (observer == nullptr)
        return;
    // An observer added twice is kept once, so it hears each change once and a single removal is
    // enough.
    for (ShellScreenObserver* present : Observers())
    {
        if (present == observer)
            return;
    }
    Observers().push_back(observer);
}

void ShellRemoveScreenObserver(ShellScreenObserver* observer)
{
    dynamic_array<ShellScreenObserver*>& observers = Observers();
    for (size_t i = 0; i < observers.size(); ++i)
    {
        if (observers[i] == observer)
        {
            observers.erase(observers.begin() + i);
            return;
        }
    }
}
