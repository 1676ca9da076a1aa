#pragma once
// The failures the automation servers raise, inside this library only.
//
// The servers behind the automation objects (the workbook model of AutomationExcel.h with its
// files, and the recorder of AutomationRecording.h) raise one of two kinds; OleVariant catches
// what they raise at each of its operations and keeps it as its session's failure
// (Automation.h), so that nothing raised here leaves the library:
// - AutomationSysError: a failure the system reports (no server for the class, a call the
//   server refuses, a file or program the server cannot use). It carries the system's text,
//   which raising it also keeps as LastSystemErrorText() for the thread.
// - AutomationError: a failure of the automation layer itself (a member the object does not
//   know, a call on a value that is no object), with its own message.

#include <QString>

#include <stdexcept>

class AutomationError : public std::runtime_error {
public:
    explicit AutomationError(const QString& message);
    QString Message; // the failure's own message
};

class AutomationSysError : public AutomationError {
public:
    explicit AutomationSysError(const QString& systemText);
    QString SystemText; // what the system says went wrong, and where
};

// Raise the two kinds; a system failure also becomes the thread's LastSystemErrorText().
[[noreturn]] void RaiseAutomationError(const QString& message);
[[noreturn]] void RaiseAutomationSysError(const QString& systemText);
// For a failed system call: the context, ": " and the system's text for errno.
[[noreturn]] void RaiseAutomationErrno(const QString& context, int errnoValue);
