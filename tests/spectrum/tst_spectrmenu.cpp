// The scope's popup menu: its tree, the search by name, what each item does to the scope and
// its picture, and how it opens on the image.

#include "ScopePixels.h"
#include "ScopeSnapshot.h"
#include "SpectrumFixture.h"

#include "Dialogs.h"
#include "TextFormat.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr TColor Amp = RGB(0, 255, 0);
constexpr TColor Phs = RGB(100, 255, 255);
constexpr TColor Cursor = RGB(255, 50, 50);

QAction* Item(TSpectrScope& scope, const char* name) {
    QAction* item = TSpectrScope::FindPopupItem(scope.Menu.get(), QString::fromLatin1(name));
    if (!item)
        qFatal("the menu has no item %s", name);
    return item;
}

// The picture of a scope that was given the spectrum in the mode, nothing selected.
QImage Drawn(const TArrSpectr& spectrum, std::uint8_t mode) {
    ScopeFixture other;
    other.Scope->Mode = TSpectrMode(mode);
    other.Scope->SetSpectrum(spectrum);
    return other.ShownImage();
}

// One line of the menu tree as the user meets it.
struct TreeRow {
    int Level;
    QString Caption;
    QString Name;
    int Tag;
    bool Separator;
    bool Checkable;
    bool operator==(const TreeRow&) const = default;
};

QString RowText(const TreeRow& r) {
    return QStringLiteral("%1 \"%2\" %3 tag %4%5%6")
        .arg(r.Level)
        .arg(r.Caption, r.Name)
        .arg(r.Tag)
        .arg(r.Separator ? QStringLiteral(" separator") : QString())
        .arg(r.Checkable ? QStringLiteral(" checkable") : QString());
}

void Walk(const QMenu* menu, int level, QStringList& rows, bool& allPlain) {
    for (const QAction* a : menu->actions()) {
        rows << RowText({level, a->text(), a->objectName(), a->data().toInt(), a->isSeparator(),
                         a->isCheckable()});
        // Every item starts enabled and unchecked, with no shortcut.
        allPlain = allPlain && a->isEnabled() && !a->isChecked() && a->shortcut().isEmpty();
        if (a->menu())
            Walk(a->menu(), level + 1, rows, allPlain);
    }
}

} // namespace

class TestSpectrMenu : public QObject {
    Q_OBJECT

private slots:
    void init() {
        SetDecimalSeparator(QLatin1Char('.'));
        Dlg = std::make_unique<ScriptedDialogs>();
        F = std::make_unique<ScopeFixture>(*Dlg);
    }
    void cleanup() {
        F.reset();
        Dlg.reset();
        ResetDecimalSeparator();
    }

    void tree() {
        TSpectrScope& s = *F->Scope;
        QVERIFY(s.Menu);
        QCOMPARE(s.Menu->objectName(), QStringLiteral("Menu"));
        QCOMPARE(s.Menu->parent(), s.Image.data());
        QCOMPARE(s.Image->PopupMenu(), s.Menu.get());
        QVERIFY(s.Image->AutoPopup);
        QStringList rows;
        bool allPlain = true;
        Walk(s.Menu.get(), 1, rows, allPlain);
        const TreeRow expected[] = {
            {1, "Режимы и управление", "mCTRL", 0, false, false},
            {2, "Режим \"Фазовый спектр\"", "mMode", 100, false, true},
            {1, "", "SEP", 0, true, false},
            {1, "Загрузить ...", "mLoad", 0, false, false},
            {2, "Загрузить спектр из файла", "mLoadSpectrFromFile", 200, false, false},
            {1, "", "SEP", 0, true, false},
            {1, "Сохранить ...", "mSave", 0, false, false},
            {2, "Сохранить спектр как ...", "mSaveToFileAS", 300, false, false},
            {2, "Экспорт спектра в Excel", "mExcel", 301, false, false},
            {1, "", "SEP", 0, true, false},
            {1, "Вид", "mView", 0, false, false},
            {2, "Выбрать цвет фона", "mBgColor", 400, false, false},
            {2, "Выбрать цвет линий амплитуды", "mAmpColor", 401, false, false},
            {2, "Выбрать цвет линий фазы", "mPhsColor", 402, false, false},
            {2, "Черно-белая цветовая схема", "mBW_Theme", 403, false, true},
            {2, "", "mSeparator4", 0, true, false},
            {2, "Сохранить в графический файл как ...", "mSaveImgToFile", 404, false, false},
        };
        QStringList wanted;
        for (const TreeRow& r : expected)
            wanted << RowText(r);
        QCOMPARE(rows, wanted);
        QVERIFY(allPlain);
    }

    void findPopupItem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent"); // the name of the menu holding the item found
        QTest::addColumn<int>("place");      // its place there; -1: nothing is found
        QTest::newRow("SEP is the first separator") << "SEP"
                                                    << "Menu" << 1;
        QTest::newRow("mMode, inside its submenu") << "mMode"
                                                   << "mCTRL" << 0;
        QTest::newRow("a submenu's own item") << "mView"
                                              << "Menu" << 6;
        QTest::newRow("the last item") << "mSaveImgToFile"
                                       << "mView" << 5;
        QTest::newRow("mmode") << "mmode"
                               << "" << -1;
        QTest::newRow("MMODE") << "MMODE"
                               << "" << -1;
        QTest::newRow("sep") << "sep"
                             << "" << -1;
        QTest::newRow("a blank too many") << "mMode "
                                          << "" << -1;
        QTest::newRow("the menu itself is not searched") << "Menu"
                                                         << "" << -1;
        QTest::newRow("no name") << ""
                                 << "" << -1;
    }
    void findPopupItem() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(int, place);
        QAction* found = TSpectrScope::FindPopupItem(F->Scope->Menu.get(), name);
        if (place < 0) {
            QCOMPARE(found, nullptr);
            return;
        }
        QMenu* holder = parent == QLatin1String("Menu")
                            ? F->Scope->Menu.get()
                            : Item(*F->Scope, qPrintable(parent))->menu();
        QVERIFY(holder);
        QCOMPARE(found, holder->actions().value(place));
    }

    // Pre-order: an item before its children, a whole subtree before the next sibling.
    void searchOrder() {
        QMenu root;
        QMenu* first = root.addMenu(QStringLiteral("first"));
        first->menuAction()->setObjectName(QStringLiteral("twin"));
        QAction* deep = first->addMenu(QStringLiteral("inner"))->addAction(QStringLiteral("x"));
        deep->setObjectName(QStringLiteral("target"));
        QAction* childTwin = first->addAction(QStringLiteral("child"));
        childTwin->setObjectName(QStringLiteral("twin"));
        QAction* later = root.addAction(QStringLiteral("later"));
        later->setObjectName(QStringLiteral("target"));
        QCOMPARE(TSpectrScope::FindPopupItem(&root, QStringLiteral("target")), deep);
        QCOMPARE(TSpectrScope::FindPopupItem(&root, QStringLiteral("twin")), first->menuAction());
        QCOMPARE(TSpectrScope::FindMenuItem(first->menuAction(), QStringLiteral("twin")),
                 childTwin); // Parent itself is not compared
        QCOMPARE(TSpectrScope::FindMenuItem(later, QStringLiteral("target")), nullptr);
        QMenu empty;
        QCOMPARE(TSpectrScope::FindPopupItem(&empty, QString()), nullptr);
        QCOMPARE(TSpectrScope::FindPopupItem(nullptr, QStringLiteral("target")), nullptr);
    }

    // Under Fusion a separator with a text is drawn as a section heading showing that text;
    // the menu's separators must be thin lines.
    void separatorsAreLines() {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(fusion);
        QMenu* view = Item(*F->Scope, "mView")->menu();
        for (QMenu* menu : {F->Scope->Menu.get(), view}) {
            menu->setStyle(fusion.get());
            menu->ensurePolished();
        }
        const int itemHeight = view->actionGeometry(Item(*F->Scope, "mBgColor")).height();
        const int top = F->Scope->Menu->actionGeometry(Item(*F->Scope, "SEP")).height();
        const int inView = view->actionGeometry(Item(*F->Scope, "mSeparator4")).height();
        QVERIFY2(top < itemHeight / 2 && inView < itemHeight / 2,
                 qPrintable(QStringLiteral("separators %1 and %2 px high, items %3")
                                .arg(top)
                                .arg(inView)
                                .arg(itemHeight)));
        for (QMenu* menu : {F->Scope->Menu.get(), view})
            menu->setStyle(nullptr);
    }

    void rightClickOpensTheMenuAtThePointer() {
        F->Panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(F->Panel.get()));
        F->Scope->SetSpectrum(PeakSpectrum());
        const QPoint at(100, 40);
        QTest::mouseClick(F->Scope->Image, Qt::RightButton, {}, at);
        QTRY_VERIFY(F->Scope->Menu->isVisible());
        QCOMPARE(F->Scope->Menu->pos(), F->Scope->Image->mapToGlobal(at));
        QCOMPARE(F->Scope->Selected, -1); // the right button selects nothing
        F->Scope->Menu->close();
    }

    // Choosing the phase spectrum twice comes back to the amplitudes; each time the scales are
    // new and the cursor is gone.
    void modeTwice() {
        const TArrSpectr s = PeakSpectrum();
        F->Scope->SetSpectrum(s);
        F->Scope->SelectHarmonic(3);
        QAction* mode = Item(*F->Scope, "mMode");

        mode->trigger();
        QCOMPARE(F->Scope->Mode, TSpectrMode::Phase);
        QVERIFY(mode->isChecked());
        QCOMPARE(F->Scope->Selected, -1);
        double maxPhase = 0;
        for (int i = 0; i < s.Length(); ++i)
            maxPhase = std::max(maxPhase, std::fabs(s[i].Phase));
        QCOMPARE(F->Scope->GetMaxValue(), maxPhase);
        QCOMPARE(F->ShownImage(), Drawn(s, 1));
        QVERIFY(CountColor(F->ShownImage(), QRect(53, 10, 738, 242), Phs) > 0);
        QCOMPARE(CountColor(F->ShownImage(), QRect(53, 10, 738, 242), Amp), 0);

        F->Scope->SelectHarmonic(9);
        mode->trigger();
        QCOMPARE(F->Scope->Mode, TSpectrMode::Amplitude);
        QVERIFY(!mode->isChecked());
        QCOMPARE(F->Scope->Selected, -1);
        QCOMPARE(F->Scope->GetMaxValue(), 10.0);
        QCOMPARE(F->ShownImage(), Drawn(s, 0));
        QVERIFY(Dlg->Calls.empty());
    }

    // MenuClick itself reads a switch's check mark and turns it over, whoever calls it: the
    // mode and the theme follow the mark as it was, and a click through the menu does the same.
    void switchesCalledDirectly() {
        TSpectrScope& s = *F->Scope;
        s.SetSpectrum(PeakSpectrum());
        s.SelectHarmonic(3);
        QAction* mode = Item(s, "mMode");
        s.MenuClick(mode);
        QCOMPARE(s.Mode, TSpectrMode::Phase);
        QVERIFY(mode->isChecked());
        QCOMPARE(s.Selected, -1);
        s.SelectHarmonic(4);
        s.MenuClick(mode);
        QCOMPARE(s.Mode, TSpectrMode::Amplitude);
        QVERIFY(!mode->isChecked());
        QCOMPARE(s.Selected, -1);

        QAction* theme = Item(s, "mBW_Theme");
        s.MenuClick(theme);
        QVERIFY(s.BlackWhite);
        QVERIFY(theme->isChecked());
        QCOMPARE_COLOR(F->Shown(3, 3), clWhite);
        // A click through the menu after a direct call goes on from the mark as it is.
        theme->trigger();
        QVERIFY(!s.BlackWhite);
        QVERIFY(!theme->isChecked());
        mode->trigger();
        QCOMPARE(s.Mode, TSpectrMode::Phase);
        QVERIFY(mode->isChecked());
        QVERIFY(Dlg->Calls.empty());
    }

    // A chosen colour is drawn at once, the scales and the cursor kept; a cancelled dialog keeps
    // the colour chosen before and still repaints.
    void colours_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("where"); // a pixel drawn in that colour
        QTest::newRow("background") << "mBgColor" << 0 << QPoint(3, 3);
        QTest::newRow("amplitude bars") << "mAmpColor" << 0 << QPoint(BarX(3, 101), 20);
        QTest::newRow("phase bars") << "mPhsColor" << 1 << QPoint(BarX(100, 101), 240);
    }
    void colours() {
        QFETCH(QString, item);
        QFETCH(int, mode);
        QFETCH(QPoint, where);
        TSpectrScope& s = *F->Scope;
        s.Mode = TSpectrMode(mode);
        s.SetSpectrum(PeakSpectrum());
        s.SelectHarmonic(5);
        const double yscale = s.GetYScale();
        const TColor chosen = RGB(10, 20, 200);
        TColor& field = item == QLatin1String("mBgColor")    ? s.BackColor
                        : item == QLatin1String("mAmpColor") ? s.AmpColor
                                                             : s.PhsColor;
        const TColor before = field;

        Dlg->AnswerColor(chosen);
        Item(s, qPrintable(item))->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(Dlg->Calls[0].What, ScriptedDialogs::Kind::ChooseColor);
        QCOMPARE(Dlg->Calls[0].Initial, QStringLiteral("#000000")); // not preset
        QCOMPARE_COLOR(field, chosen);
        QCOMPARE_COLOR(F->Shown(where.x(), where.y()), chosen);
        QVERIFY(before != chosen);
        QCOMPARE(s.Selected, 5);
        QCOMPARE(s.GetYScale(), yscale);
        QCOMPARE_COLOR(F->Shown(BarX(5, 101), 250), Cursor);
        const QImage painted = F->ShownImage();

        // Blanked, then the dialog cancelled: the colour stays, the spectrum is painted again.
        s.Clear();
        Dlg->AnswerCancel();
        Item(s, qPrintable(item))->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(2));
        QCOMPARE_COLOR(field, chosen);
        QCOMPARE(F->ShownImage(), painted);
    }

    void blackAndWhiteTheme() {
        TSpectrScope& s = *F->Scope;
        s.SetSpectrum(PeakSpectrum());
        Dlg->AnswerColor(RGB(0, 0, 90));
        Item(s, "mBgColor")->trigger();
        s.SelectHarmonic(6);
        const QImage inColour = F->ShownImage();
        QAction* theme = Item(s, "mBW_Theme");

        theme->trigger();
        QVERIFY(s.BlackWhite);
        QVERIFY(theme->isChecked());
        const QImage shown = F->ShownImage();
        // Black ink on white; the text's smoothed edges are greys, no pixel has a colour.
        int black = 0, white = 0, coloured = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const TColor c = ImagePixel(shown, x, y);
                black += c == clBlack ? 1 : 0;
                white += c == clWhite ? 1 : 0;
                coloured += GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c) ? 1 : 0;
            }
        QCOMPARE(coloured, 0);
        QVERIFY(black > 1000 && white > 200000);
        // The cursor's bar and label are black too; the readout still names it.
        QCOMPARE_COLOR(ImagePixel(shown, BarX(6, 101), 250), clBlack);
        QCOMPARE(s.Selected, 6);
        QCOMPARE(s.ReadoutText().left(18), QStringLiteral("Гармоника Num = 6;"));

        theme->trigger();
        QVERIFY(!s.BlackWhite);
        QVERIFY(!theme->isChecked());
        QCOMPARE(F->ShownImage(), inColour);
        QCOMPARE(Dlg->Calls.size(), std::size_t(1)); // the one colour dialog
    }

    void enableLoadFromFile() {
        QAction* load = Item(*F->Scope, "mLoadSpectrFromFile");
        QVERIFY(load->isEnabled());
        F->Scope->EnableLoadFromFile(false);
        QVERIFY(!load->isEnabled());
        // Greyed out, it does nothing.
        Dlg->AnswerCancel();
        load->trigger();
        QVERIFY(Dlg->Calls.empty());
        // Nothing else is greyed out.
        QStringList disabled;
        for (QAction* a : F->Scope->Menu->findChildren<QAction*>())
            if (!a->isEnabled())
                disabled << a->objectName();
        QCOMPARE(disabled, QStringList{"mLoadSpectrFromFile"});

        F->Scope->EnableLoadFromFile(true);
        QVERIFY(load->isEnabled());
        load->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(Dlg->Calls[0].What, ScriptedDialogs::Kind::OpenFile);
    }

    // The file items open their dialogs; cancelled, they leave the scope as it was.
    void fileItems_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("filter");
        using K = ScriptedDialogs::Kind;
        QTest::newRow("load") << "mLoadSpectrFromFile" << int(K::OpenFile)
                              << "Spectr files (*.txt)|*.TXT";
        QTest::newRow("save") << "mSaveToFileAS" << int(K::SaveFile)
                              << "Spectr files (*.txt)|*.TXT";
        QTest::newRow("picture") << "mSaveImgToFile" << int(K::SavePicture)
                                 << "Graphics files (*.jpg)|*.JPG";
    }
    void fileItems() {
        QFETCH(QString, item);
        QFETCH(int, dialog);
        QFETCH(QString, filter);
        F->Scope->SetSpectrum(PeakSpectrum());
        const ScopeSnapshot before(*F->Scope);
        Dlg->AnswerCancel();
        Item(*F->Scope, qPrintable(item))->trigger();
        QCOMPARE(Dlg->Calls.size(), std::size_t(1));
        QCOMPARE(int(Dlg->Calls[0].What), dialog);
        QCOMPARE(Dlg->Calls[0].Filter, filter);
        QCOMPARE_SCOPE(*F->Scope, before);
    }

    // Separators and the items that only open a submenu do nothing when clicked.
    void clicksThatDoNothing_data() {
        QTest::addColumn<QString>("item");
        for (const char* name : {"SEP", "mSeparator4", "mCTRL", "mLoad", "mSave", "mView"})
            QTest::newRow(name) << name;
    }
    void clicksThatDoNothing() {
        QFETCH(QString, item);
        F->Scope->SetSpectrum(PeakSpectrum());
        F->Scope->SelectHarmonic(4);
        const ScopeSnapshot before(*F->Scope);
        Item(*F->Scope, qPrintable(item))->trigger();
        QVERIFY(Dlg->Calls.empty());
        QCOMPARE_SCOPE(*F->Scope, before);
    }

    void menuGoesWithTheScope() {
        QPointer<QMenu> menu = F->Scope->Menu.get();
        QVERIFY(menu);
        F->Scope.reset();
        QVERIFY(menu.isNull());
    }

    void scopeWithoutPanelHasNoMenu() {
        TSpectrScope scope(nullptr, *Dlg);
        QVERIFY(!scope.Menu);
        scope.EnableLoadFromFile(false); // nothing to find, nothing happens
        QCOMPARE(TSpectrScope::FindPopupItem(scope.Menu.get(), "mMode"), nullptr);
    }

private:
    std::unique_ptr<ScriptedDialogs> Dlg;
    std::unique_ptr<ScopeFixture> F;
};

QTEST_MAIN(TestSpectrMenu)
#include "tst_spectrmenu.moc"
