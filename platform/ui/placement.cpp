#include "placement.h"
#include "windows_desktop.h"

#include "application.h"
#include "x11_window_manager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace orvelin::platform {
namespace {

constexpr const char* kLastFrame = "orvelinWindowManagerFrame";

// Plain int division: C++ truncates toward zero, as the toolkit's div does.
int halfOfSpare(int room, int size) { return (room - size) / 2; }

QPoint raisedToZero(const QPoint& point) { return {std::max(point.x(), 0), std::max(point.y(), 0)}; }

long long overlapArea(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

// Distance between the rectangles' edges, 0 when they touch or overlap.
long long gapSquared(const QRect& a, const QRect& b) {
    const long long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const long long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

QRect virtualDesktop() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualGeometry() : QRect();
}

QList<QRect> monitorRects() {
    QList<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) rects.append(screen->geometry());
    return rects;
}

// The scale between the toolkit's coordinates and the screen's own pixels,
// in which the window manager measures frames (2 with QT_SCALE_FACTOR=2).
double scaleOf(const QWidget* window) { return window->devicePixelRatioF(); }

int scaled(int value, double scale) { return int(std::lround(value * scale)); }
int unscaled(int value, double scale) { return int(std::lround(value / scale)); }
QRect toScreenPixels(const QRect& r, double scale) {
    return {scaled(r.x(), scale), scaled(r.y(), scale), scaled(r.width(), scale), scaled(r.height(), scale)};
}
QPoint toToolkit(const QPoint& p, double scale) { return {unscaled(p.x(), scale), unscaled(p.y(), scale)}; }

// The toolkit coordinate whose screen pixel comes nearest `pixel`.
int nearestInToolkit(int pixel, double scale) {
    const int guess = unscaled(pixel, scale);
    int best = guess;
    for (const int candidate : {guess - 1, guess + 1})
        if (std::abs(scaled(candidate, scale) - pixel) < std::abs(scaled(best, scale) - pixel)) best = candidate;
    return best;
}
QPoint nearestInToolkit(const QPoint& p, double scale) {
    return {nearestInToolkit(p.x(), scale), nearestInToolkit(p.y(), scale)};
}

// While a window is hidden the window manager no longer frames it, and what
// it leaves behind may read as no frame at all; the frame it was last given
// is the one it gets again.
std::optional<QMargins> rememberedFrame(QWidget* window) {
    const QVariant last = window->property(kLastFrame);
    if (!last.isValid()) return std::nullopt;
    return last.value<QMargins>();
}

bool resizable(const QWidget* window) { return window->minimumSize() != window->maximumSize(); }

// The frame last published for any window of the program, and whether that
// window could be resized: the best guess for a window the window manager
// will not tell about before showing it.
struct PublishedFrame {
    QMargins frame;
    bool resizable = false;
};
std::optional<PublishedFrame>& lastPublishedFrame() {
    static std::optional<PublishedFrame> frame;
    return frame;
}

// What another window's frame says about `window`'s: the same title bar and
// sides; a window that cannot be resized gets no resize handle, so its
// bottom edge is as thin as its sides (fluxbox gives a resizable one a
// thicker one, its handle).
std::optional<QMargins> guessedFrame(const QWidget* window) {
    const std::optional<PublishedFrame>& last = lastPublishedFrame();
    if (!last) return std::nullopt;
    QMargins frame = last->frame;
    if (last->resizable && !resizable(window)) frame.setBottom(frame.left());
    return frame;
}

// The frame around `window` as the window manager reports it, in the screen's
// own pixels; nothing where it cannot tell (another platform, no window
// manager, no answer in time).
std::optional<QMargins> windowManagerFrame(QWidget* window) {
    if (!window || !window->isWindow()) return std::nullopt;
    const std::optional<QMargins> remembered = rememberedFrame(window);
    if (remembered && !window->isVisible()) return remembered;
    const std::optional<QMargins> frame = x11::frame(window);
    // A window the window manager is still taking in (or letting go of) may
    // read as frameless for a moment; its frame does not change meanwhile.
    if (remembered && (!frame || frame->isNull())) return remembered;
    if (frame && !frame->isNull()) {
        window->setProperty(kLastFrame, QVariant::fromValue(*frame));
        lastPublishedFrame() = PublishedFrame{*frame, resizable(window)};
    }
    return frame ? frame : guessedFrame(window);
}

// Runs the program's own events (input excepted) until `condition` holds.
bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The outer rectangle in the screen's own pixels.
QRect outerInScreenPixels(QWidget* window) {
    const double scale = scaleOf(window);
    if (const auto frame = windowManagerFrame(window)) {
        QRect client = toScreenPixels(window->geometry(), scale);
        // The toolkit's whole coordinates round the true place at a scale.
        if (const auto onScreen = x11::screenGeometry(window)) client = *onScreen;
        return client.marginsAdded(*frame);
    }
    return toScreenPixels(window->frameGeometry(), scale);
}

// Moves the outer frame's top-left corner to `topLeft` (screen pixels), as
// near as the toolkit's coordinates reach; leaves a window that is there.
void moveOuterToScreenPixels(QWidget* window, const QPoint& topLeft) {
    // A Wayland client cannot place its windows: the compositor does, a
    // dialog over the window it was declared to belong to.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    const double scale = scaleOf(window);
    // As near as the toolkit's whole coordinates reach at this scale already.
    if (window->testAttribute(Qt::WA_Moved) && window->isVisible()) {
        const QPoint off = outerInScreenPixels(window).topLeft() - topLeft;
        if (std::abs(off.x()) < scale && std::abs(off.y()) < scale) return;
    }
    // Where the window manager tells the frame, the window's own area goes
    // inside it: right on the first showing, with no jump once it is known.
    if (const auto frame = windowManagerFrame(window)) {
        const QPoint client = nearestInToolkit(topLeft + QPoint(frame->left(), frame->top()), scale);
        if (window->testAttribute(Qt::WA_Moved) && window->geometry().topLeft() == client) return;
        window->setGeometry(QRect(client, window->size()));
        return;
    }
    // Otherwise move() places the frame's top-left corner as far as the
    // toolkit knows the frame.
    const QPoint outer = nearestInToolkit(topLeft, scale);
    if (window->testAttribute(Qt::WA_Moved) && window->frameGeometry().topLeft() == outer) return;
    window->move(outer);
}

// The desktop and the primary screen in the screen's own pixels.
QRect virtualDesktopPixels(const QWidget* window) { return toScreenPixels(virtualDesktop(), scaleOf(window)); }

QSize primaryScreenPixels(const QWidget* window) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? toScreenPixels(primary->geometry(), scaleOf(window)).size() : QSize();
}

// How long after its first showing a window is put back at its place when
// the window manager publishes its frame (some publish it only once the
// window is on screen, some place the window before they frame it).
constexpr int kSettlingMs = 2000;

void placeAtFirstShow(QWidget* window, std::function<void()> place) {
    if (!window) return;
    // Already on screen: the showing the caller meant is this one.
    if (window->isVisible()) {
        place();
        return;
    }
    // Once only: later showings keep wherever the window was left.
    hookEvent(
        window, QEvent::Show,
        [window, place] {
            place();
            const QDeadlineTimer settling(kSettlingMs);
            x11::onFramePublished(window, [window, place, settling] {
                // A window maximised meanwhile belongs where the window
                // manager put it.
                if (settling.hasExpired() || !window->isVisible() ||
                    (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                    return false;
                // Once the window manager has it framed where it stays.
                if (x11::screenGeometry(window)) place();
                return true;
            });
        },
        HookRuns::Once);
}

}  // namespace

QPoint centredOnDesktop(const QRect& area, const QSize& outerSize) {
    // Measured from the origin whatever the desktop's left and top: that is
    // where the forms' toolkit puts a desktop-centred window.
    return raisedToZero({halfOfSpare(area.width(), outerSize.width()),
                         halfOfSpare(area.height(), outerSize.height())});
}

QPoint centredOver(const QRect& owner, const QSize& outerSize) {
    return raisedToZero({owner.left() + halfOfSpare(owner.width(), outerSize.width()),
                         owner.top() + halfOfSpare(owner.height(), outerSize.height())});
}

QPoint centredOnPrimary(const QSize& primaryScreenSize, const QSize& outerSize) {
    return {halfOfSpare(primaryScreenSize.width(), outerSize.width()),
            halfOfSpare(primaryScreenSize.height(), outerSize.height())};
}

QPoint centredOnMonitor(const QRect& monitor, const QSize& outerSize) {
    return {monitor.left() + halfOfSpare(monitor.width(), outerSize.width()),
            monitor.top() + halfOfSpare(monitor.height(), outerSize.height())};
}

int nearestMonitor(const QList<QRect>& monitors, const QRect& window) {
    int best = -1;
    long long bestOverlap = 0;
    long long bestGap = std::numeric_limits<long long>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const long long overlap = overlapArea(monitors.at(i), window);
        const long long gap = gapSquared(monitors.at(i), window);
        const bool better = overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && gap < bestGap);
        if (!better) continue;
        best = i;
        bestOverlap = overlap;
        bestGap = gap;
    }
    return best;
}

QPoint centredOverOnActiveMonitor(const QRect& owner, const QSize& outerSize,
                                  const QList<QRect>& monitors, const QRect& activeForm) {
    const QPoint over = centredOver(owner, outerSize);
    if (activeForm.isEmpty()) return over;
    const int windowMonitor = nearestMonitor(monitors, QRect(over, outerSize));
    const int formMonitor = nearestMonitor(monitors, activeForm);
    if (windowMonitor == formMonitor || formMonitor < 0) return over;
    return centredOnMonitor(monitors.at(formMonitor), outerSize);
}

void centreOnDesktopAtFirstShow(QWidget* window) {
    placeAtFirstShow(window, [window] {
        moveOuterToScreenPixels(window, centredOnDesktop(virtualDesktopPixels(window),
                                                         outerInScreenPixels(window).size()));
    });
}

void centreOverFormAtFirstShow(QWidget* window, QWidget* owner, QWidget* activeForm) {
    const QPointer<QWidget> ownerGuard(owner);
    const QPointer<QWidget> activeGuard(activeForm);
    placeAtFirstShow(window, [window, ownerGuard, activeGuard] {
        if (!ownerGuard) return;
        const double scale = scaleOf(window);
        QList<QRect> monitors = monitorRects();
        for (QRect& monitor : monitors) monitor = toScreenPixels(monitor, scale);
        const QRect active = activeGuard ? outerInScreenPixels(activeGuard) : QRect();
        moveOuterToScreenPixels(window, centredOverOnActiveMonitor(outerInScreenPixels(ownerGuard),
                                                                   outerInScreenPixels(window).size(), monitors,
                                                                   active));
    });
}

void centreOnPrimaryScreen(QWidget* window) {
    if (!window) return;
    moveOuterToScreenPixels(window, centredOnPrimary(primaryScreenPixels(window), outerInScreenPixels(window).size()));
}

void moveOuterTo(QWidget* window, const QPoint& topLeft) {
    if (!window) return;
    const double scale = scaleOf(window);
    moveOuterToScreenPixels(window, QPoint(scaled(topLeft.x(), scale), scaled(topLeft.y(), scale)));
}

QRect outerGeometry(QWidget* window) {
    const double scale = scaleOf(window);
    const QRect outer = outerInScreenPixels(window);
    return {toToolkit(outer.topLeft(), scale), QSize(unscaled(outer.width(), scale), unscaled(outer.height(), scale))};
}

void keepOver(QWidget* dialog, QWidget* owner) {
    if (!dialog || !owner) return;
    dialog->winId();  // the native windows, which carry the declaration
    owner->winId();
    dialog->windowHandle()->setTransientParent(owner->windowHandle());
}

namespace {

// The window one that belongs to no window shows up for: the active one,
// else the main form, else any other main window on screen.
QWidget* programWindowFor(const QWidget* window) {
    QWidget* active = QApplication::activeWindow();
    if (active && active != window) return active;
    const Application* app = application();
    if (app && app->mainForm() && app->mainForm() != window && app->mainForm()->isVisible()) return app->mainForm();
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate != window && candidate->isVisible() && candidate->windowType() == Qt::Window) return candidate;
    return nullptr;
}

}  // namespace

void relateToProgramOnWayland(QWidget* window) {
    if (!window || window->parentWidget() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QWidget* related = programWindowFor(window);
    if (!related) return;
    window->winId();  // the native windows, which carry the declaration
    related->winId();
    window->windowHandle()->setTransientParent(related->windowHandle());
}

void activate(QWidget* window) {
    if (!window) return;
    window->activateWindow();
    const QWindow* handle = window->windowHandle();
    const QWindow* focused = QGuiApplication::focusWindow();
    if (handle && focused && focused != handle && !focused->isVisible() && handle->isAncestorOf(focused))
        x11::askToActivate(window);
}

bool waitUntilActive(QWidget* window, int timeoutMs) {
    if (!window) return false;
    if (x11::withoutWindowManager()) return QApplication::activeWindow() == window;
    return processEventsUntil([window] { return QApplication::activeWindow() == window; }, timeoutMs);
}

namespace {

// On Wayland Qt sends the application's name as the title of a window whose
// title is empty; a compositor that draws the title bars itself (KDE) or
// lists the windows (GNOME's overview) shows that name. A lone space is a
// title with nothing to read, and Qt sends it as it is; the window keeps its
// empty title for the program.
void sendBlankTitleOnWayland(QWidget* window) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    window->winId();  // the native window, which carries the title
    window->windowHandle()->setTitle(QStringLiteral(" "));
}

void writeEmptyCaptionOnScreen(QWidget* window) {
    x11::writeEmptyCaption(window);
    clearSystemCaption(window);
    sendBlankTitleOnWayland(window);
}

}  // namespace

void keepCaptionEmpty(QWidget* window) {
    if (!window) return;
    window->setWindowTitle(QString());
    // The show event comes before the window is mapped, after Qt wrote its name.
    hookEvent(window, QEvent::Show, [window] { writeEmptyCaptionOnScreen(window); });
    if (window->isVisible()) writeEmptyCaptionOnScreen(window);
}

}  // namespace orvelin::platform
