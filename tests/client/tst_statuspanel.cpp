// The status bar's panel draws what a sunken QLabel with the same settings draws, pixel for
// pixel, however often its texts change and come back, and a new text paints only the pixels
// that change.

#include "Controls.h"
#include "StatusPanel.h"

#include <QStatusBar>
#include <QtTest>

namespace {

// A status bar as the client window has it, with a label and a panel of the same width.
struct TwoPanels {
    QWidget Window;
    QStatusBar* Bar = new QStatusBar(&Window);
    QLabel* Label = new QLabel(Bar);
    TStatusBarPanel* Panel = new TStatusBarPanel(Bar);

    TwoPanels() {
        Window.setFont(PixelFont("MS Sans Serif", 11));
        Window.resize(740, 60);
        Bar->setSizeGripEnabled(false);
        Bar->setGeometry(1, 28, 730, 20);
        Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        for (QLabel* l : {Label, static_cast<QLabel*>(Panel)}) {
            l->setFixedWidth(300);
            Bar->addWidget(l);
        }
        Window.show();
    }
    void Show(const QString& text) {
        Label->setText(text);
        Panel->setText(text);
        QCoreApplication::processEvents();
    }
    // Pixels of the panel that differ from the label's.
    int Differences() const {
        const QImage a = Label->grab().toImage();
        const QImage b = Panel->grab().toImage();
        if (a.size() != b.size())
            return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return n;
    }
};

// Records the rectangles the panel is painted in.
class PaintedRects : public QObject {
public:
    explicit PaintedRects(QWidget* panel) : Panel(panel) { panel->installEventFilter(this); }
    QList<QRect> Rects;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Panel && event->type() == QEvent::Paint)
            Rects << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }

private:
    QWidget* Panel;
};

QStringList ManyTexts() {
    QStringList texts;
    for (int i = 0; i < 12; ++i)
        texts << QString("Команда GET : УСПЕШНО ВЫПОЛНЕНА: %1 msec.").arg(i);
    return texts;
}

} // namespace

class TestStatusPanel : public QObject {
    Q_OBJECT
private slots:
    void drawsAsALabel_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << "Команда GET : УСПЕШНО ВЫПОЛНЕНА: 0 msec.";
        QTest::newRow("waiting") << "Читаем квитанцию по заявке : SRV:GET:REC1";
        QTest::newRow("empty") << "";
        QTest::newRow("descenders and accents") << "gjpqy ÄÖ ЁЙ";
        QTest::newRow("longer than the panel") << QString(90, 'W');
        QTest::newRow("two lines") << "first\nsecond";
        QTest::newRow("looks like markup") << "<b>Connecting</b> to host";
    }
    void drawsAsALabel() {
        QFETCH(QString, text);
        TwoPanels panels;
        panels.Label->setTextFormat(Qt::PlainText);
        panels.Show(text);
        QCOMPARE(panels.Differences(), 0);
    }

    // Texts that come back after others have pushed them out are laid out anew.
    void textsComeBack() {
        TwoPanels panels;
        const QStringList texts = ManyTexts();
        for (int round = 0; round < 2; ++round)
            for (const QString& text : texts) {
                panels.Show(text);
                QCOMPARE(panels.Differences(), 0);
            }
        panels.Show(texts[3]);
        QCOMPARE(panels.Differences(), 0);
    }

    void fontChangeLaysOutAgain() {
        TwoPanels panels;
        panels.Show("Сервер выполнил подключение");
        for (QLabel* l : {panels.Label, static_cast<QLabel*>(panels.Panel)})
            l->setFont(PixelFont("Arial", 13, true));
        QCoreApplication::processEvents();
        QCOMPARE(panels.Differences(), 0);
    }

    // Repainting the text alone leaves the frame as it was drawn.
    void textRepaintKeepsTheFrame() {
        TwoPanels panels;
        panels.Show("Отправим на сервер заявку : SRV:GET:REC1");
        panels.Panel->setText("Читаем результат по заявке : SRV:GET:REC1");
        panels.Panel->RepaintText();
        panels.Label->setText(panels.Panel->text());
        QCoreApplication::processEvents();
        QCOMPARE(panels.Differences(), 0);
    }

    // A text that differs from the one shown in a few glyphs paints those, not the panel.
    void newTextPaintsWhatChanges() {
        TwoPanels panels;
        panels.Show("Команда GET : УСПЕШНО ВЫПОЛНЕНА: 0 msec.");
        const PaintedRects painted(panels.Panel);
        panels.Panel->setText("Команда GET : УСПЕШНО ВЫПОЛНЕНА: 17 msec.");
        panels.Panel->RepaintText();
        QCOMPARE(painted.Rects.size(), 1);
        const QRect part = painted.Rects.front();
        const QRect contents = panels.Panel->contentsRect();
        QVERIFY(contents.contains(part));
        QVERIFY2(part.width() < contents.width() / 4, qPrintable(QString::number(part.width())));
        QVERIFY(part.left() > contents.width() / 2);
        panels.Label->setText(panels.Panel->text());
        QCoreApplication::processEvents();
        QCOMPARE(painted.Rects.size(), 1); // the repaint left nothing to paint later
        QCOMPARE(panels.Differences(), 0);
    }

    // Texts set one after the other without a paint between them: the repaint brings the
    // panel from what it showed to the last text, whatever came between.
    void textsSetWithoutPaintsBetween_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("a shorter one between")
            << QStringList{"Читаем квитанцию по заявке : SRV:GET:REC1", "",
                           "Отправим на сервер заявку : SRV:GET:REC1"};
        QTest::newRow("back to the shown one between")
            << QStringList{"Сервер выполнил подключение", "Команда GET : ОТКАЗ, TimeOut",
                           "Сервер выполнил подключение", "Клиент отключился от сервера"};
        QTest::newRow("through two lines") << QStringList{"first\nsecond", "Сервер не отвечает"};
        QTest::newRow("to two lines") << QStringList{"Сервер не отвечает", "first\nsecond"};
        QTest::newRow("only the first glyph")
            << QStringList{"Wервер не отвечает", "Mервер не отвечает"};
        QTest::newRow("only the last glyph")
            << QStringList{"Сервер не отвечает W", "Сервер не отвечает M"};
        QTest::newRow("beyond the panel's edge")
            << QStringList{QString(90, 'W') + "a", QString(90, 'W') + "b"};
    }
    void textsSetWithoutPaintsBetween() {
        QFETCH(QStringList, texts);
        TwoPanels panels;
        panels.Show("Команда GET : УСПЕШНО ВЫПОЛНЕНА: 0 msec.");
        for (const QString& text : texts)
            panels.Panel->setText(text);
        panels.Panel->RepaintText();
        panels.Label->setText(panels.Panel->text());
        // Only the label is still to be painted: the panel's repaint left nothing behind.
        const PaintedRects painted(panels.Panel);
        QCoreApplication::processEvents();
        QVERIFY(painted.Rects.isEmpty());
        QCOMPARE(panels.Differences(), 0);
    }
};

QTEST_MAIN(TestStatusPanel)
#include "tst_statuspanel.moc"
