#pragma once
// Small helpers for the standard controls: colours and fonts as the windows state them.

#include "Colors.h"
#include "Fonts.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A control's background colour (an edit's base, a static text's window colour).
void SetControlColor(QWidget* control, TColor color);
TColor ControlColor(const QWidget* control);

// The standard controls as the windows lay them out: each made once on its parent, at its
// designed place, with its designer name as object name.
// A label that takes the size of its text, its top-left corner at (x, y).
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int x, int y);
// A sunken static text of a fixed size, empty.
QLabel* NewStaticText(QWidget* parent, const char* name, const QRect& place);
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, const QRect& place);
// A push button that Enter elsewhere in the window does not press.
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& place);
// A drop-down list of fixed items, the first selected.
QComboBox* NewList(QWidget* parent, const char* name, const QStringList& items, const QRect& place);
// A raised panel; its owner places it.
QFrame* NewPanel(QWidget* parent, const char* name);

// A window as both of the program's windows are made: its designer name, caption, the
// "MS Sans Serif" font 11 pixels high and the clBtnFace background.
void SetUpWindow(QWidget* window, const char* name, const QString& caption);
// Puts a window of the given size in the middle of its screen's free area.
void CentreOnScreen(QWidget* window, int width, int height);
