#pragma once
// The C library's number conversions in the "C" locale, whatever the process locale is.

#include <locale.h>

// The "C" locale, made once; locale_t(0) if the C library could not make it.
locale_t CLocale();

// The C library's printf follows the process locale, which Qt's application object sets from
// the user's environment (a comma on a Russian desktop); our texts take their separator only
// from DecimalSeparator(), so the digits are always produced with a point.
class CNumericLocale {
public:
    CNumericLocale() : Previous(CLocale() != locale_t(0) ? uselocale(CLocale()) : locale_t(0)) {}
    ~CNumericLocale() {
        if (Previous != locale_t(0))
            uselocale(Previous);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t Previous;
};
