#include "Runtime/Player/Services/GUIEventManager.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> s_GUIEventManager(kMemInput, 16, "Input", "GUIEventManager",
                                                 kRuntimeStaticCreateOnFirstUse);

char* CopyCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(MallocLabeled(length + 1, 1, kMemInput, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(copy, name, length + 1);
    return copy;
}

void FreeCommandName(char* name)
{
    if (name != nullptr)
        FreeLabeled(name, kMemInput);
}
}  // namespace

// ---------------------------------------------------------------------------
// InputEventRecord

InputEventRecord::InputEventRecord(int32_t display)
    : type(kIgnore),
      button(0),
      modifiers(0),
      pressure(0.0f),
      clickCount(0),
      character(0),
      keyCode(0),
      displayIndex(display),
      commandName(nullptr)
{
}

InputEventRecord::InputEventRecord(const InputEventRecord& other) : commandName(nullptr)
{
    CopyFrom(other);
}

InputEventRecord& InputEventRecord::operator=(const InputEventRecord& other)
{
    CopyFrom(other);
    return *this;
}

InputEventRecord::~InputEventRecord()
{
    FreeCommandName(commandName);
}

void InputEventRecord::CopyFrom(const InputEventRecord& other)
{
    if (this == &other)
        return;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    SetCommandName(other.commandName);
}

void InputEventRecord::SetCommandName(const char* name)
{
    if (name == commandName)
        return;
    char* copy = CopyCommandName(name);
    FreeCommandName(commandName);
    commandName = copy;
}

// ---------------------------------------------------------------------------
// GUIEventManager

GUIEventManager::GUIEventManager() = default;

GUIEventManager::~GUIEventManager() = default;

void GUIEventManager::QueueEvent(const InputEventRecord& record)
{
    if (record.type == InputEventRecord::kIgnore || record.type == InputEventRecord::kContextClick)
        return;
    m_Events.push_back(record);
}

bool GUIEventManager::PopEvent(InputEventRecord& outRecord)
{
    if (m_Events.empty())
        return false;
    outRecord = m_Events.front();
    m_Events.pop_front();
    return true;
}

InputEventRecord* GUIEventManager::GetEvent(size_t index)
{
    return index < m_Events.size() ? &m_Events[index] : nullptr;
}

void GUIEventManager::RemoveEvent(size_t index)
{
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

InputEventRecord* GUIEventManager::FindLastEventForDisplay(int32_t displayIndex)
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
    {
        if (it->displayIndex == displayIndex)
            return &*it;
    }
    return nullptr;
}

void GUIEventManager::Clear()
{
    m_Events.clear();
}

GUIEventManager& GetGUIEventManager()
{
    return *s_GUIEventManager.Get();
}
