#include "application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <utility>

namespace orvelin::platform {
namespace {

// Loads Qt's translations for the system locale where they are installed
// (on Debian: qt6-translations-l10n).
void installSystemTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase_ru.qm and the like; the locale's languages are tried in order.
    if (!translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return;
    }
    application.installTranslator(translator);
}

class EventHook : public QObject {
public:
    EventHook(QObject* target, QEvent::Type type, std::function<void()> action, HookRuns runs)
        : QObject(target), target_(target), type_(type), action_(std::move(action)), runs_(runs) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != target_ || event->type() != type_) return false;
        if (runs_ == HookRuns::Once) {
            target_->removeEventFilter(this);
            deleteLater();
        }
        // A failure stops here, in the standard error box, rather than
        // unwinding through the toolkit's event dispatch.
        runHandler(action_);
        return false;
    }

private:
    QObject* target_;
    QEvent::Type type_;
    std::function<void()> action_;
    HookRuns runs_;
};

// A menu of the form closing hands the keyboard back to the form, and on X11
// the window manager activates and raises the form again while Qt counts it
// as active all along: for the user that is an activation like any other.
class PopupReturnWatcher : public QObject {
public:
    PopupReturnWatcher(QWidget* form, std::function<void()> handler)
        : QObject(form), form_(form), handler_(std::move(handler)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* popup = static_cast<QWidget*>(watched);
        if (popup->windowType() != Qt::Popup || !belongsToForm(popup)) return false;
        // After the popup has gone and given back the keyboard and pointer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (form_ && !QApplication::activePopupWidget() && QApplication::activeWindow() == form_) handler_();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool belongsToForm(QWidget* popup) const {
        for (QWidget* owner = popup->parentWidget(); owner; owner = owner->parentWidget())
            if (owner->window() == form_) return true;
        return false;
    }

    QPointer<QWidget> form_;
    std::function<void()> handler_;
};

// With ORVELIN_TRACE_WINDOWS set, every window shown says on stderr what
// it is, what it was declared to belong to, its title and the platform:
// what a compositor that hides positions from its clients lets a test see.
class WindowTrace : public QObject {
public:
    explicit WindowTrace(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            return false;
        const QWindow* handle = window->windowHandle();
        const QWindow* parent = handle ? handle->transientParent() : nullptr;
        QString owner = QStringLiteral("none");
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (parent && candidate->windowHandle() == parent) owner = nameOf(candidate);
        std::fprintf(stderr, "orvelin window shown: %s over %s title \"%s\" on %s\n", qPrintable(nameOf(window)),
                     qPrintable(owner), window->windowTitle().toUtf8().constData(),
                     qPrintable(QGuiApplication::platformName()));
        std::fflush(stderr);
        return false;
    }

private:
    static QString nameOf(const QWidget* window) {
        return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                              : window->objectName();
    }
};

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Only closing the main form ends the loop; hiding the last visible
    // window (the session code dialog after Accept, say) must not.
    setQuitOnLastWindowClosed(false);
    installSystemTranslations(*this);
    if (qEnvironmentVariableIsSet("ORVELIN_TRACE_WINDOWS")) new WindowTrace(this);
}

void Application::registerForm(QWidget* form) {
    if (!form) return;
    // Forms live until the program ends: closing one hides it, never frees it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!mainForm_) mainForm_ = form;
    // At a scale factor Qt gives a resizable window size steps in screen
    // pixels and, with no base size of its own, a negative one; a window
    // manager that grows the window in those steps from that base (fluxbox)
    // wraps round to a window 65536 pixels wide. Steps counted from the
    // smallest size keep every size a window manager picks a sound one.
    hookEvent(form, QEvent::Show, [form] {
        if (form->minimumSize() != form->maximumSize() && form->baseSize() != form->minimumSize())
            form->setBaseSize(form->minimumSize());
    });
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runHandler([&] {
        handled = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Close && event->isAccepted() && receiver == mainForm_)
            endLoopAtNextTurn();
    });
    return handled;
}

// Queued, so the close that asked for it finishes (the form hides) first, and
// a close made before the loop runs still ends it as soon as it starts.
void Application::endLoopAtNextTurn() {
    QMetaObject::invokeMethod(this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

Application* application() { return qobject_cast<Application*>(QCoreApplication::instance()); }

void hookEvent(QObject* target, QEvent::Type type, std::function<void()> action, HookRuns runs) {
    if (!target || !action) return;
    new EventHook(target, type, std::move(action), runs);
}

// Qt sends WindowActivate when the active window changes, which is when a
// form's activation handler is due; coming back from one of its own menus
// counts as well.
void onActivate(QWidget* form, std::function<void()> handler) {
    if (!form || !handler) return;
    new PopupReturnWatcher(form, handler);
    hookEvent(form, QEvent::WindowActivate, std::move(handler));
}

}  // namespace orvelin::platform
