#pragma once
// "Excel.Application" served by our own workbook model (Workbook.h).
//
// The objects and members served, by member name in any letter case (get and call alike read
// a member; put writes it):
//
//   Application  put Visible := Bool or number    get Workbooks     -> the workbook collection
//                                                 get Workbooks(i)  -> workbook i, from 1
//   Workbooks    call Add or Add(-4167)           -> a new workbook of one sheet, "Sheet1"
//   Workbook     get WorkSheets(i)                -> sheet i
//   Worksheet    put Name := text                 get Columns       -> the column collection
//                put Cells(row, column) := value  get Columns(c)    -> column c
//   Columns      get Columns(c)                   -> column c
//   Column       put ColumnWidth := 0 to 255 characters
//                put HorizontalAlignment := 1 general, 2 or -4108 centre, 4 or -4152 right,
//                                           -4131 left
//                put VerticalAlignment := 2 or -4108 centre, -4160 top, -4107 bottom
//
// A cell takes a text (the empty text leaves the cell empty, as the spreadsheet does), an
// Int32, UInt8 or Double as a number (not infinity or NaN, which no file can hold), a Bool, or
// empty to clear it; it shows with its column's alignment. Rows run from 1 to 1048576 and
// columns from 1 to 16384.
//
// A member an object does not have is an Automation failure of the session. Everything else
// the model refuses is a System failure, as a server's refusal is: reading a member that can
// only be written or the other way round, a wrong number of arguments, an argument of the wrong
// type, an index with nothing behind it, a value the spreadsheet would not take. (Inside, the
// model raises AutomationError and AutomationSysError, which OleVariant turns into these.)
//
// Creating the application finds the spreadsheet program and reserves the file for the first
// workbook (WorkbookFiles.h), so that a machine without a program to show the workbook, or a
// temporary folder that takes no file, fails CreateOleObject as a missing server would.
// When the last handle to the application or to anything got from it goes, each workbook of a
// visible application is written to its own new file and opened with the program; the user
// saves it where they want. An application never made visible shows nothing, so its workbooks
// are dropped and its file removed. OleVariant::Clear on that last handle fails the session
// with what fails.

#include "Automation.h"

inline constexpr char ExcelApplicationClass[] = "Excel.Application";

OleVariant CreateExcelApplication();
