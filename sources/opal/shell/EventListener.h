#pragma once

// An object that receives the application's events. Constructing one
// registers it with the application's listener registry under its event
// mask; destroying it unregisters it. The registry belongs to the shell's
// application object (`Opal::OpalAppBase`), which implements
// EventListenerRegistry and installs it with SetEventListenerRegistry; with
// none installed listeners simply receive nothing. Tests install an
// EventListenerManager of their own. Registration and flag changes may come
// from any thread (they are queued); the calls arrive on the thread that
// broadcasts. A listener made on one thread while another thread broadcasts
// is constructed with an empty mask and given its flags (AddEventFlags) once
// it is whole: a mask given to the constructor could make the other thread
// call it before its derived part exists.

#include <cstdint>

namespace Opal {

class Graphics;
class EventListenerRegistry;

class EventListener {
public:
    // Mask bits.
    static constexpr uint32_t kAllEvents = 0xFFFFFFFFu;
    // MouseUp, MouseDown, MouseMove and MouseWheel.
    static constexpr uint32_t kMouseEvents = 0x1u;
    // KeyChar, KeyDown and KeyUp.
    static constexpr uint32_t kKeyEvents = 0x2u;
    // GotFocus and LostFocus.
    static constexpr uint32_t kFocusEvents = 0x4u;
    // Update once per logic step and UpdateF once per frame.
    static constexpr uint32_t kUpdateEvents = 0x8u;
    // Draw and DrawOverlay once per frame.
    static constexpr uint32_t kDrawEvents = 0x10u;
    // DisplayModeChanged after a windowed / full-screen switch.
    static constexpr uint32_t kDisplayModeEvents = 0x20u;
    // Shutdown, LowMemory and SystemEvent.
    static constexpr uint32_t kSystemEvents = 0x400u;

    // Registers with an empty mask.
    EventListener();
    explicit EventListener(uint32_t mask);
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;
    virtual ~EventListener();

    // Queue setting or clearing mask bits; the registry applies them between
    // event deliveries.
    void AddEventFlags(uint32_t mask);
    void RemoveEventFlags(uint32_t mask);
    // True registers the listener again with an empty mask (earlier flags
    // are lost); false unregisters it.
    void EnableEvents(bool enable);

    // Pointer positions are game coordinates. Button codes: 1 left, -1 right,
    // 3 middle, 2 left double click, -2 right double click.
    virtual void MouseUp(int x, int y, int button);
    virtual void MouseDown(int x, int y, int button);
    virtual void MouseMove(int x, int y);
    virtual void MouseWheel(int steps);
    virtual void KeyChar(uint32_t codepoint);
    virtual void KeyDown(int keyCode);
    virtual void KeyUp(int keyCode);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void DisplayModeChanged();
    // Once per fixed 10 ms logic step.
    virtual void Update();
    // Once per frame.
    virtual void UpdateF(float seconds);
    virtual void Draw(Graphics* graphics);
    // After the frame's Draw broadcast.
    virtual void DrawOverlay(Graphics* graphics);
    // The application is ending (sent once, by OpalAppBase::Shutdown).
    virtual void Shutdown();
    virtual void LowMemory();
    // 1: back (Escape outside text input); 2: a system request.
    virtual void SystemEvent(int code);
};

class EventListenerRegistry {
public:
    virtual ~EventListenerRegistry() = default;
    virtual void Register(EventListener* listener, uint32_t mask) = 0;
    virtual void Unregister(EventListener* listener) = 0;
    // Queued mask changes.
    virtual void AddFlags(EventListener* listener, uint32_t mask) = 0;
    virtual void RemoveFlags(EventListener* listener, uint32_t mask) = 0;
};

EventListenerRegistry* GetEventListenerRegistry();
void SetEventListenerRegistry(EventListenerRegistry* registry);

}  // namespace Opal
