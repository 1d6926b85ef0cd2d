#pragma once
// The windows keep their controls to themselves; tests find them as Qt's own
// tools do, by the object name each control carries (its member name). A
// name that finds nothing ends the test run at once, naming what was missing.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace orvelin::testing {

template <class T>
T* control(const QObject* window, const char* name) {
    T* found = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("no %s named \"%s\" in %s", T::staticMetaObject.className(), name,
               window ? qPrintable(window->objectName()) : "a window that does not exist");
    return found;
}

}  // namespace orvelin::testing
