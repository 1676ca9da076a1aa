#include "ProgramWindows.h"

#include "ClientMatchers.h"
#include "Common.h"
#include "FindControl.h"
#include "ImageControl.h"
#include "Rec1Block.h"
#include "Rec1Builder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

namespace {

QImage PictureOf(ImageControl* image) {
    return image && image->PictureBitmap() ? image->PictureBitmap()->Image().copy() : QImage();
}

template <typename T> bool Differ(const T& a, const T& b) {
    return !(a == b);
}

// The test's dialogs, and neither the settings of an earlier run nor a save of them.
TProgramOptions TestOptions(Dialogs& dialogs) {
    TProgramOptions options;
    options.UseDialogs = &dialogs;
    options.StoredSettings = false;
    return options;
}

} // namespace

std::vector<Extended> History(TOscillograph& osc) {
    std::vector<Extended> values;
    if (osc.Queue->Count > 0 && osc.Queue->Seek('H'))
        for (int i = 0; i < osc.Queue->Count; ++i) {
            values.push_back(osc.Queue->Current());
            osc.Queue->Seek('N');
        }
    return values;
}

QString TReadingState::Differences(const TReadingState& o) const {
    QStringList parts;
    const auto note = [&](bool differs, const char* what) {
        if (differs)
            parts << QString::fromLatin1(what);
    };
    note(Differ(Rec1, o.Rec1), "Rec1Buffer");
    note(Differ(Stamp, o.Stamp) || Differ(Values, o.Values), "Reading");
    note(Differ(Gauges, o.Gauges), "gauges");
    note(Differ(FloatingHistory, o.FloatingHistory) || Differ(FloatingLast, o.FloatingLast),
         "floating oscillograph");
    note(Differ(FillIndex, o.FillIndex) || Differ(Samples, o.Samples), "spectrum window");
    note(Differ(Spectrum, o.Spectrum), "spectrum");
    note(Differ(HarmonicHistory, o.HarmonicHistory), "harmonic history");
    note(Differ(Extracts, o.Extracts), "PrBarExtracts");
    note(Differ(Picture, o.Picture), "gauge picture");
    note(Differ(FloatingPicture, o.FloatingPicture), "floating oscillograph picture");
    note(Differ(Texts, o.Texts), "texts");
    return parts.join(", ");
}

TProgramWindows::TProgramWindows(Dialogs& dialogs)
    : Program(TestOptions(dialogs)), Client(Program.Client()), Console(Program.Console()) {
    // After the console, which the program subscribed first.
    Program.Feed().Subscribe([this](const TReading&) { ReadingTaken(); });
    Client.Button4Click();
    Console.SetOscilographIndex(0); // "Включить": the floating oscillograph follows sensor 0
    // After the client's own handler, which was connected first.
    QObject::connect(Client.Timer2, &QTimer::timeout, &Client, [this] {
        ++Ticks;
        const QString status = Client.StatusText(TStatusPanel::Operation);
        TickStatuses << status;
        if (Readings > 0 && !Failure && !IsSuccessLine(status))
            Failure = TFailure{status, Readings, State(), LastGood};
    });
}

TProgramWindows::~TProgramWindows() = default;

TReadingState TProgramWindows::State() {
    TReadingState s;
    s.Rec1 = Rec1BufferBytes(Client.Rec1Buffer);
    s.Stamp = Client.Reading.Stamp;
    s.Values.assign(Client.Reading.Values.begin(), Client.Reading.Values.end());
    for (const TScopeEntry& e : Console.Registry()) {
        if (e.LineScope())
            s.Gauges.insert(s.Gauges.end(),
                            {e.LineScope()->Value, Extended(e.LineScope()->SampleCount),
                             e.LineScope()->SampleSum});
        if (e.RingScope())
            s.Gauges.insert(s.Gauges.end(),
                            {e.RingScope()->Value, Extended(e.RingScope()->SampleCount),
                             e.RingScope()->SampleSum});
    }
    if (Console.FloatingOscillograph()) {
        s.FloatingHistory = History(*Console.FloatingOscillograph());
        s.FloatingLast = Console.FloatingOscillograph()->LastValue;
        s.FloatingPicture = PictureOf(Console.FloatingOscillograph()->Image.get());
    }
    s.FillIndex = Console.SpectrumWindow().FillIndex;
    s.Samples = Console.SpectrumWindow().Samples;
    for (int k = 0; k < Console.SpectrumWindow().Spectrum.Length(); ++k)
        s.Spectrum.insert(s.Spectrum.end(), {Console.SpectrumWindow().Spectrum[k].Amp,
                                             Console.SpectrumWindow().Spectrum[k].Phase});
    s.HarmonicHistory = History(*Console.HarmonicHistory());
    s.Extracts = Child<QProgressBar>(Console, "PrBarExtracts")->value();
    s.Picture = PictureOf(Child<ImageControl>(Console, "Image1"));
    s.Texts << Child<QLabel>(Console, "StTxtFullTime")->text()
            << Child<QLabel>(Console, "StTxtDFTTime")->text();
    if (Console.FloatingOscillograph())
        s.Texts << Console.FloatingOscillograph()->ValueLabel->text()
                << Console.FloatingOscillograph()->Title;
    return s;
}

void TProgramWindows::ReadingTaken() {
    const TReading& reading = Client.Reading;
    ++Readings;
    bool ok = false;
    const std::uint64_t seq = reading.Stamp.toULongLong(&ok);
    const sim::TValues want = sim::SimReading(Config, seq);
    QString wrong;
    if (!ok)
        wrong = QStringLiteral("no sequence number in the stamp");
    else if (Rec1BufferBytes(Client.Rec1Buffer) != sim::Rec1For(Config, seq))
        wrong = QStringLiteral("Rec1Buffer is not the block served");
    for (int i = 0; wrong.isEmpty() && i < Rec1ValueCount; ++i) {
        // The reading is extended precision: the nearest to the text, not to the double.
        if (reading.Values[std::size_t(i)] != sim::ValueAsRead(want[std::size_t(i)]))
            wrong = QStringLiteral("value %1 is %2, not %3")
                        .arg(i)
                        .arg(double(reading.Values[std::size_t(i)]), 0, 'g', 17)
                        .arg(QString::fromLatin1(sim::ValueText(want[std::size_t(i)])));
    }
    if (!wrong.isEmpty())
        Mismatches << QStringLiteral("reading %1 (stamp \"%2\"): %3")
                          .arg(Readings)
                          .arg(reading.Stamp, wrong);
    Stamps << reading.Stamp;
    SelectedValues.push_back(reading.Values[std::size_t(Console.SelectedSensorIndex())]);
    LastGood = State();
    if (OnReading)
        OnReading();
}

void TProgramWindows::StartPolling() {
    Client.edTimerValue->setText("20");
    Client.cboBoxReadTimer->setCurrentIndex(1);
}

void TProgramWindows::StopPolling() {
    Client.cboBoxReadTimer->setCurrentIndex(0);
}
