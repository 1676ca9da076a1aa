#pragma once
// The platform's text formats, Windows-1251, tick clock and dialogs.

#include "Types.h"

#include <QObject>
#include <QtTest>

Q_DECLARE_METATYPE(Extended)

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    // Text formats
    void floatToStr_data();
    void floatToStr();
    void floatToStrE_data();
    void floatToStrE();
    void format_data();
    void format();
    void formatInt_data();
    void formatInt();
    void labelFormat_data();
    void labelFormat();
    void separatorDefaultsToRegional();
    void textToFloatAccepts_data();
    void textToFloatAccepts();
    void textToFloatKeepsLongDoublePrecision();
    void textToFloatRefuses_data();
    void textToFloatRefuses();
    void textToInt_data();
    void textToInt();
    void textToIntRefuses_data();
    void textToIntRefuses();
    void trimText_data();
    void trimText();
    void roundHalfEven_data();
    void roundHalfEven();
    void dateTimeToStr();
    void formatsIgnoreCLibraryLocale();

    // Windows-1251
    void cp1251RoundTrip_data();
    void cp1251RoundTrip();
    void cp1251KnownBytes_data();
    void cp1251KnownBytes();
    void cp1251Unmappable_data();
    void cp1251Unmappable();
    void cp1251UndefinedByte();
    void saveLinesWritesCrLf();
    void saveLinesReplacesAndFails();
    void loadLines_data();
    void loadLines();
    void loadLinesMissingFile();

    // Tick clock
    void tickClockRealAdvances();
    void tickClockFailing();
    void tickClockSource();

    // File names
    void fileExt_data();
    void fileExt();
    void withFileExt_data();
    void withFileExt();

    // Dialogs
    void scriptedRecordsAndAnswers();
    void scriptedMessagesWithOkNeedNoAnswer();
    void scriptedMissingAnswerIsFatal();
    void qtFilter_data();
    void qtFilter();
};
