/*
 * Reads and writes loop until the whole size is done, retrying calls broken off by a signal, and
 * the text helpers turn error numbers and CSV fields into their written form.
 */
#include "FileLines.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool ReadAt(int fd, std::int64_t offset, std::int64_t size, QByteArray& data) {
    // Sized up front, so after a failure data still has the full size, with only its first done
    // bytes read.
    data.resize(qsizetype(size));
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, data.data() + done, std::size_t(size - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            // A read at the end of the file is no error to the system and leaves errno unset.
            errno = EIO; // the file grew shorter while it was read
            return false;
        }
        done += got;
    }
    return true;
}

int WriteAll(int fd, std::string_view data, std::size_t& written) {
    written = 0;
    while (written < data.size()) {
        // If 60 of 100 bytes go and the next call fails, written is 60, which tells the caller how
        // much to take back.
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += std::size_t(n);
    }
    return 0;
}

void AppendCsvQuoted(std::string& out, const QString& text) {
    out += '"';
    // Going byte by byte is sound, as no byte of a longer UTF-8 character equals a quote: a"b
    // becomes "a""b".
    for (const char c : text.toUtf8()) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}
