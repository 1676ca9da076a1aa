// Not a test: writes the drawing script of every gauge scene into a folder, for the
// reference drawing tool (tests/canvas/make_goldens.sh).
//
//   gauge_scenes OUTDIR

#include "GaugeScenes.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gauge_scenes OUTDIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    ScriptedDialogs messages; // the scenes' zones raise none
    for (const GaugeScene& scene : GaugeScenes()) {
        QFile f(dir.filePath(QString::fromLatin1(scene.Name) + ".txt"));
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
        f.write(RecordScene(scene, messages).toUtf8());
    }
    return 0;
}
