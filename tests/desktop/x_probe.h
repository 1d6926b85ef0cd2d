#pragma once
// What the window manager and the X server say about the windows on a
// display, read through a connection of the test's own (Xlib). Kept free of Qt
// and of X headers so tests can include it beside Qt's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvelin::desktop {

using WindowId = unsigned long;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const Rect& other) const { return !(*this == other); }
    std::string toString() const;
};

struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool connected() const;
    bool windowManagerRunning();

    // The managed windows, bottom to top (_NET_CLIENT_LIST_STACKING).
    std::vector<WindowId> stacking();
    // The program's top-level windows: the managed ones, or with no window
    // manager the root window's children.
    std::vector<WindowId> topLevels();
    // `window`'s index in that order, bottom 0; -1 when it is not managed.
    int stackIndex(WindowId window);
    WindowId activeWindow();  // _NET_ACTIVE_WINDOW, 0 for none
    WindowId inputFocus();    // the X server's own focus window

    // _NET_WM_NAME; nothing when the property is missing.
    std::optional<std::string> netWmName(WindowId window);
    std::optional<FrameExtents> frameExtents(WindowId window);
    std::vector<std::string> allowedActions(WindowId window);  // atom names
    long pid(WindowId window);  // _NET_WM_PID, -1 when missing
    bool isDialog(WindowId window);  // _NET_WM_WINDOW_TYPE names a dialog
    bool isMenu(WindowId window);    // a menu: override-redirect, or typed so
    std::vector<WindowId> rootChildren();  // frames and unmanaged windows
    WindowId transientFor(WindowId window);  // WM_TRANSIENT_FOR, 0 when missing

    // Asks `window` to close, as a window manager's close box does
    // (WM_DELETE_WINDOW), with or without a window manager.
    void askToClose(WindowId window);
    // The clipboard's text (UTF-8), asked of its owner; nothing when it has
    // none or does not answer within `timeoutMs`.
    std::optional<std::string> clipboardText(int timeoutMs = 5000);

    bool viewable(WindowId window);
    Rect clientRect(WindowId window);  // root coordinates of the window's own area
    Rect outerRect(WindowId window);   // with the frame the window manager reports

private:
    struct Connection;
    std::unique_ptr<Connection> x_;
};

}  // namespace orvelin::desktop
