/*
 * Creates the locale on first call, thread-safely, and never frees it.
 */
#include "CNumericLocale.h"

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
