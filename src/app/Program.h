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
// With a broker to publish to, the publisher is the feed's third subscriber: a reading goes to
// the broker once it is recorded and shown, and the client window's link state goes there too.
// With a broker to subscribe to, the program is a viewer: no client window and no polling; the
// readings the subscriber receives go into the feed (so to the recorder and the console), the
// console is the main window, its title says whose readings it shows, and the stored settings
// are neither read nor written (they are the client window's). A broker client that cannot be
// made is reported once the main window is shown.
//
// The program's entry makes one and runs it. The soak, the reliability tests and the polling
// benchmark make one with their own dialogs and without the stored settings, and reach the
// windows through it.

#include "BrokerOptions.h"
#include "ReadingFeed.h"
#include "Recorder.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Dialogs;
class TClientForm;
class TMqttPublisher;
enum class TcpStatus;
class TMqttSubscriber;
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
    // Every reading is also published to this broker; none: not published.
    std::optional<TBrokerOptions> Publish;
    // The program is a viewer of what is published under this broker's prefix; none: it polls.
    std::optional<TBrokerOptions> Subscribe;
};

class TProgram {
public:
    // Makes the windows, the console hidden, and puts the settings and the options into them.
    explicit TProgram(const TProgramOptions& options = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Shows the client window (in a viewer, the console); then a broker client that could not
    // be made is reported, and a recording that was asked for and could not start is
    // reported.
    void Show();
    // Show, then the message loop until the client window closes (it only closes once it is
    // offline), or in a viewer the console, then SaveSettings; the loop's result.
    int Run();
    // What the windows hold now goes into the settings file; false when it could not be
    // written. Without stored settings nothing is written, and the answer is true.
    bool SaveSettings();

    TReadingFeed& Feed() { return Readings; }
    // Not in a viewer.
    TClientForm& Client() { return *ClientWindow; }
    TUserApp01Form& Console() { return *ConsoleWindow; }
    TRecorder& Recorder() { return SessionRecorder; }
    // The spectrogram window, made on the first call at the place the settings remember and
    // subscribed to the feed from then on; shown and raised. The program frees it first. The
    // console's "Спектрограмма" button calls it, and the window marks the harmonic the console
    // follows, from when it is made and on every change.
    TSpectrogramForm& ShowSpectrogram();
    // The spectrogram window once made, else none.
    TSpectrogramForm* Spectrogram() { return SpectrogramWindow.get(); }
    // The folder of the program file, worked out once; the console looks for its picture there.
    const QString& ProgramDir() const { return Dir; }
    bool IsViewer() const { return !ClientWindow; }
    // The broker clients; null when not asked for, or when they could not be made.
    TMqttPublisher* Publisher() const { return BrokerPublisher.get(); }
    TMqttSubscriber* Subscriber() const { return BrokerSubscriber.get(); }
    // In a viewer: the source's session and whether it is online, as its retained presence
    // last said; false until one came (the subscription is in place once one has).
    bool SourceOnline() const { return SourceIsOnline; }
    const std::string& SourceSession() const { return SourceSessionId; }

private:
    void StartRecording(const QString& fileName);
    // ProgramBroker.cpp: the publisher after the console, with the client's link state; or
    // the subscriber feeding the feed, and the console's title.
    void StartPublishing(const TBrokerOptions& options);
    void StartViewing(const TBrokerOptions& options);
    void StopBroker();
    void WatchMainWindow();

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
    std::unique_ptr<TMqttPublisher> BrokerPublisher;
    std::unique_ptr<TMqttSubscriber> BrokerSubscriber;
    TReadingFeed::TToken PublisherToken = 0;
    // The client's own handler of its link's state, which the publisher's follows.
    std::function<void(TcpStatus, const QString&)> ClientStatusHandler;
    bool SourceIsOnline = false;
    std::string SourceSessionId;
    QString BrokerRefusal; // the message for a broker client that could not be made
    // Last made, first freed: taken off the feed before it goes.
    std::optional<QPoint> StoredSpectrogramPlace;
    std::unique_ptr<TSpectrogramForm> SpectrogramWindow;
    TReadingFeed::TToken SpectrogramToken = 0;
};
