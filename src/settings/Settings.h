#pragma once
// What the program remembers between runs, in "wingload/wingload.ini" of the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config): the client window's server address,
// port, user name, command, reading mode and period, and the places of the client window, the
// console, the floating oscillograph and the spectrogram window. Never the password.
//
// A value that is missing, or that the file holds in a form it cannot have been saved in,
// leaves the window as it makes itself (the program's defaults); a file that does not read as
// INI at all gives the defaults for everything.
//
// Only a regular file is read or written (SettingsFile.h): a settings name that is, or links
// to, a FIFO, a device, a socket or a folder gives the defaults, and no save replaces it. A link
// to a regular file, or to none yet, is followed and stays.

#include <QPoint>
#include <QString>

#include <optional>

class TClientForm;
class TSpectrogramForm;
class TUserApp01Form;

struct TStoredSettings {
    std::optional<QString> Address;
    std::optional<QString> Port;
    std::optional<QString> User;
    std::optional<int> Command;  // index of cbBoxCMD
    std::optional<int> ReadMode; // index of cboBoxReadTimer
    std::optional<QString> Period;
    std::optional<QPoint> ClientPlace;
    std::optional<QPoint> ConsolePlace;
    std::optional<QPoint> OscillographPlace; // top left of the next floating oscillograph
    std::optional<QPoint> SpectrogramPlace;
};

// The program's settings file, without looking at it.
QString SettingsFileName();

// What the file holds; the defaults for everything when it is missing, cannot be read or is not
// a regular file (then one line on stderr says so).
TStoredSettings LoadSettings(const QString& fileName);
// Writes the settings into the file, keeping the other values it holds. False, with the file as
// it was, when it could not be written or is not a regular file (one line on stderr then).
bool SaveSettings(const QString& fileName, const TStoredSettings& settings);

// Puts what was stored into the windows; what was not stored, or does not fit them (a place
// off every screen), stays as the windows made it.
void ApplySettings(const TStoredSettings& settings, TClientForm& client, TUserApp01Form& console);
// What the windows hold now, for the next run; without a spectrogram window (it is made when
// first opened) its place is none, and the one the file holds stays there.
TStoredSettings CaptureSettings(const TClientForm& client, const TUserApp01Form& console,
                                const TSpectrogramForm* spectrogram = nullptr);
// Puts the stored place into the spectrogram window when it is on a screen now.
void ApplySpectrogramPlace(const TStoredSettings& settings, TSpectrogramForm& spectrogram);
