#pragma once
// Late-bound automation: objects created by class name and driven by member name.
//
// CreateOleObject("Excel.Application") gives an OleVariant that holds an automation object;
// Get reads a property, Put writes one and Call calls a method, each by member name with a
// list of variant arguments. A result that is an object is again an OleVariant to call on.
// Copies of an OleVariant share the object; the object is released when its last handle goes.
//
// Nothing raises. Everything got from one CreateOleObject is one session, and the session's
// first failure ends it: the failing call does nothing more, every later Get, Put and Call on
// anything of that session does nothing and gives an empty variant, and the caller looks at
// Failure() where its run of calls ends. A failure is of one of three kinds:
// - System: a failure the system reports (no server for the class, a call the server refuses,
//   a file or program the server cannot use), with the system's text, which is also kept as
//   LastSystemErrorText() for the thread.
// - Automation: a failure of the automation layer itself (a member the object does not know,
//   a call on a value that is no object), with its own message.
// - Other: anything else that went wrong inside (memory running out), with its description.
//
// The servers are ours: "Excel.Application" is a workbook model (AutomationExcel.h) that
// writes a real .xlsx when it is released. Tests swap in RecordingAutomation
// (AutomationRecording.h) to see every call and to make any call fail.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class AutomationObject;
class OleVariant;
struct OleSession;

// The first failure of an automation session.
struct OleFailure {
    enum class TKind { System, Automation, Other };
    TKind Kind = TKind::Automation;
    // The system's text for System, the failure's own message for Automation, the description
    // for Other.
    QString Text;
};

using OleArgs = std::vector<OleVariant>;

class OleVariant {
public:
    enum class TType { Empty, String, Int32, UInt8, Double, Bool, Object };

    OleVariant() = default;
    OleVariant(const QString& v) : Value(v) {}
    // A literal is text, never the Bool its pointer would convert to. UTF-8.
    OleVariant(const char* v) : Value(QString::fromUtf8(v)) {}
    OleVariant(std::int32_t v) : Value(v) {}
    OleVariant(std::uint8_t v) : Value(v) {}
    OleVariant(double v) : Value(v) {}
    OleVariant(bool v) : Value(v) {}
    // An extended value is rounded to a double by its owner, where the rounding is visible.
    OleVariant(long double v) = delete;
    explicit OleVariant(std::shared_ptr<AutomationObject> object);

    TType Type() const { return static_cast<TType>(Value.index()); }
    bool IsEmpty() const { return Type() == TType::Empty; }
    bool IsObject() const { return Type() == TType::Object; }

    // The value when the variant holds that type, else nullopt; no conversions.
    std::optional<QString> AsString() const;
    std::optional<std::int32_t> AsInt32() const;
    std::optional<std::uint8_t> AsUInt8() const;
    std::optional<double> AsDouble() const;
    std::optional<bool> AsBool() const;
    // Int32, UInt8 and Double as a double; nullopt for the other types.
    std::optional<double> AsNumber() const;
    // The object held, or nullptr.
    AutomationObject* Object() const;

    // Property read, property write and method call by member name. A result belongs to this
    // variant's session. On a variant that holds no object each fails its session with an
    // Automation failure; everything else is the object's to refuse. After a failure of the
    // session they do nothing and give an empty variant.
    OleVariant Get(const QString& member, const OleArgs& args = {}) const;
    void Put(const QString& member, const OleVariant& value, const OleArgs& args = {}) const;
    OleVariant Call(const QString& member, const OleArgs& args = {}) const;

    // Drops this handle and leaves the variant empty; it stays in its session. When it was the
    // object's last handle, the object is released here, also after a failure, and a release
    // that fails (a workbook that cannot be written, a program that cannot start) is a System
    // failure of the session unless it already had one. A handle that simply goes out of scope
    // releases too, but can only note such a failure in LastSystemErrorText().
    void Clear();

    // The first failure of this variant's session; none while everything went through. A
    // variant made from a value starts a session of its own when it is first called on.
    std::optional<OleFailure> Failure() const;

    // Readable and typed, for records and failure texts: "SPECTR" in quotes, 1 (Int32),
    // 16u8 (UInt8), 180.0 or 0.25 (Double, always with a point or an exponent), true,
    // empty, object.
    QString Text() const;

    // Same type and value; objects are equal when they are the same object.
    friend bool operator==(const OleVariant& a, const OleVariant& b);

private:
    friend OleVariant CreateOleObject(const QString& className);
    OleSession& SessionOf() const;

    std::variant<std::monostate, QString, std::int32_t, std::uint8_t, double, bool,
                 std::shared_ptr<AutomationObject>>
        Value;
    // Shared by everything got from one CreateOleObject; made on first use for the others.
    mutable std::shared_ptr<OleSession> Session;
};

// The arguments as Text() writes them, separated by ", ".
QString ArgsText(const OleArgs& args);

// The system's text for the last system failure the automation layer met on this thread,
// or the system's text for "no error" when the last object was created without one.
QString LastSystemErrorText();
// Records a system failure that could not be raised (a release in a destructor).
void SetLastSystemErrorText(const QString& text);

// What a server's objects implement, raising the failures of AutomationErrors.h. Member names
// compare without regard to letter case, as late binding looks them up.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    virtual OleVariant Get(const QString& member, const OleArgs& args) = 0;
    virtual void Put(const QString& member, const OleVariant& value, const OleArgs& args) = 0;
    virtual OleVariant Call(const QString& member, const OleArgs& args) = 0;
    // OleVariant::Clear dropped the last handle: the release that may fail and raise.
    // The destructor that follows must then have nothing left to do that can fail.
    virtual void Release() {}
};

// Creates objects by class name, raising as the objects do.
class AutomationBackend {
public:
    virtual ~AutomationBackend() = default;
    virtual OleVariant CreateObject(const QString& className) = 0;
};

// Creates an object of the class with the backend in use, in a new session. An unknown class,
// or a server that cannot start, gives an empty variant whose session failed with System.
OleVariant CreateOleObject(const QString& className);

// The backend in use; ours unless a test installed another.
AutomationBackend& TheAutomationBackend();
// Installs a backend (not owned); nullptr goes back to ours.
void SetAutomationBackend(AutomationBackend* backend);
