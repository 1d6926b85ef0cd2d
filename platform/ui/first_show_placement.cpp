#include "placement.h"

#include "event_hook.h"
#include "frame_extents.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <utility>

namespace orvelin::platform {
namespace {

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

}  // namespace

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

}  // namespace orvelin::platform
