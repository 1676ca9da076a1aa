#include "Cp1251.h"

#include <QFile>
#include <QSaveFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

// One conversion direction, opened on first use and kept for the run.
class Converter {
public:
    Converter(const char* to, const char* from) : Cd(iconv_open(to, from)) {
        if (!Valid())
            qWarning("iconv cannot convert %s to %s", from, to);
    }
    ~Converter() {
        if (Valid())
            iconv_close(Cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return Cd != iconv_t(-1); }

    // Converts all of `in`; an input sequence the target cannot hold becomes `replacement`
    // and the conversion goes on after it. `skip` tells how long that input sequence is.
    template <typename Skip>
    QByteArray Run(const QByteArray& in, const QByteArray& replacement, Skip skip) {
        QByteArray out;
        out.reserve(in.size() * 2 + 16);
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = size_t(in.size());
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(Cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, qsizetype(dst - buf));
            if (r != size_t(-1))
                break;
            if (errno == E2BIG)
                continue;
            // EILSEQ (no code in the target, or a broken sequence) or EINVAL (cut short).
            const size_t n = std::min(srcLeft, std::max<size_t>(1, skip(src, srcLeft)));
            src += n;
            srcLeft -= n;
            out.append(replacement);
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t Cd;
};

// Length of the UTF-8 sequence that starts at p.
size_t Utf8Length(const char* p, size_t left) {
    const unsigned char c = static_cast<unsigned char>(*p);
    size_t n = 1;
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    size_t i = 1;
    while (i < n && i < left && (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

Converter& Encoder() {
    static Converter c("WINDOWS-1251", "UTF-8");
    return c;
}

Converter& Decoder() {
    static Converter c("UTF-8", "WINDOWS-1251");
    return c;
}

} // namespace

QByteArray ToCp1251(const QString& text) {
    Converter& c = Encoder();
    if (!c.Valid()) {
        // Without the converter only ASCII survives; everything else is marked.
        QByteArray out(text.size(), '?');
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i].unicode() < 128)
                out[i] = char(text[i].unicode());
        return out;
    }
    return c.Run(text.toUtf8(), QByteArrayLiteral("?"), Utf8Length);
}

QString FromCp1251(const QByteArray& bytes) {
    Converter& c = Decoder();
    if (!c.Valid()) {
        QString out(bytes.size(), QLatin1Char('?'));
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) < 128)
                out[i] = QLatin1Char(bytes[i]);
        return out;
    }
    // 0x98 is the one byte without a character; it reads as '?'.
    return QString::fromUtf8(
        c.Run(bytes, QByteArrayLiteral("?"), [](const char*, size_t) { return size_t(1); }));
}

bool SaveLinesCp1251(const QString& fileName, const QStringList& lines) {
    QByteArray data;
    for (const QString& line : lines) {
        data += ToCp1251(line);
        data += "\r\n";
    }
    // The old file stays whole until the new one is complete.
    QSaveFile file(fileName);
    // A writable file in a folder we may not create files in is still written, in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The data may still wait in the file's buffer, and commit() does not report a buffer that
    // fails to reach the disk (a full disk, a size limit): it would put a cut file in place of
    // the old one. Only a flush that succeeds shows that the new file is whole.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool LoadTextCp1251(const QString& fileName, QString& text) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    text = FromCp1251(data);
    return true;
}

void ForEachTextLine(QStringView text, const std::function<void(QStringView)>& f) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        f(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        f(text.mid(start));
}

bool LoadLinesCp1251(const QString& fileName, QStringList& lines) {
    QString text;
    if (!LoadTextCp1251(fileName, text))
        return false;
    QStringList result;
    ForEachTextLine(text, [&result](QStringView line) { result.append(line.toString()); });
    lines = result;
    return true;
}
