// One complete request cycle of the client window against the simulator on loopback:
// request line, acknowledgement, the 287-byte block, decoding and the log.

#include "ClientMatchers.h"
#include "Common.h"
#include "Dialogs.h"
#include "Main.h"
#include "ReadingFeed.h"
#include "Rec1.h"
#include "Rec1Block.h"
#include "Rec1Decode.h"
#include "SimProcess.h"
#include "StatusPanel.h"
#include "TextFormat.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The display is reached as the program reaches it: chosen before the application object,
// which the benchmarks' shared main creates.
const bool DisplayChosen = (ChooseDisplayTransfer(), true);

// The client window alone: its readings go to a feed nobody takes them from, its messages to
// Qt's dialogs.
struct TClientWindow {
    QtDialogs Dialogs;
    TReadingFeed Feed;
    TClientForm Form{Feed, Dialogs};
};

void BM_ExecuteRequest(benchmark::State& state) {
    SimProcess sim;
    TClientWindow window;
    TClientForm& form = window.Form;
    form.show();
    if (!StartAndLogIn(sim, form)) {
        state.SkipWithError("wingload-sim did not start or refused the login");
        return;
    }
    const QString success = "Команда GET : УСПЕШНО ВЫПОЛНЕНА: ";
    std::vector<double> micros;
    micros.reserve(1 << 16);
    while (state.KeepRunning()) {
        const auto start = std::chrono::steady_clock::now();
        form.ExecuteRequest(0);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (!form.StatusText(TStatusPanel::Operation).startsWith(success)) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
    form.Button2Click();
}
BENCHMARK(BM_ExecuteRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The decoding and the log alone, on the client window's own memo, hidden and shown.
void BM_DecodeRec1(benchmark::State& state) {
    TClientWindow window;
    TClientForm& form = window.Form;
    if (state.range(0))
        form.show();
    const QByteArray block = sim::Rec1For(sim::DefaultConfig(), 7);
    std::memcpy(form.Rec1Buffer.data(), block.constData(), Rec1Size);
    while (state.KeepRunning()) {
        const TMemoBatch batch(form.Memo1); // as the request cycle writes its log
        MemoClear(form.Memo1);
        DecodeRec1(form.Rec1Buffer, form.Reading, form.Memo1, window.Feed);
        MemoAddLines(form.Memo1, {"Команда GET : УСПЕШНО ВЫПОЛНЕНА: 0 msec.", QString(80, '-')});
    }
}
BENCHMARK(BM_DecodeRec1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The simulator's readings, one block after another, as polling brings them.
std::vector<QByteArray> Readings(int count) {
    std::vector<QByteArray> blocks;
    blocks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        blocks.push_back(sim::Rec1For(sim::DefaultConfig(), std::uint64_t(i)));
    return blocks;
}

// The same with a new reading every time, so that the values' lines of the log change and are
// drawn again, as they are when polling: hidden, then shown and painted as the event loop
// paints it after a request.
void BM_DecodeNewReading(benchmark::State& state) {
    TClientWindow window;
    TClientForm& form = window.Form;
    if (state.range(0)) {
        form.show();
        QCoreApplication::processEvents();
    }
    const std::vector<QByteArray> blocks = Readings(500);
    std::size_t next = 0;
    while (state.KeepRunning()) {
        const QByteArray& block = blocks[next++ % blocks.size()];
        std::memcpy(form.Rec1Buffer.data(), block.constData(), Rec1Size);
        {
            const TMemoBatch batch(form.Memo1);
            MemoClear(form.Memo1);
            DecodeRec1(form.Rec1Buffer, form.Reading, form.Memo1, window.Feed);
            MemoAddLines(form.Memo1,
                         {"Команда GET : УСПЕШНО ВЫПОЛНЕНА: 0 msec.", QString(80, '-')});
        }
        if (state.range(0))
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}
BENCHMARK(BM_DecodeNewReading)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The general text of the readings' values, which the log shows twelve of per reading.
void BM_FloatToStr(benchmark::State& state) {
    std::vector<Extended> values;
    for (const QByteArray& block : Readings(100)) {
        TRec1Block rec1Buffer{};
        std::memcpy(rec1Buffer.data(), block.constData(), Rec1Size);
        const TReading reading = ReadingFromRec1(rec1Buffer);
        values.insert(values.end(), reading.Values.begin(), reading.Values.end());
    }
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FloatToStr(values[next++ % values.size()]));
}
BENCHMARK(BM_FloatToStr)->Unit(benchmark::kNanosecond);

// One progress repaint of the request cycle: the text of the last operation's panel, painted
// at once. The cycle's own texts come back on every reading; a new text every time is the
// worst case.
void BM_StatusRepaint(benchmark::State& state) {
    TClientWindow window;
    TClientForm& form = window.Form;
    form.show();
    QCoreApplication::processEvents(); // shown and painted once, as the window is when polling
    auto* panel =
        static_cast<TStatusBarPanel*>(form.StatusBar1->findChild<QLabel*>("StatusBar1Panel1"));
    const QStringList cycle{"Отправим на сервер заявку : SRV:GET:REC1",
                            "Читаем квитанцию по заявке : SRV:GET:REC1",
                            "Читаем результат по заявке : SRV:GET:REC1"};
    int i = 0;
    while (state.KeepRunning()) {
        form.SetStatus(TStatusPanel::Operation,
                       state.range(0) ? cycle[i++ % 3] : QString("Новый текст %1").arg(++i));
        panel->RepaintText();
    }
}
BENCHMARK(BM_StatusRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
