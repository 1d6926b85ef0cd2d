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
#include <algorithm>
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

void placeAtFirstShow(QWidget* window, std::function<void()> place) {
    if (!window) return;
    // Already on screen: the showing the caller meant is this one.
    if (window->isVisible()) {
        place();
        return;
    }
    // Once only: later showings keep wherever the window was left.
    hookEvent(window, QEvent::Show, std::move(place), HookRuns::Once);
}

// While a window is hidden the window manager no longer frames it, and what
// it leaves behind may read as no frame at all; the frame it was last given
// is the one it gets again.
std::optional<QMargins> rememberedFrame(QWidget* window) {
    const QVariant last = window->property(kLastFrame);
    if (!last.isValid()) return std::nullopt;
    return last.value<QMargins>();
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

// The frame around `window` as the window manager reports it; nothing where
// it cannot tell (another platform, no window manager, no answer in time).
std::optional<QMargins> windowManagerFrame(QWidget* window) {
    if (!window || !window->isWindow()) return std::nullopt;
    const std::optional<QMargins> remembered = rememberedFrame(window);
    if (remembered && !window->isVisible()) return remembered;
    const std::optional<QMargins> frame = x11::frame(window);
    // A window the window manager is still taking in (or letting go of) may
    // read as frameless for a moment; its frame does not change meanwhile.
    if (remembered && (!frame || frame->isNull())) return remembered;
    if (frame && !frame->isNull()) window->setProperty(kLastFrame, QVariant::fromValue(*frame));
    return frame;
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
        moveOuterTo(window, centredOnDesktop(virtualDesktop(), outerGeometry(window).size()));
    });
}

void centreOverFormAtFirstShow(QWidget* window, QWidget* owner, QWidget* activeForm) {
    const QPointer<QWidget> ownerGuard(owner);
    const QPointer<QWidget> activeGuard(activeForm);
    placeAtFirstShow(window, [window, ownerGuard, activeGuard] {
        if (!ownerGuard) return;
        const QRect active = activeGuard ? outerGeometry(activeGuard) : QRect();
        moveOuterTo(window, centredOverOnActiveMonitor(outerGeometry(ownerGuard),
                                                       outerGeometry(window).size(),
                                                       monitorRects(), active));
    });
}

void moveOuterTo(QWidget* window, const QPoint& topLeft) {
    if (!window) return;
    // Where the window manager tells the frame, the window's own area goes
    // inside it: right on the first showing, with no jump once it is known.
    if (const auto frame = windowManagerFrame(window)) {
        window->setGeometry(QRect(topLeft + QPoint(frame->left(), frame->top()), window->size()));
        return;
    }
    // Otherwise move() places the frame's top-left corner as far as the
    // toolkit knows the frame.
    window->move(topLeft);
}

QRect outerGeometry(QWidget* window) {
    if (const auto frame = windowManagerFrame(window)) return window->geometry().marginsAdded(*frame);
    return window->frameGeometry();
}

void withdraw(QWidget* window) {
    if (!window) return;
    if (!x11::shownUnderWindowManager(window)) {
        window->hide();
        return;
    }
    x11::waitUntilManaged(window, true);
    const bool wasActive = QApplication::activeWindow() == window;
    window->hide();
    x11::waitUntilManaged(window, false);
    if (wasActive)
        processEventsUntil([window] {
            QWidget* active = QApplication::activeWindow();
            return active && active != window;
        }, x11::kWindowManagerTimeoutMs);
}

bool waitUntilActive(QWidget* window, int timeoutMs) {
    if (!window) return false;
    return processEventsUntil([window] { return QApplication::activeWindow() == window; }, timeoutMs);
}

void keepCaptionEmpty(QWidget* window) {
    if (!window) return;
    window->setWindowTitle(QString());
    // The show event comes before the window is mapped, after Qt wrote its name.
    hookEvent(window, QEvent::Show, [window] {
        x11::writeEmptyCaption(window);
        clearSystemCaption(window);
    });
    if (window->isVisible()) {
        x11::writeEmptyCaption(window);
        clearSystemCaption(window);
    }
}

}  // namespace orvelin::platform
