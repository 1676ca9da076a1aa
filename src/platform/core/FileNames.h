#pragma once
// File-name parts as the program's dialogs and loaders use them. The extension runs from the
// last dot of the last path part on, dot included; letter case is compared in ASCII only, so
// no locale can change which names a test accepts.

#include <QString>

// The extension with its dot ("a/b.tar.gz" gives ".gz"); empty when the file part has no dot.
QString ExtractFileExt(const QString& name);
// The folder part without its trailing separator, except for the root itself; empty when the
// name has no folder.
QString ExtractFileDir(const QString& name);
// The letters a to z turned into capitals, every other character kept.
QString UpperAscii(QString text);
// True when the name's extension equals ext ("." included) without regard to ASCII case.
bool HasFileExt(const QString& name, const QString& ext);
// The name unchanged when it already has the extension ext in any letter case, else the name
// with ext appended (behind any other extension: "a.dat" gives "a.dat.txt").
QString WithFileExt(const QString& name, const QString& ext);
