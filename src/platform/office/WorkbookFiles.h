#pragma once
// Where a workbook for the user goes, and the program that shows it to them.
//
// The workbook is a new file in the temporary folder; the spreadsheet program opens it there
// and saving it elsewhere is the user's to do. Every failure raises AutomationSysError
// (AutomationErrors.h) with a text that says what could not be done.

#include <QDateTime>
#include <QString>

#include <functional>

// The program that opens workbooks, found in this order:
// 1. $WINGLOAD_SPREADSHEET when set: one program, by its path or by a name looked up on the
//    PATH, taken whole. No shell reads it and it carries no arguments, so blanks and shell
//    characters are part of the name; a program that wants arguments goes in a small script.
//    When the variable names nothing that can run, that is the failure: nothing else is tried.
// 2. xdg-open, when xdg-mime names a default application for .xlsx files.
// 3. libreoffice, then soffice, on the PATH.
// Returns the program's path.
QString FindSpreadsheetProgram();

// Starts the program detached with the file as its one argument, never through a shell, so no
// file name can change what runs.
void OpenWithSpreadsheetProgram(const QString& program, const QString& fileName);

// Creates a new, empty file only the user can read, in the temporary folder ($TMPDIR, else
// /tmp), named by the local date and time ("wingload-20240501-123045.xlsx"), with "-2", "-3",
// ... behind the time when that name is taken. An existing file is never opened.
// Returns its path.
QString ReserveWorkbookFile();

// Test switch: the clock that names the files; an empty function goes back to the real one.
void SetWorkbookClock(std::function<QDateTime()> clock);
