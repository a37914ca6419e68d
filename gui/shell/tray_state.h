// What the notification icon decides for the window: whether minimising may hide it (only
// while the icon is there to bring it back), when the icon is put in again, and which clicks
// on it bring the window back.
#pragma once

// The notification area as the system keeps it, for the one icon of the program.
class NotifyArea {
  public:
    virtual ~NotifyArea() = default;
    // Puts the icon in; false when the notification area refused it (or there is none).
    virtual bool PutIcon() = 0;
    // True while the icon is there (it goes with Explorer when Explorer ends).
    virtual bool HasIcon() = 0;
    virtual void TakeIcon() = 0;
};

class TrayState {
  public:
    explicit TrayState(NotifyArea& area) : area_(area) {}

    // The icon is wanted from now on (start-up), and put in.
    void Show();
    // The icon is no longer wanted (shutdown), and taken out.
    void Hide();
    // Explorer started again: its notification area is new and empty.
    void ExplorerRestarted();
    // The minimise mark: true when the window may be hidden, which needs the icon to be there;
    // an icon that went is put in again first.
    bool MinimiseHides();
    // A mouse message over the icon that brings the window back: a press of the left or the
    // right button.
    static bool Restores(unsigned int mouseMessage);

  private:
    NotifyArea& area_;
    bool wanted_ = false;
    bool added_ = false;
};

// The mouse messages the icon reports (the platform's numbers).
constexpr unsigned int kMouseLeftDown = 0x0201;
constexpr unsigned int kMouseRightDown = 0x0204;
