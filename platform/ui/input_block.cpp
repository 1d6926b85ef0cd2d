/*
 * Makes a window ignore input while it keeps its look. Each InputBlock installs its own
 * application-wide event filter that swallows input events aimed at any widget of its window, and
 * raises a count kept in a dynamic property on that window. The destructor lowers the count and
 * deletes the filter, and takesInput reads the count. Blocks nest, so a window takes input again
 * only once every block on it is gone.
 */
#include "input_block.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace orvelin::platform {

namespace {

constexpr const char* kBlocks = "orvelinInputBlocks";

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

// A null window, or one that never had the property, reads as zero blocks.
int blocksOn(const QWidget* window) { return window ? window->property(kBlocks).toInt() : 0; }

}  // namespace

class InputBlock::Filter : public QObject {
public:
    explicit Filter(QWidget* window) : window_(window) {}
    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Non-input events, non-widget receivers and events after the window is destroyed pass
        // through.
        if (!window_ || !isInput(event->type()) || !receiver->isWidgetType()) return false;
        if (static_cast<QWidget*>(receiver)->window() != window_) return false;
        // An accepted override tells the shortcut map the key is taken, so no
        // menu shortcut of the window fires either.
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> window_;
};

// Two blocks on one window install two filters and set the count to 2; input returns only after
// both are destroyed.
InputBlock::InputBlock(QWidget* window) : filter_(new Filter(window)) {
    QCoreApplication::instance()->installEventFilter(filter_);
    if (window) window->setProperty(kBlocks, blocksOn(window) + 1);
}

InputBlock::~InputBlock() {
    // The window may have gone before the block; the filter's pointer knows.
    if (QWidget* window = filter_->window()) window->setProperty(kBlocks, blocksOn(window) - 1);
    delete filter_;
}

bool takesInput(const QWidget* window) { return blocksOn(window) == 0; }

}  // namespace orvelin::platform
