#include "Settings.h"

#include "Main.h"
#include "SettingsFile.h"
#include "SpectrogramForm.h"
#include "UserApp01Main.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

const QString AddressKey = QStringLiteral("client/address");
const QString PortKey = QStringLiteral("client/port");
const QString UserKey = QStringLiteral("client/user");
const QString CommandKey = QStringLiteral("client/command");
const QString ReadModeKey = QStringLiteral("client/read_mode");
const QString PeriodKey = QStringLiteral("client/period");
const QString ClientPlaceKey = QStringLiteral("places/client");
const QString ConsolePlaceKey = QStringLiteral("places/console");
const QString OscillographPlaceKey = QStringLiteral("places/oscillograph");
const QString SpectrogramPlaceKey = QStringLiteral("places/spectrogram");

constexpr int MaxTextLength = 256;

// A field's text as the user could have typed it into a one-line edit.
std::optional<QString> ReadText(const QSettings& file, const QString& key, bool allowEmpty) {
    const QVariant v = file.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString();
    if ((!allowEmpty && text.isEmpty()) || text.size() > MaxTextLength)
        return std::nullopt;
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return std::nullopt;
    return text;
}

std::optional<int> ReadInt(const QSettings& file, const QString& key, int lowest, int highest) {
    const QVariant v = file.value(key);
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::Int)
        return std::nullopt;
    bool ok = false;
    const int number = v.toString().toInt(&ok);
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

// A place is kept as "x,y" (Qt's own "@Point(x y)" reads a damaged value as 0,0).
QString PlaceText(const QPoint& p) {
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

std::optional<QPoint> ReadPlace(const QSettings& file, const QString& key) {
    static const QRegularExpression form(QStringLiteral("^(-?\\d{1,6}),(-?\\d{1,6})$"));
    const QVariant v = file.value(key);
    QString text;
    if (v.typeId() == QMetaType::QString)
        text = v.toString();
    else if (v.typeId() == QMetaType::QStringList) // written by hand without the quotes
        text = v.toStringList().join(QLatin1Char(','));
    else
        return std::nullopt;
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
}

// A place keeps a window reachable: the corner of its title bar is on a screen there now.
bool OnSomeScreen(const QPoint& place) {
    const QRect corner(place, QSize(40, 20));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(corner))
            return true;
    return false;
}

TStoredSettings ReadValues(const QSettings& file) {
    TStoredSettings s;
    if (file.status() != QSettings::NoError)
        return s;
    s.Address = ReadText(file, AddressKey, false);
    if (const auto port = ReadInt(file, PortKey, 1, 65535))
        s.Port = QString::number(*port);
    s.User = ReadText(file, UserKey, true);
    s.Command = ReadInt(file, CommandKey, 0, 1000);
    s.ReadMode = ReadInt(file, ReadModeKey, 0, 1);
    // The client takes no period under 20 ms.
    if (const auto period = ReadInt(file, PeriodKey, 20, std::numeric_limits<std::int32_t>::max()))
        s.Period = QString::number(*period);
    s.ClientPlace = ReadPlace(file, ClientPlaceKey);
    s.ConsolePlace = ReadPlace(file, ConsolePlaceKey);
    s.OscillographPlace = ReadPlace(file, OscillographPlaceKey);
    s.SpectrogramPlace = ReadPlace(file, SpectrogramPlaceKey);
    return s;
}

void PutValues(QSettings& file, const TStoredSettings& s) {
    auto put = [&](const QString& key, const auto& value) {
        if (value)
            file.setValue(key, *value);
    };
    auto putPlace = [&](const QString& key, const std::optional<QPoint>& place) {
        if (place)
            file.setValue(key, PlaceText(*place));
    };
    put(AddressKey, s.Address);
    put(PortKey, s.Port);
    put(UserKey, s.User);
    put(CommandKey, s.Command);
    put(ReadModeKey, s.ReadMode);
    put(PeriodKey, s.Period);
    putPlace(ClientPlaceKey, s.ClientPlace);
    putPlace(ConsolePlaceKey, s.ConsolePlace);
    putPlace(OscillographPlaceKey, s.OscillographPlace);
    putPlace(SpectrogramPlaceKey, s.SpectrogramPlace);
}

// Qt's INI reading and writing, on a copy of the file's bytes in a folder of this process's
// own: QSettings opens its file by name, again at each sync and whatever it has become, which
// the settings file itself must never be. The copy's bytes after use, or nothing when no copy
// could be made or written.
std::optional<QByteArray> OnScratchCopy(const QByteArray& data,
                                        const std::function<void(QSettings&)>& use) {
    const QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    QFile copy(folder.filePath(QStringLiteral("wingload.ini")));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(data) != data.size())
        return std::nullopt;
    copy.close();
    {
        QSettings ini(copy.fileName(), QSettings::IniFormat);
        use(ini);
        ini.sync();
        if (ini.status() == QSettings::AccessError)
            return std::nullopt;
    }
    if (!copy.open(QIODevice::ReadOnly))
        return std::nullopt;
    return copy.readAll();
}

} // namespace

QString SettingsFileName() {
    // Where QSettings keeps the user's settings of organisation and program "wingload".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/wingload/wingload.ini");
}

TStoredSettings LoadSettings(const QString& fileName) {
    const TFileContents file = ReadRegularFile(fileName);
    if (file.Kind == TFileContents::TKind::NotRegular)
        std::fprintf(stderr,
                     "wingload: %s is not a regular file; the settings start from the defaults\n",
                     qPrintable(fileName));
    TStoredSettings s;
    if (file.Kind == TFileContents::TKind::Regular)
        OnScratchCopy(file.Data, [&](QSettings& ini) { s = ReadValues(ini); });
    return s;
}

bool SaveSettings(const QString& fileName, const TStoredSettings& s) {
    const TFileContents file = ReadRegularFile(fileName);
    if (file.Kind == TFileContents::TKind::NotRegular)
        std::fprintf(stderr, "wingload: %s is not a regular file; the settings are not saved\n",
                     qPrintable(fileName));
    if (file.Kind != TFileContents::TKind::Missing && file.Kind != TFileContents::TKind::Regular)
        return false;
    const std::optional<QByteArray> data =
        OnScratchCopy(file.Data, [&](QSettings& ini) { PutValues(ini, s); });
    return data && ReplaceRegularFile(fileName, *data);
}

void ApplySettings(const TStoredSettings& s, TClientForm& client, TUserApp01Form& console) {
    if (s.Address)
        client.edIP->setText(*s.Address);
    if (s.Port)
        client.edPort->setText(*s.Port);
    if (s.User)
        client.edName->setText(*s.User);
    if (s.Command && *s.Command < client.cbBoxCMD->count())
        client.cbBoxCMD->setCurrentIndex(*s.Command);
    if (s.ReadMode && *s.ReadMode < client.cboBoxReadTimer->count())
        client.cboBoxReadTimer->setCurrentIndex(*s.ReadMode);
    if (s.Period)
        client.edTimerValue->setText(*s.Period); // the client takes it as the timer's period
    if (s.ClientPlace && OnSomeScreen(*s.ClientPlace))
        client.move(*s.ClientPlace);
    if (s.ConsolePlace && OnSomeScreen(*s.ConsolePlace))
        console.move(*s.ConsolePlace);
    if (const auto& p = s.OscillographPlace;
        p && p->x() >= 0 && p->y() >= 0 && p->x() < console.width() && p->y() < console.height()) {
        const TRect& r = console.OscRect;
        console.OscRect =
            Rect(p->x(), p->y(), p->x() + r.Right - r.Left, p->y() + r.Bottom - r.Top);
    }
}

void ApplySpectrogramPlace(const TStoredSettings& s, TSpectrogramForm& spectrogram) {
    if (s.SpectrogramPlace && OnSomeScreen(*s.SpectrogramPlace))
        spectrogram.SetPlace(*s.SpectrogramPlace);
}

TStoredSettings CaptureSettings(const TClientForm& client, const TUserApp01Form& console,
                                const TSpectrogramForm* spectrogram) {
    TStoredSettings s;
    s.Address = client.edIP->text();
    s.Port = client.edPort->text();
    s.User = client.edName->text();
    s.Command = client.cbBoxCMD->currentIndex();
    s.ReadMode = client.cboBoxReadTimer->currentIndex();
    s.Period = client.edTimerValue->text();
    s.ClientPlace = client.pos();
    s.ConsolePlace = console.pos();
    s.OscillographPlace = QPoint(console.OscRect.Left, console.OscRect.Top);
    if (spectrogram)
        s.SpectrogramPlace = spectrogram->Place();
    return s;
}
