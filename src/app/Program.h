#pragma once
// The program put together in one place: the dialogs its windows use, the feed of readings,
// the client window, the console, the recorder and the settings. They are made in that order
// and go in the reverse one; inside each window its own order of freeing holds.
//
// Each decoded reading goes from the client window to the feed, whose first subscriber is the
// recorder and second the console, so that a reading is in the recording before the console
// shows it; whatever subscribes later (a test's or a tool's own look at each reading) has it
// after both. A recording that cannot start is reported once the client window is shown; one
// that stops is reported after the reading in hand has gone to every subscriber.
//
// The program's entry makes one and runs it. The soak, the reliability tests and the polling
// benchmark make one with their own dialogs and without the stored settings, and reach the
// windows through it.

#include "ReadingFeed.h"
#include "Recorder.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <optional>

class Dialogs;
class TClientForm;
class TSpectrogramForm;
class TUserApp01Form;

struct TProgramOptions {
    // The dialogs every window uses, which outlive the program; none: Qt's, the program's own.
    Dialogs* UseDialogs = nullptr;
    // The settings of the last run come back into the windows at start, and what the windows
    // hold is saved at the end; false leaves the stored ones as they are (--defaults).
    bool StoredSettings = true;
    // Put into the client's port field over what the settings hold; empty: nothing put.
    QString Port;
    // Every reading is recorded into this file; empty: no recording.
    QString RecordFile;
};

class TProgram {
public:
    // Makes the windows, the console hidden, and puts the settings and the options into them.
    explicit TProgram(const TProgramOptions& options = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Shows the client window; then a recording that was asked for and could not start is
    // reported.
    void Show();
    // Show, then the message loop until the client window closes (it only closes once it is
    // offline), then SaveSettings; the loop's result.
    int Run();
    // What the windows hold now goes into the settings file; false when it could not be
    // written. Without stored settings nothing is written, and the answer is true.
    bool SaveSettings();

    TReadingFeed& Feed() { return Readings; }
    TClientForm& Client() { return *ClientWindow; }
    TUserApp01Form& Console() { return *ConsoleWindow; }
    TRecorder& Recorder() { return SessionRecorder; }
    // The spectrogram window, made on the first call at the place the settings remember and
    // subscribed to the feed from then on; shown and raised. The program frees it first.
    TSpectrogramForm& ShowSpectrogram();
    // The spectrogram window once made, else none.
    TSpectrogramForm* Spectrogram() { return SpectrogramWindow.get(); }
    // The folder of the program file, worked out once; the console looks for its picture there.
    const QString& ProgramDir() const { return Dir; }

private:
    void StartRecording(const QString& fileName);

    std::unique_ptr<Dialogs> OwnDialogs; // when none were given
    Dialogs& Messages;
    const QString Dir;
    const bool StoredSettings;
    const QString SettingsFile;
    TReadingFeed Readings;
    std::unique_ptr<TClientForm> ClientWindow;
    std::unique_ptr<TUserApp01Form> ConsoleWindow;
    TRecorder SessionRecorder;
    QString RecordRefusal; // the message for a recording that could not start
    TReadingFeed::TToken RecorderToken = 0;
    TReadingFeed::TToken ConsoleToken = 0;
    // Last made, first freed: taken off the feed before it goes.
    std::optional<QPoint> StoredSpectrogramPlace;
    std::unique_ptr<TSpectrogramForm> SpectrogramWindow;
    TReadingFeed::TToken SpectrogramToken = 0;
};
