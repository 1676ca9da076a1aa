#include "DataFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef WL_INSTALL_FULL_DATADIR
#error "WL_INSTALL_FULL_DATADIR: the data folder of the installation, set by the build"
#endif
#ifndef WL_DATADIR_FROM_BINDIR
#error "WL_DATADIR_FROM_BINDIR: the data folder seen from the program's folder, set by the build"
#endif

namespace {

const QString& DataSubfolder() {
    static const QString name = QStringLiteral("wingload");
    return name;
}

void AddPlace(QStringList& places, const QString& dataDir, const QString& relativeName) {
    if (dataDir.isEmpty())
        return;
    const QString place = QDir::cleanPath(dataDir + QLatin1Char('/') + DataSubfolder() +
                                          QLatin1Char('/') + relativeName);
    if (!places.contains(place))
        places.append(place);
}

} // namespace

QStringList DataFilePlaces(const QString& programDir, const QString& relativeName) {
    QStringList places{programDir + QLatin1Char('/') + relativeName};
    AddPlace(places, programDir + QLatin1Char('/') + QString::fromUtf8(WL_DATADIR_FROM_BINDIR),
             relativeName);
    AddPlace(places, QString::fromUtf8(WL_INSTALL_FULL_DATADIR), relativeName);
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        AddPlace(places, dir, relativeName);
    return places;
}

QString FindDataFile(const QString& programDir, const QString& relativeName) {
    const QStringList places = DataFilePlaces(programDir, relativeName);
    for (const QString& place : places)
        if (QFileInfo(place).isFile())
            return place;
    return places.first();
}

QString AircraftPicturePath(const QString& programDir) {
    return FindDataFile(programDir, AircraftPictureName);
}
