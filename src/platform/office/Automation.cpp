#include "Automation.h"

#include "AutomationErrors.h"
#include "AutomationExcel.h"

#include <QStringList>

#include <cmath>
#include <cstring>
#include <exception>

struct OleSession {
    std::optional<OleFailure> Failure;
};

OleVariant::OleVariant(std::shared_ptr<AutomationObject> object) {
    if (object)
        Value = std::move(object);
}

namespace {

template <class T> std::optional<T> Held(const auto& value) {
    if (const T* v = std::get_if<T>(&value))
        return *v;
    return std::nullopt;
}

// A double that reads back as the same double, and never as an integer.
QString DoubleText(double v) {
    QString text = QString::number(v, 'g', 17);
    if (std::isfinite(v) && !text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

AutomationObject& ObjectFor(const OleVariant& v, const QString& member) {
    if (AutomationObject* object = v.Object())
        return *object;
    RaiseAutomationError(
        QStringLiteral("%1 is no automation object, so it has no member %2").arg(v.Text(), member));
}

thread_local QString LastSystemText = QString::fromLocal8Bit(std::strerror(0));

// Runs a step of the session, turning what it raises into the session's failure unless the
// session already has one: the first failure is the one that ended it.
template <class Step> void Record(OleSession& session, Step step) {
    try {
        step();
    } catch (const AutomationSysError& e) {
        if (!session.Failure)
            session.Failure = OleFailure{OleFailure::TKind::System, e.SystemText};
    } catch (const AutomationError& e) {
        if (!session.Failure)
            session.Failure = OleFailure{OleFailure::TKind::Automation, e.Message};
    } catch (const std::exception& e) {
        if (!session.Failure)
            session.Failure =
                OleFailure{OleFailure::TKind::Other, QString::fromLocal8Bit(e.what())};
    }
}

// A call of the session: nothing at all once the session has failed.
template <class Step> void Guard(OleSession& session, Step step) {
    if (!session.Failure)
        Record(session, step);
}

} // namespace

OleSession& OleVariant::SessionOf() const {
    if (!Session)
        Session = std::make_shared<OleSession>();
    return *Session;
}

std::optional<OleFailure> OleVariant::Failure() const {
    return Session ? Session->Failure : std::nullopt;
}

std::optional<QString> OleVariant::AsString() const {
    return Held<QString>(Value);
}
std::optional<std::int32_t> OleVariant::AsInt32() const {
    return Held<std::int32_t>(Value);
}
std::optional<std::uint8_t> OleVariant::AsUInt8() const {
    return Held<std::uint8_t>(Value);
}
std::optional<double> OleVariant::AsDouble() const {
    return Held<double>(Value);
}
std::optional<bool> OleVariant::AsBool() const {
    return Held<bool>(Value);
}

std::optional<double> OleVariant::AsNumber() const {
    switch (Type()) {
    case TType::Int32:
        return *AsInt32();
    case TType::UInt8:
        return *AsUInt8();
    case TType::Double:
        return *AsDouble();
    default:
        return std::nullopt;
    }
}

AutomationObject* OleVariant::Object() const {
    const auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&Value);
    return object ? object->get() : nullptr;
}

// The members change the server's state, not the handle, so a const handle calls them.
OleVariant OleVariant::Get(const QString& member, const OleArgs& args) const {
    OleVariant result;
    Guard(SessionOf(), [&] { result = ObjectFor(*this, member).Get(member, args); });
    result.Session = Session;
    return result;
}

void OleVariant::Put(const QString& member, const OleVariant& value, const OleArgs& args) const {
    Guard(SessionOf(), [&] { ObjectFor(*this, member).Put(member, value, args); });
}

OleVariant OleVariant::Call(const QString& member, const OleArgs& args) const {
    OleVariant result;
    Guard(SessionOf(), [&] { result = ObjectFor(*this, member).Call(member, args); });
    result.Session = Session;
    return result;
}

void OleVariant::Clear() {
    auto* held = std::get_if<std::shared_ptr<AutomationObject>>(&Value);
    if (!held) {
        Value = std::monostate{};
        return;
    }
    // Taken out first: the variant is empty whatever the release raises, and the object is
    // destroyed when `object` goes, after its Release has had its say.
    std::shared_ptr<AutomationObject> object = std::move(*held);
    Value = std::monostate{};
    if (object.use_count() == 1)
        Record(SessionOf(), [&] { object->Release(); });
}

QString OleVariant::Text() const {
    switch (Type()) {
    case TType::Empty:
        return QStringLiteral("empty");
    case TType::String:
        return '"' + *AsString() + '"';
    case TType::Int32:
        return QString::number(*AsInt32());
    case TType::UInt8:
        return QString::number(*AsUInt8()) + QStringLiteral("u8");
    case TType::Double:
        return DoubleText(*AsDouble());
    case TType::Bool:
        return *AsBool() ? QStringLiteral("true") : QStringLiteral("false");
    case TType::Object:
        return QStringLiteral("object");
    }
    return {};
}

bool operator==(const OleVariant& a, const OleVariant& b) {
    return a.Value == b.Value;
}

QString ArgsText(const OleArgs& args) {
    QStringList parts;
    for (const OleVariant& a : args)
        parts << a.Text();
    return parts.join(QStringLiteral(", "));
}

AutomationError::AutomationError(const QString& message)
    : std::runtime_error(message.toStdString()), Message(message) {}

AutomationSysError::AutomationSysError(const QString& systemText)
    : AutomationError(systemText), SystemText(systemText) {}

void RaiseAutomationError(const QString& message) {
    throw AutomationError(message);
}

void RaiseAutomationSysError(const QString& systemText) {
    SetLastSystemErrorText(systemText);
    throw AutomationSysError(systemText);
}

void RaiseAutomationErrno(const QString& context, int errnoValue) {
    RaiseAutomationSysError(context + QStringLiteral(": ") +
                            QString::fromLocal8Bit(std::strerror(errnoValue)));
}

QString LastSystemErrorText() {
    return LastSystemText;
}
void SetLastSystemErrorText(const QString& text) {
    LastSystemText = text;
}

namespace {

// Our own servers, by class name; class names compare without regard to case.
class ServerAutomation : public AutomationBackend {
public:
    OleVariant CreateObject(const QString& className) override {
        if (className.compare(QLatin1String(ExcelApplicationClass), Qt::CaseInsensitive) == 0)
            return CreateExcelApplication();
        RaiseAutomationSysError(
            QStringLiteral("No automation server is registered for the class \"%1\"")
                .arg(className));
    }
};

ServerAutomation Servers;
AutomationBackend* Installed = nullptr;

} // namespace

AutomationBackend& TheAutomationBackend() {
    return Installed ? *Installed : Servers;
}
void SetAutomationBackend(AutomationBackend* backend) {
    Installed = backend;
}

OleVariant CreateOleObject(const QString& className) {
    auto session = std::make_shared<OleSession>();
    OleVariant object;
    Record(*session, [&] {
        object = TheAutomationBackend().CreateObject(className);
        // The last error belongs to the session that starts here.
        SetLastSystemErrorText(QString::fromLocal8Bit(std::strerror(0)));
    });
    object.Session = std::move(session);
    return object;
}
