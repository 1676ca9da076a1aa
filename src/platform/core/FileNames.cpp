#include "FileNames.h"

QString ExtractFileExt(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? name.mid(dot) : QString();
}

QString ExtractFileDir(const QString& name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash > 0 && name[slash - 1] != QLatin1Char('/'))
        return name.left(slash);
    return name.left(slash + 1);
}

QString UpperAscii(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

bool HasFileExt(const QString& name, const QString& ext) {
    return UpperAscii(ExtractFileExt(name)) == UpperAscii(ext);
}

QString WithFileExt(const QString& name, const QString& ext) {
    return HasFileExt(name, ext) ? name : name + ext;
}
