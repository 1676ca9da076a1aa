#pragma once
// The settings file's bytes on disk, read and written so that nothing but a regular file is
// ever opened or replaced. The name may be a link (followed, and kept); what it ends at may
// also be a FIFO, a device, a socket or a folder, put there by hand or by someone else: opening
// a FIFO waits for a writer for ever (the program would never start, or never end), and a new
// file renamed over a device node destroys the node (as root, a system's device).

#include <QByteArray>
#include <QString>

struct TFileContents {
    enum class TKind {
        Missing,    // nothing there, or a link to nothing yet
        Regular,    // Data holds the file's bytes
        NotRegular, // a FIFO, device, socket or folder: not opened
        Unreadable, // a regular file this process may not read, or a failed read
    };
    TKind Kind = TKind::Missing;
    QByteArray Data;
};

// Looks at what the name ends at before opening it, and opens only a regular file; the open
// cannot wait (should a FIFO have taken the file's place since the look) and what it opened
// is looked at again.
TFileContents ReadRegularFile(const QString& fileName);

// Puts data in place of the file, or of what its links end at (the links stay), as a whole: a
// new file in the same folder, given the old one's permissions, renamed over it. Makes the
// file's own folder when missing. False, with nothing changed, when the name ends at anything
// but a regular file or nothing, when the file may not be written, or when the write fails.
bool ReplaceRegularFile(const QString& fileName, const QByteArray& data);
