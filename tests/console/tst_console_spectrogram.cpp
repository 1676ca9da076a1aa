// The "Спектр" page's "Спектрограмма" button: shown only while the window's owner has said how
// to open the spectrogram, asking for it on each click, and placed where it covers no designed
// control of its panel.

#include "ConsoleFixture.h"

#include <QPushButton>
#include <QtTest>

class TestConsoleSpectrogram : public QObject {
    Q_OBJECT
    ScriptedDialogs Dialogs; // a real dialog would hang the headless run

private slots:
    void init() { QVERIFY(QFileInfo::exists(PictureFile())); }

    void shownWhileThereIsAHandler() {
        TUserApp01Form form(Dialogs, PictureDir());
        auto* button = Child<QPushButton>(form, "btnSpectrogram");
        QCOMPARE(button->text(), QString("Спектрограмма"));
        QVERIFY(button->isHidden());
        int asked = 0;
        form.SetShowSpectrogram([&] { ++asked; });
        QVERIFY(!button->isHidden());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(asked, 2);
        form.SetShowSpectrogram(nullptr);
        QVERIFY(button->isHidden());
    }

    // Inside its panel, clear of every other control there, the panel's designed place kept.
    void placedInFreeSpace() {
        TUserApp01Form form(Dialogs, PictureDir());
        form.SetShowSpectrogram([] {});
        auto* button = Child<QPushButton>(form, "btnSpectrogram");
        auto* panel = qobject_cast<QWidget*>(button->parent());
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QString("PanelOsc02CTRL"));
        QCOMPARE(panel->geometry(), QRect(8, 352, 241, 217));
        QVERIFY(panel->rect().contains(button->geometry()));
        for (QWidget* other : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == button)
                continue;
            QVERIFY2(!other->geometry().intersects(button->geometry()),
                     qPrintable(other->objectName()));
        }
    }
};

QTEST_MAIN(TestConsoleSpectrogram)
#include "tst_console_spectrogram.moc"
