#pragma once
// The few file operations that the recording and the files written beside it share: whole
// reads and writes on a descriptor that go on after a signal or a part done, the system's
// text of an error number, and a CSV field in double quotes (RFC 4180).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The system's text of an error number, in the user's language.
QString SystemErrorText(int error);

// Reads size bytes from offset into data; false with errno set when a read fails or the file
// ends first (EIO: it grew shorter while it was read).
bool ReadAt(int fd, std::int64_t offset, std::int64_t size, QByteArray& data);

// Writes all of data, going on after a write that took only a part; the error number when a
// write fails, 0 when all went. written: how much went.
int WriteAll(int fd, std::string_view data, std::size_t& written);

// text as UTF-8 in double quotes, a quote inside doubled.
void AppendCsvQuoted(std::string& out, const QString& text);
