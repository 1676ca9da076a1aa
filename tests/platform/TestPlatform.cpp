#include "TestPlatform.h"

#include "Dialogs.h"
#include "TextFormat.h"
#include "TickClock.h"

// Every case starts from the real settings, whatever the case before it switched.
void TestPlatform::cleanup() {
    ResetDecimalSeparator();
    SetTickClockFailing(false);
    SetTickClockSource({});
}

QTEST_MAIN(TestPlatform)
