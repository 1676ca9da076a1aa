#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TKind = TFileContents::TKind;

// A descriptor, closed when it goes.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return Fd; }
    bool Valid() const { return Fd >= 0; }

private:
    int Fd;
};

TFileContents ReadOpened(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {TKind::Unreadable, {}};
    if (!S_ISREG(st.st_mode))
        return {TKind::NotRegular, {}};
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return {TKind::Regular, data};
        if (n > 0)
            data.append(buffer, qsizetype(n));
        else if (errno != EINTR)
            return {TKind::Unreadable, {}};
    }
}

bool WriteAll(int fd, const QByteArray& data) {
    const char* next = data.constData();
    std::size_t left = std::size_t(data.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        next += n;
        left -= std::size_t(n);
    }
    return true;
}

// Where writing a path lands: a folder, its own links resolved, and the name in it after the
// links the path itself is have been followed (the last of them may lead to nothing yet).
struct TPlace {
    QByteArray Folder;
    QByteArray Name;
};

std::optional<TPlace> FinalPlace(QByteArray path) {
    // As many links as the kernel follows for one path.
    for (int links = 0; links <= 40; ++links) {
        const qsizetype slash = path.lastIndexOf('/');
        TPlace place{slash < 0 ? QByteArray(".") : path.left(std::max<qsizetype>(slash, 1)),
                     path.mid(slash + 1)};
        if (place.Name.isEmpty() || place.Name == "." || place.Name == "..")
            return std::nullopt;
        char* real = ::realpath(place.Folder.constData(), nullptr);
        if (real == nullptr)
            return std::nullopt;
        place.Folder = real;
        std::free(real); // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
        const QByteArray full = place.Folder + (place.Folder.endsWith('/') ? "" : "/") + place.Name;
        struct stat st {};
        if (::lstat(full.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return place;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(full.constData(), target.data(), std::size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return std::nullopt;
        target.truncate(qsizetype(n));
        path = target.startsWith('/') ? target : place.Folder + '/' + target;
    }
    return std::nullopt; // a loop of links
}

// A new file beside the old one under a name nobody has taken; its name in tempName.
int CreateBeside(int folder, const QByteArray& name, mode_t mode, QByteArray& tempName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(folder, tempName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes the new file in the folder and renames it over the name, which must be a regular
// file this process may write, or nothing.
bool ReplaceIn(int folder, const QByteArray& name, const QByteArray& data) {
    // Looked at in the folder already opened: a link or folder put in the path since stays
    // out of the way, and the name itself is not followed.
    struct stat old {};
    const bool exists = ::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists &&
        (!S_ISREG(old.st_mode) || ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0))
        return false;
    QByteArray tempName;
    bool written = false;
    {
        // Unreadable to others until it has the old file's permissions.
        const TDescriptor temp(CreateBeside(folder, name, exists ? 0600 : 0666, tempName));
        if (!temp.Valid())
            return false;
        written = WriteAll(temp.Get(), data);
        if (written && exists) // as the old file was, where this process may say so
            (void)::fchmod(temp.Get(), old.st_mode & 07777);
        written = written && ::fsync(temp.Get()) == 0;
    }
    if (written && ::renameat(folder, tempName.constData(), folder, name.constData()) == 0)
        return true;
    ::unlinkat(folder, tempName.constData(), 0);
    return false;
}

} // namespace

TFileContents ReadRegularFile(const QString& fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return {errno == ENOENT ? TKind::Missing : TKind::Unreadable, {}};
    if (!S_ISREG(st.st_mode))
        return {TKind::NotRegular, {}};
    const TDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid())
        return {errno == ENOENT ? TKind::Missing : TKind::Unreadable, {}};
    return ReadOpened(file.Get());
}

bool ReplaceRegularFile(const QString& fileName, const QByteArray& data) {
    const QFileInfo info(fileName);
    QDir().mkpath(info.absolutePath()); // a first run's folder
    const std::optional<TPlace> place = FinalPlace(QFile::encodeName(info.absoluteFilePath()));
    if (!place)
        return false;
    const TDescriptor folder(::open(place->Folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder.Valid() && ReplaceIn(folder.Get(), place->Name, data);
}
