/*
 * Takes the place of the automation servers and keeps a log of what is asked of them. Creating an
 * object, and every get, put or call on it, goes through Log::Take, which stores a Record and then
 * raises if FailAt has named that place. Gets and calls that pass hand out further recorded
 * objects, whose names grow with the path that led to them. The recorder and its objects share one
 * Log, so an object held longer than the recorder still has somewhere to write.
 */
#include "AutomationRecording.h"

#include "AutomationErrors.h"

#include <stdexcept>

struct RecordingAutomation::Log {
    std::vector<Record> Calls;
    // Keyed by the place a call will have in Calls, so a failure can be arranged before the call
    // happens.
    std::map<std::size_t, std::pair<TFailure, QString>> Failures;
    int Live = 0;

    // Records the call, then raises what was asked for at its place.
    void Take(Record record) {
        // Stored before the check, so a failing call is in the log too and its place is the size
        // less one. After FailAt(2, ...) the third call is recorded and then raises.
        Calls.push_back(std::move(record));
        auto failure = Failures.find(Calls.size() - 1);
        if (failure == Failures.end())
            return;
        switch (failure->second.first) {
        case TFailure::System:
            RaiseAutomationSysError(failure->second.second);
        case TFailure::Automation:
            RaiseAutomationError(failure->second.second);
        case TFailure::Other:
            break;
        }
        // Reached for Other alone, since the two raising functions above do not return. The plain
        // runtime_error is deliberately outside the AutomationError family.
        throw std::runtime_error(failure->second.second.toStdString());
    }
};

namespace {

using Log = RecordingAutomation::Log;
using Record = RecordingAutomation::Record;
using TKind = RecordingAutomation::TKind;

// "Workbooks(1)" or, without arguments, "Workbooks".
QString Reached(const QString& member, const OleArgs& args) {
    return args.empty() ? member : member + '(' + ArgsText(args) + ')';
}

class RecordedObject : public AutomationObject {
public:
    RecordedObject(std::shared_ptr<Log> log, QString name)
        : Shared(std::move(log)), Name(std::move(name)) {
        // Copying is deleted, so this and the destructor are the only places that change the
        // count, and it matches the objects in existence.
        ++Shared->Live;
    }
    ~RecordedObject() override { --Shared->Live; }
    RecordedObject(const RecordedObject&) = delete;
    RecordedObject& operator=(const RecordedObject&) = delete;

    OleVariant Get(const QString& member, const OleArgs& args) override {
        return Reach(TKind::Get, member, args);
    }
    void Put(const QString& member, const OleVariant& value, const OleArgs& args) override {
        Shared->Take({TKind::Put, Name, member, args, value});
    }
    OleVariant Call(const QString& member, const OleArgs& args) override {
        return Reach(TKind::Call, member, args);
    }

private:
    OleVariant Reach(TKind kind, const QString& member, const OleArgs& args) {
        // Raises before the new object is made, so a get or call that fails leaves the live count
        // unchanged.
        Shared->Take({kind, Name, member, args, {}});
        return OleVariant(
            std::make_shared<RecordedObject>(Shared, Name + '.' + Reached(member, args)));
    }

    std::shared_ptr<Log> Shared;
    QString Name;
};

} // namespace

QString RecordingAutomation::Record::Text() const {
    // A create has no member, so its case uses Target alone and ignores this text.
    const QString reached = Target + '.' + Reached(Member, Args);
    switch (What) {
    case TKind::Create:
        return QStringLiteral("create ") + Target;
    case TKind::Get:
        return QStringLiteral("get ") + reached;
    case TKind::Call:
        return QStringLiteral("call ") + reached;
    case TKind::Put:
        return QStringLiteral("put ") + reached + QStringLiteral(" := ") + Value.Text();
    }
    return {};
}

RecordingAutomation::RecordingAutomation() : Shared(std::make_shared<Log>()) {
    SetAutomationBackend(this);
}

// Only the backend is taken away here. Objects still held keep the Log alive through their shared
// pointers and go on recording into it.
RecordingAutomation::~RecordingAutomation() {
    SetAutomationBackend(nullptr);
}

void RecordingAutomation::FailAt(std::size_t index, TFailure kind, const QString& text) {
    // A second request for the same place replaces the first. A place that Calls has already
    // passed has no effect, because the log only grows.
    Shared->Failures[index] = {kind, text};
}

const std::vector<RecordingAutomation::Record>& RecordingAutomation::Calls() const {
    return Shared->Calls;
}

QStringList RecordingAutomation::Texts() const {
    QStringList texts;
    for (const Record& r : Shared->Calls)
        texts << r.Text();
    return texts;
}

int RecordingAutomation::LiveObjects() const {
    return Shared->Live;
}

OleVariant RecordingAutomation::CreateObject(const QString& className) {
    // If this raises, the create is still recorded, but no object is made.
    Shared->Take({TKind::Create, className, {}, {}, {}});
    return OleVariant(std::make_shared<RecordedObject>(Shared, className));
}
