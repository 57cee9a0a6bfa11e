#pragma once

// Render plugin events: a native rendering plugin follows the main
// display's surface and the application's life cycle through one render
// delegate (the application controller's slot; a subclass of the controller
// fills it right after graphics start). RenderPluginArrayDelegate lets
// several delegates share the slot: it forwards each event, in order, to
// every element that answers it.
//
// A delegate answers an event when its bit is in AnsweredEvents(); events
// it does not answer are not sent. The life-cycle events arrive through the
// notification centre once RegisterAppLifecycleObservers registered the
// delegate for the events it answers.
//
// Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

struct QuarnDisplaySurfaceBase;
struct RenderingSurfaceParams;
struct ShellNotification;

enum RenderPluginEvent : uint32_t
{
    kRenderEventMainDisplayInited = 1u << 0,
    kRenderEventBeforeMainDisplaySurfaceRecreate = 1u << 1,
    kRenderEventAfterMainDisplaySurfaceRecreate = 1u << 2,
    kRenderEventFrameResolved = 1u << 3,
    kRenderEventDidFinishLaunching = 1u << 4,
    kRenderEventDidBecomeActive = 1u << 5,
    kRenderEventWillResignActive = 1u << 6,
    kRenderEventDidEnterBackground = 1u << 7,
    kRenderEventWillEnterForeground = 1u << 8,
    kRenderEventWillTerminate = 1u << 9,
};

class RenderPluginDelegate
{
public:
    RenderPluginDelegate();
    // Removes the delegate from the notification centre.
    virtual ~RenderPluginDelegate();

    // The events this delegate answers: this class answers
    // mainDisplayInited: alone; subclasses add theirs.
    virtual uint32_t AnsweredEvents() const { return kRenderEventMainDisplayInited; }
    bool Answers(uint32_t event) const { return (AnsweredEvents() & event) != 0; }

    // Stores the surface, then registers for the life-cycle events answered.
    virtual void MainDisplayInited(QuarnDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    virtual void DidFinishLaunching(const ShellNotification& notification) {}
    virtual void DidBecomeActive(const ShellNotification& notification) {}
    virtual void WillResignActive(const ShellNotification& notification) {}
    virtual void DidEnterBackground(const ShellNotification& notification) {}
    virtual void WillEnterForeground(const ShellNotification& notification) {}
    virtual void WillTerminate(const ShellNotification& notification) {}

    QuarnDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    QuarnDisplaySurfaceBase* m_MainDisplaySurface;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    RenderPluginArrayDelegate() : m_DelegateArray(kMemDefault) {}

    // Every event but didFinishLaunching:.
    uint32_t AnsweredEvents() const override;
    // The base's, then each element that answers it.
    void MainDisplayInited(QuarnDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const ShellNotification& notification) override;
    void WillResignActive(const ShellNotification& notification) override;
    void DidEnterBackground(const ShellNotification& notification) override;
    void WillEnterForeground(const ShellNotification& notification) override;
    void WillTerminate(const ShellNotification& notification) override;

    // The elements (not owned), in order.
    const dynamic_array<RenderPluginDelegate*>& GetDelegateArray() const { return m_DelegateArray; }
    void SetDelegateArray(const dynamic_array<RenderPluginDelegate*>& delegates) { m_DelegateArray = delegates; }

private:
    dynamic_array<RenderPluginDelegate*> m_DelegateArray;
};

// For each life-cycle event the delegate answers, registers it for the
// matching application notification.
void RegisterAppLifecycleObservers(RenderPluginDelegate* delegate);

// The application's render delegate slot (null: none; not owned).
void SetRenderDelegate(RenderPluginDelegate* delegate);
RenderPluginDelegate* GetRenderDelegate();
