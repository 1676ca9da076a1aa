#include "Controls.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPalette>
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

QString MapFontFace(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == "ms sans serif" || n == "arial" || n == "microsoft sans serif" ||
        n == "helvetica")
        return QStringLiteral("Liberation Sans");
    if (n == "tahoma" || n == "verdana" || n == "segoe ui")
        return QStringLiteral("DejaVu Sans");
    if (n == "times new roman" || n == "times")
        return QStringLiteral("Liberation Serif");
    if (n == "courier new" || n == "courier")
        return QStringLiteral("Liberation Mono");
    return name;
}

QFont PixelFont(const QString& name, int pixelHeight, bool bold) {
    QFont f(MapFontFace(name));
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}
