#include "Controls.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVariant>
#include <QWidget>

static const char* const ColorProperty = "wlControlColor";

void SetControlColor(QWidget* control, TColor color) {
    if (!control)
        return;
    QPalette pal = control->palette();
    const QColor c = ToQColor(color);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Button, c);
    control->setPalette(pal);
    control->setAutoFillBackground(true);
    control->setProperty(ColorProperty, QVariant::fromValue(uint(color)));
}

TColor ControlColor(const QWidget* control) {
    if (!control)
        return clBtnFace;
    const QVariant stored = control->property(ColorProperty);
    if (stored.isValid())
        return TColor(stored.toUInt());
    const bool editLike = qobject_cast<const QLineEdit*>(control) ||
                          qobject_cast<const QAbstractScrollArea*>(control);
    return editLike ? clWindow : clBtnFace;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLabel* NewStaticText(QWidget* parent, const char* name, const QRect& place) {
    auto* text = new QLabel(parent);
    text->setObjectName(name);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text->setLineWidth(1);
    text->setGeometry(place);
    return text;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    return edit;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QComboBox* NewList(QWidget* parent, const char* name, const QStringList& items,
                   const QRect& place) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    list->addItems(items);
    list->setCurrentIndex(0);
    list->setGeometry(place);
    return list;
}

QFrame* NewPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

void SetUpWindow(QWidget* window, const char* name, const QString& caption) {
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setFont(PixelFont("MS Sans Serif", 11));
    QPalette face = window->palette();
    face.setColor(QPalette::Window, ToQColor(clBtnFace));
    window->setPalette(face);
    window->setAutoFillBackground(true);
}

void CentreOnScreen(QWidget* window, int width, int height) {
    if (const QScreen* s = window->screen())
        window->move(s->availableGeometry().center() - QPoint(width / 2, height / 2));
}
