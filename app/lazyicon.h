// An icon read from its file when it is first drawn or measured, not when it
// is made: a menu's icons are not drawn until the menu opens.
#ifndef LAZYICON_H
#define LAZYICON_H

#include <QIcon>
#include <QString>

// The icon QIcon(file) gives for a PNG file, read from the file when it is
// first drawn or measured.
QIcon lazyIcon(const QString &file);

#endif // LAZYICON_H
