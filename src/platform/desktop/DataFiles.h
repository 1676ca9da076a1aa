#pragma once
// Where the program finds the data files it ships, such as the aircraft picture. A copy beside
// the program comes first, as the build folder and an unpacked copy keep them; then the data
// folder of the installation the program runs from (for an installation moved to another
// prefix), the data folder compiled in, and the user's and the system's XDG data folders, each
// under "wingload/". A loader reports a missing file itself, so where no place holds the file
// the answer is the place beside the program: that is the one its message names.

#include <QString>
#include <QStringList>

// The aircraft picture under a data folder.
inline const QString AircraftPictureName = QStringLiteral("PICTUREs/destroyer01.jpg");

// Every place looked at for relativeName, in order and without repeats. The first is
// programDir + "/" + relativeName exactly as given; the others are cleaned absolute paths.
QStringList DataFilePlaces(const QString& programDir, const QString& relativeName);

// The first of DataFilePlaces that is an existing file (a folder of that name does not count);
// the first place when none is.
QString FindDataFile(const QString& programDir, const QString& relativeName);

// The aircraft picture the console loads, for the program in programDir (ProgramDir).
QString AircraftPicturePath(const QString& programDir);
