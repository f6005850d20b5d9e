#pragma once

#include <QObject>

// The child `name` of `parent`; a test that names a child the page does not have stops there.
template <typename T>
T *child(QObject *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
