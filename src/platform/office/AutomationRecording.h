#pragma once
// An automation backend for tests: it records every create, get, put and call in order, and
// makes any of them fail on request.
//
// Every class name creates an object, every member exists and nothing is checked. A get or a
// call returns a new recording object named by the way it was reached, so a record says what
// it was made on: the application is named by its class ("Excel.Application"), the result of
// a get of Workbooks(1) on it "Excel.Application.Workbooks(1)", of a call of Workbooks without
// arguments "Excel.Application.Workbooks".

#include "Automation.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class RecordingAutomation : public AutomationBackend {
public:
    enum class TKind { Create, Get, Put, Call };
    enum class TFailure { System, Automation, Other };

    struct Record {
        TKind What = TKind::Create;
        QString Target; // the object's name; the class name for a create
        QString Member; // empty for a create
        OleArgs Args;
        OleVariant Value; // what a put wrote
        // "create Excel.Application", "put Excel.Application.Visible := true",
        // "call Excel.Application.Workbooks.Add(-4167)", "get Excel.Application.Workbooks(1)",
        // "put ....Cells(5, 3) := 0.25"; argument and value texts as OleVariant::Text.
        QString Text() const;
    };

    RecordingAutomation();           // installs itself
    ~RecordingAutomation() override; // puts our own servers back

    // The call with this place in Calls() (0 is the first, the create as a rule) is recorded
    // and then fails its session: a System failure with the text as its system text, an
    // Automation failure with the text as its message, or (Other) a failure of no automation
    // kind, such as running out of memory, described by the text.
    void FailAt(std::size_t index, TFailure kind, const QString& text);

    const std::vector<Record>& Calls() const;
    QStringList Texts() const; // Record::Text of every call, in order
    // The objects of this recorder that some handle still holds.
    int LiveObjects() const;

    OleVariant CreateObject(const QString& className) override;

    struct Log; // shared with the objects, which may outlive the recorder

private:
    std::shared_ptr<Log> Shared;
};
