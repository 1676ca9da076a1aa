#pragma once
// A window's control found by its object name, for tests that drive a window from outside as
// a user would. A missing control, or one of another type, stops the test at once with both
// names, rather than failing later on a null pointer.

#include <QObject>
#include <QString>
#include <QtGlobal>

template <typename T> T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("%s has no %s named \"%s\"", qPrintable(parent.objectName()),
               T::staticMetaObject.className(), name);
    return child;
}
