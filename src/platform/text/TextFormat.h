#pragma once
// Number and date texts as the user sees them, and text-to-number conversions.
// Every format uses one decimal separator, the user's regional one unless a test set it.

#include "Types.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>

QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);
void ResetDecimalSeparator(); // back to the user's regional settings

// General float text: shortest form with up to 15 significant digits; fixed notation from
// 1e-5 up to 15 integer digits (and for 0), else "1.5E-7" / "1E20"; no trailing zeros.
QString FloatToStr(Extended v);
// The "%e" form: one digit, separator, 14 digits, "E", sign, three digits: 2.50000000000000E-001.
QString FloatToStrE(Extended v);
// printf-style format of one number: "%6.3f", "%5.0f", "%e", "%3d" (width and precision
// optional), with the decimal separator. Anything else gives the number's general text.
QString Format(const QString& format, Extended v);
QString FormatInt(const QString& format, std::int64_t v);

// The fixed-point format for scale labels and amplitude fields, chosen by magnitude.
QString LabelFormat(Extended v);

// Optional sign, digits with at most one separator, optional exponent (e/E, sign, digits);
// blanks around the number are tolerated. Refuses hex, inf, nan and overflow. The value
// is left untouched on failure.
bool TextToFloat(const QString& text, Extended& value, QChar separator);
// Optional sign and decimal digits (blanks around tolerated), 32-bit signed range.
bool TextToInt(const QString& text, std::int32_t& value);

// Removes leading and trailing characters up to code 32 (blanks and control characters).
QString TrimText(const QString& text);
// The same for a view: the part of it without them.
QStringView TrimText(QStringView text);

// Nearest integer, a half going to the even neighbour.
std::int64_t RoundHalfEven(Extended v);

// The default date-time text: the short date, a blank and the long time of the user's
// regional settings; the time is left out at exactly midnight.
QString DateTimeToStr(const QDateTime& t);
