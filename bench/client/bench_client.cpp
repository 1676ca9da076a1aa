// One complete request cycle of the client window against the simulator on loopback:
// request line, acknowledgement, the 287-byte block, decoding and the log.

#include "Common.h"
#include "Controls.h"
#include "Main.h"
#include "Rec1.h"
#include "Rec1Block.h"
#include "SimProcess.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void BM_ExecuteRequest(benchmark::State& state) {
    SimProcess sim;
    if (!sim.Start()) {
        state.SkipWithError("wingload-sim did not start");
        return;
    }
    TClientForm form;
    form.show();
    form.edIP->setText("127.0.0.1");
    form.edPort->setText(QString::number(sim.Port));
    form.edName->setText(SimProcess::User());
    form.edPSW->setText(sim.Password);
    form.Button1Click();
    if (ControlColor(form.stxtConnect) != clLime) {
        state.SkipWithError("login failed");
        return;
    }
    const QString success = "Команда GET : УСПЕШНО ВЫПОЛНЕНА: ";
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        form.ExecuteRequest(0);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (!form.StatusText(1).startsWith(success)) {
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
    TClientForm form;
    if (state.range(0))
        form.show();
    const QByteArray block = sim::Rec1For(sim::DefaultConfig(), 7);
    std::memcpy(Rec1Buffer.data(), block.constData(), Rec1Size);
    for (auto _ : state) {
        const TMemoBatch batch(form.Memo1); // as the request cycle writes its log
        MemoClear(form.Memo1);
        DecodeRec1(form.Memo1);
        MemoAddLines(form.Memo1, {"Команда GET : УСПЕШНО ВЫПОЛНЕНА: 0 msec.", QString(80, '-')});
    }
}
BENCHMARK(BM_DecodeRec1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The three status repaints of one cycle.
void BM_StatusRepaint(benchmark::State& state) {
    TClientForm form;
    form.show();
    int i = 0;
    for (auto _ : state) {
        form.SetStatus(1, QString("Читаем результат по заявке : SRV:GET:REC1 %1").arg(++i));
        form.StatusBar1->repaint();
    }
}
BENCHMARK(BM_StatusRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
