/*
 * Joins the windows, the recorder and the broker clients through one feed of readings, runs the
 * message loop and takes the whole apart again. The constructor makes the parts and then connects
 * them with callbacks that hold bare pointers, so the destructor must undo those connections
 * before the objects go. A recording that cannot start while the constructor runs leaves its
 * message in a member, which Show reports once the main window is visible. Settings are applied at
 * construction and captured from the windows after the loop ends.
 */
#include "Program.h"

#include "Common.h"
#include "Dialogs.h"
#include "Main.h"
#include "MqttPublisher.h"
#include "MqttSubscriber.h"
#include "Settings.h"
#include "SpectrogramForm.h"
#include "UserApp01Main.h"

#include <QApplication>
#include <QLineEdit>
#include <QWindow>

namespace {

// Null when the caller brought its own dialogs, so that the program frees only the ones it made.
std::unique_ptr<Dialogs> OwnDialogsUnless(Dialogs* given) {
    return given ? nullptr : std::make_unique<QtDialogs>();
}

} // namespace

// The initialisers depend on the members' order in the class: Messages may refer to *OwnDialogs,
// and SettingsFile tests StoredSettings. Moving either declaration up would read a member not yet
// initialised.
TProgram::TProgram(const TProgramOptions& options)
    : OwnDialogs(OwnDialogsUnless(options.UseDialogs)),
      Messages(options.UseDialogs ? *options.UseDialogs : *OwnDialogs), Dir(GetProgramDir()),
      StoredSettings(options.StoredSettings && !options.Subscribe),
      SettingsFile(StoredSettings ? SettingsFileName() : QString()) {
    if (!options.Subscribe)
        ClientWindow = std::make_unique<TClientForm>(Readings, Messages);
    // Created hidden; the client's "Открыть" shows it, and closing it only hides it.
    ConsoleWindow = std::make_unique<TUserApp01Form>(Messages, Dir);

    // StoredSettings is false in a viewer, so ClientWindow exists whenever this block runs.
    if (StoredSettings) {
        const TStoredSettings stored = LoadSettings(SettingsFile);
        ApplySettings(stored, *ClientWindow, *ConsoleWindow);
        StoredSpectrogramPlace = stored.SpectrogramPlace;
    }
    // Must follow ApplySettings, which would otherwise overwrite the port from the command line.
    if (ClientWindow && !options.Port.isEmpty())
        ClientWindow->edPort->setText(options.Port);
    SessionRecorder.OnFailure = [this](const QString& message) {
        Messages.Message(TMsgKind::mtError, message);
    };
    if (!options.RecordFile.isEmpty())
        StartRecording(options.RecordFile);

    RecorderToken = SubscribeRecorder(Readings, SessionRecorder);
    ConsoleToken = Readings.Subscribe([console = ConsoleWindow.get()](const TReading& reading) {
        console->ShowReading(reading);
    });
    if (options.Publish && ClientWindow)
        StartPublishing(*options.Publish);
    if (options.Subscribe)
        StartViewing(*options.Subscribe);
    if (ClientWindow)
        ClientWindow->ShowConsole = [console = ConsoleWindow.get()] {
            console->show();
            console->raise();
            console->activateWindow();
        };
    ConsoleWindow->SetShowSpectrogram([this] { ShowSpectrogram(); });
    // The window is looked up at each call, since it may not exist yet. Changes before then are
    // dropped; ShowSpectrogram passes the current selection when it makes the window.
    ConsoleWindow->OnFollowedHarmonic = [this](std::int32_t sensor, std::int32_t harmonic) {
        if (SpectrogramWindow)
            SpectrogramWindow->SetFollowedHarmonic(sensor, harmonic);
    };
}

TProgram::~TProgram() {
    ConsoleWindow->OnFollowedHarmonic = nullptr;
    ConsoleWindow->SetShowSpectrogram(nullptr);
    // The subscription holds a bare pointer to the window, so it goes before the window is freed.
    Readings.Unsubscribe(SpectrogramToken);
    SpectrogramWindow.reset();
    StopBroker();
    Readings.Unsubscribe(ConsoleToken);
    Readings.Unsubscribe(RecorderToken);
    SessionRecorder.Close();
    if (ClientWindow)
        ClientWindow->ShowConsole = nullptr;
    // The rest goes in the reverse order of its making: the recorder, the console, the client
    // window, the feed and the dialogs.
}

TSpectrogramForm& TProgram::ShowSpectrogram() {
    if (!SpectrogramWindow) {
        SpectrogramWindow = std::make_unique<TSpectrogramForm>(Messages);
        // Only the place is filled in, as a carrier for ApplySpectrogramPlace. It is empty when no
        // stored settings were loaded.
        TStoredSettings stored;
        stored.SpectrogramPlace = StoredSpectrogramPlace;
        ApplySpectrogramPlace(stored, *SpectrogramWindow);
        SpectrogramWindow->SetFollowedHarmonic(ConsoleWindow->SelectedSensorIndex(),
                                               ConsoleWindow->SelectedHarmonicIndex());
        SpectrogramToken =
            Readings.Subscribe([window = SpectrogramWindow.get()](const TReading& reading) {
                window->AddReading(reading);
            });
    }
    SpectrogramWindow->show();
    SpectrogramWindow->raise();
    SpectrogramWindow->activateWindow();
    return *SpectrogramWindow;
}

void TProgram::StartRecording(const QString& fileName) {
    QString reason;
    if (!SessionRecorder.Open(fileName, reason))
        RecordRefusal = TRecorder::OpenFailureText(fileName, reason);
}

void TProgram::Show() {
    QWidget& main = ClientWindow ? static_cast<QWidget&>(*ClientWindow) : *ConsoleWindow;
    main.show();
    if (!BrokerRefusal.isEmpty())
        Messages.Message(TMsgKind::mtError, BrokerRefusal);
    if (!RecordRefusal.isEmpty())
        Messages.Message(TMsgKind::mtError, RecordRefusal);
}

int TProgram::Run() {
    // Show comes first because windowHandle() is null until the window has its native window,
    // which showing it creates.
    Show();
    WatchMainWindow();
    const int result = QApplication::exec();
    // The windows outlive the loop, hidden or not, so their contents can still be captured here.
    SaveSettings();
    return result;
}

void TProgram::WatchMainWindow() {
    // Closing the main window ends the program, whatever other windows are open.
    QWidget& main = ClientWindow ? static_cast<QWidget&>(*ClientWindow) : *ConsoleWindow;
    QObject::connect(main.windowHandle(), &QWindow::visibleChanged, qApp, [](bool visible) {
        if (!visible)
            QApplication::quit();
    });
}

bool TProgram::SaveSettings() {
    // Having nothing to save counts as success. The leading :: selects the free function; without
    // it the name would find this method.
    return !StoredSettings || !ClientWindow ||
           ::SaveSettings(SettingsFile,
                          CaptureSettings(*ClientWindow, *ConsoleWindow, SpectrogramWindow.get()));
}
