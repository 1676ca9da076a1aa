#pragma once
// A control of a window, found by its object name as the window names it. A control that is
// missing, or is not of the type asked for, stops the test with its name rather than with a
// null pointer.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

template <typename T> T* Child(const QObject& window, const char* name) {
    T* const child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::logic_error(std::string("the window has no control named ") + name +
                               " of the type asked for");
    return child;
}
