#pragma once
// The font faces the program's windows and canvases ask for, mapped to faces installed here.

#include <QFont>
#include <QString>

// An installed face for the name a window or canvas asks for ("MS Sans Serif", "Arial",
// "Tahoma", ...): the one whose character widths come closest to the named face's own, so
// that texts take the room the windows were laid out for.
QString MapFontFace(const QString& name);
// A font of the given face and character height in pixels.
QFont PixelFont(const QString& name, int pixelHeight, bool bold = false);
