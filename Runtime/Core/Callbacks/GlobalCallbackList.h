// A fixed-capacity list of plain functions, each optionally bound to one
// pointer of user data, called in registration order. Lists never allocate,
// so they can be registered into from static initialisers and at any point
// of start-up. Lists are not locked: register on the main thread, and make a
// list complete before another thread starts invoking it.
#pragma once

#include <cstdint>

// Logs "Callback registration failed. Increase kMaxCallback." as an error.
void ReportGlobalCallbackListFull();

template<class... Args>
class GlobalCallbackList
{
public:
    typedef void (*Callback)(Args...);
    typedef void (*CallbackWithUserData)(const void* userData, Args...);

    enum { kMaxCallback = 64 };

    constexpr GlobalCallbackList() : m_Entries{}, m_Count(0) {}

    // Exactly one of the two functions is given. Duplicates are allowed and
    // called once per registration. Returns false when the list is full.
    bool Register(Callback callback, CallbackWithUserData callbackWithUserData = nullptr,
                  const void* userData = nullptr)
    {
        if (m_Count >= (uint32_t)kMaxCallback)
        {
            ReportGlobalCallbackListFull();
            return false;
        }
        Entry& entry = m_Entries[m_Count];
        if (callback != nullptr)
        {
            entry.callback = callback;
            entry.callbackWithUserData = nullptr;
            entry.hasUserData = false;
        }
        else
        {
            entry.callback = nullptr;
            entry.callbackWithUserData = callbackWithUserData;
            entry.hasUserData = true;
        }
        entry.userData = userData;
        ++m_Count;
        return true;
    }

    // Removes the first entry with this function (user data is not
    // compared); later entries move down keeping their order.
    void Unregister(Callback callback) { UnregisterAt(Find(callback, nullptr)); }
    void Unregister(CallbackWithUserData callback) { UnregisterAt(Find(nullptr, callback)); }
    // Removes the first entry with this function and this user data (one
    // function registered for several objects).
    void Unregister(CallbackWithUserData callback, const void* userData)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.hasUserData && entry.callbackWithUserData == callback && entry.userData == userData)
            {
                UnregisterAt(static_cast<int>(i));
                return;
            }
        }
    }

    // The count is re-read before every step: entries registered during the
    // pass are called in it, and removing an entry during the pass skips the
    // one that moves into its place.
    void Invoke(Args... args)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.hasUserData)
                entry.callbackWithUserData(entry.userData, args...);
            else
                entry.callback(args...);
        }
    }

    uint32_t GetCount() const { return m_Count; }

    bool Contains(Callback callback) const { return Find(callback, nullptr) >= 0; }
    bool Contains(CallbackWithUserData callback) const { return Find(nullptr, callback) >= 0; }

private:
    struct Entry
    {
        Callback callback;
        CallbackWithUserData callbackWithUserData;
        const void* userData;
        bool hasUserData;
    };

    int Find(Callback callback, CallbackWithUserData callbackWithUserData) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.hasUserData ? (callbackWithUserData != nullptr && entry.callbackWithUserData == callbackWithUserData)
                                  : (callback != nullptr && entry.callback == callback))
                return (int)i;
        }
        return -1;
    }

    void UnregisterAt(int index)
    {
        if (index < 0)
            return;
        for (uint32_t i = (uint32_t)index; i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        --m_Count;
    }

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};
