#pragma once
// main() of a test that shows this process's own windows on a desktop of its
// own: the desktop first, then the application object on it, then the test.
// `desktopPointer` names the test's DesktopSession* to point at the desktop
// while the test runs.

#include "desktop_session.h"

#include "platform/ui/application.h"

#include <QTest>

#define ORVELIN_DESKTOP_WINDOWS_TEST_MAIN(TestClass, desktopPointer)          \
    int main(int argc, char** argv) {                                        \
        orvelin::desktop::DesktopSession session(QSize(1280, 1024));         \
        if (!session.failure().isEmpty()) {                                  \
            qCritical("%s", qPrintable(session.failure()));                  \
            return 1;                                                        \
        }                                                                    \
        session.enterInThisProcess();                                        \
        desktopPointer = &session;                                           \
        orvelin::platform::Application application(argc, argv);              \
        TestClass test;                                                      \
        const int result = QTest::qExec(&test, argc, argv);                  \
        desktopPointer = nullptr;                                            \
        return result;                                                       \
    }
