// The chart's popup menu and the title line with its recording mark.

#include "Oscillograph02.h"

#include "OscTitleLabel.h"
#include <QAction>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The tags of the menu's items: MenuClick tells the items apart by them.
enum TMenuTag : int {
    TagSeparator = 0,
    TagZones = 1,
    TagDigitalView = 2,
    TagIncrement = 3,
    TagSetRecordPoints = 4,
    TagStartRecording = 5,
};

struct TMenuItemDef {
    const char* Caption;
    const char* Name;
    bool Checkable; // the three switches carry a check mark
    bool Checked;
    TMenuTag Tag;
};

} // namespace

void TOscillograph::BuildMenu() {
    static const TMenuItemDef items[] = {
        {"Пороговые зоны", "M_ZONE", true, true, TagZones},
        {"Цифровой вид", "M_DIGIT", true, false, TagDigitalView},
        {"Приращение", "M_INC", true, false, TagIncrement},
        // A separator has no text: with one it shows as a heading.
        {"", "M_SEP", false, false, TagSeparator},
        {"Число точек для записи в файл", "M_SET_PNT", false, false, TagSetRecordPoints},
        {"Начать запись точек в файл", "M_RUN_PNT", false, false, TagStartRecording},
    };
    Menu = std::make_unique<QMenu>(Image.get());
    Menu->setObjectName(QStringLiteral("Menu"));
    for (const TMenuItemDef& def : items) {
        auto* item = new QAction(QString::fromUtf8(def.Caption), Menu.get());
        item->setObjectName(QString::fromLatin1(def.Name));
        item->setData(int(def.Tag));
        item->setSeparator(def.Tag == TagSeparator);
        item->setCheckable(def.Checkable);
        item->setChecked(def.Checked);
        item->setEnabled(true);
        QObject::connect(item, &QAction::triggered, Menu.get(), [this, item] {
            // Qt turns a switch's mark over before it reports the click; MenuClick turns it
            // over itself, from the mark as the user saw it, so it is put back first.
            if (item->isCheckable())
                item->setChecked(!item->isChecked());
            MenuClick(item);
        });
        Menu->addAction(item);
    }
    Image->SetPopupMenu(Menu.get());
    Image->AutoPopup = true;
}

void TOscillograph::MenuClick(QAction* Item) {
    // A switch takes the opposite of the mark it shows, and shows its new state.
    switch (Item->data().toInt()) {
    case TagZones:
        ZonesOn = !Item->isChecked();
        Item->setChecked(ZonesOn);
        break;
    case TagDigitalView:
        DigitalView = !Item->isChecked();
        Item->setChecked(DigitalView);
        break;
    case TagIncrement:
        IncrementMode = !Item->isChecked();
        Item->setChecked(IncrementMode);
        break;
    case TagSetRecordPoints:
        AskRecordPoints();
        break;
    case TagStartRecording:
        Recording = true;
        break;
    default:
        break;
    }
    UpdateTitle();
}

void TOscillograph::UpdateTitle() {
    if (!TitleLabel)
        return;
    if (!Recording) {
        TitleLabel->setText(Title);
        TitleLabel->SetRecordingMark(false, QString());
    } else {
        TitleLabel->SetRecordingMark(true, QStringLiteral("REC // ") + Title);
    }
    TitleLabel->repaint();
}

void TOscTitleLabel::SetRecordingMark(bool on, const QString& text) {
    MarkOn = on;
    MarkText = text;
}

void TOscTitleLabel::paintEvent(QPaintEvent* event) {
    if (!MarkOn) {
        QLabel::paintEvent(event);
        return;
    }
    // The mark replaces the caption for as long as the recording runs, so it survives any
    // repaint of the label (not only the one that put it there).
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor face = palette().color(backgroundRole());
    p.fillRect(QRect(1, 1, width() - 2, height() - 2), face); // the box (1, 1, w - 1, h - 1)
    const QColor aqua(0, 255, 255);
    p.setPen(aqua);
    p.setBrush(aqua);
    p.drawEllipse(QRect(8, 1, 13, 13)); // the box (8, 1, 22, 15), outline inside
    p.setBrush(Qt::NoBrush);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    const QFontMetrics fm(font());
    p.drawText(26, 1 + fm.ascent(), MarkText);
}
