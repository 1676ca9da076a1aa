#include "TestAutomation.h"

#include <cmath>

TRaised Raised(const std::function<OleVariant()>& step, QString* text) {
    const std::optional<OleFailure> failure = step().Failure();
    if (!failure)
        return TRaised::Nothing;
    if (text)
        *text = failure->Text;
    switch (failure->Kind) {
    case OleFailure::TKind::System:
        return TRaised::System;
    case OleFailure::TKind::Automation:
        return TRaised::Automation;
    case OleFailure::TKind::Other:
        break;
    }
    return TRaised::Other;
}

TRaised Raised(const OleVariant& session, const std::function<void()>& step, QString* text) {
    return Raised(
        [&] {
            step();
            return session;
        },
        text);
}

OleVariant SessionOf(OleVariant v) {
    v.Clear(); // not the last handle: nothing is released
    return v;
}

void TestAutomation::variantTypesAndTexts_data() {
    QTest::addColumn<OleVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    using T = OleVariant::TType;
    QTest::newRow("literal is text") << OleVariant("SPECTR") << int(T::String) << "\"SPECTR\"";
    QTest::newRow("Cyrillic literal")
        << OleVariant(" № гармоники ") << int(T::String) << QString::fromUtf8("\" № гармоники \"");
    QTest::newRow("empty text") << OleVariant(QString()) << int(T::String) << "\"\"";
    QTest::newRow("int") << OleVariant(-4167) << int(T::Int32) << "-4167";
    QTest::newRow("uint8") << OleVariant(std::uint8_t(16)) << int(T::UInt8) << "16u8";
    QTest::newRow("double") << OleVariant(0.25) << int(T::Double) << "0.25";
    QTest::newRow("whole double") << OleVariant(180.0) << int(T::Double) << "180.0";
    QTest::newRow("tiny double") << OleVariant(1e-10) << int(T::Double) << "1e-10";
    QTest::newRow("double round trip")
        << OleVariant(0.1) << int(T::Double) << "0.10000000000000001";
    QTest::newRow("bool") << OleVariant(true) << int(T::Bool) << "true";
    QTest::newRow("empty") << OleVariant() << int(T::Empty) << "empty";
    QTest::newRow("no object is empty")
        << OleVariant(std::shared_ptr<AutomationObject>()) << int(T::Empty) << "empty";
}

void TestAutomation::variantTypesAndTexts() {
    QFETCH(OleVariant, value);
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(int(value.Type()), type);
    QCOMPARE(value.Text(), text);
}

void TestAutomation::variantEqualityKeepsTheType() {
    const OleVariant int1(1), byte1(std::uint8_t(1)), double1(1.0), bool1(true), text1("1");
    const std::vector<OleVariant> ones{int1, byte1, double1, bool1, text1};
    for (std::size_t i = 0; i < ones.size(); ++i)
        for (std::size_t j = 0; j < ones.size(); ++j)
            QCOMPARE(ones[i] == ones[j], i == j);
    QCOMPARE(int1, OleVariant(1));
    QVERIFY(!(int1 == OleVariant(2)));

    // Numbers read as numbers; nothing converts between the other types.
    for (const OleVariant& n : {int1, byte1, double1})
        QCOMPARE(n.AsNumber(), std::optional<double>(1.0));
    QVERIFY(!bool1.AsNumber());
    QVERIFY(!text1.AsNumber());
    QVERIFY(!int1.AsBool());
    QVERIFY(!int1.AsDouble());
    QVERIFY(!double1.AsInt32());
    QVERIFY(!int1.AsString());
    QCOMPARE(byte1.AsUInt8(), std::optional<std::uint8_t>(1));
    QCOMPARE(text1.AsString(), std::optional<QString>("1"));
}

void TestAutomation::callOnNoObjectIsAutomationError_data() {
    QTest::addColumn<OleVariant>("value");
    QTest::addColumn<int>("operation"); // 0 get, 1 put, 2 call
    const std::vector<std::pair<const char*, OleVariant>> values{
        {"empty", OleVariant()}, {"int", OleVariant(1)}, {"text", OleVariant("Excel")}};
    for (const auto& [name, value] : values)
        for (int op = 0; op < 3; ++op)
            QTest::addRow("%s %s", name, op == 0 ? "get" : op == 1 ? "put" : "call") << value << op;
}

void TestAutomation::callOnNoObjectIsAutomationError() {
    QFETCH(OleVariant, value);
    QFETCH(int, operation);
    QString text;
    const TRaised raised = Raised(
        [&] {
            if (operation == 0)
                value.Get("Workbooks", {1});
            else if (operation == 1)
                value.Put("Workbooks", true);
            else
                value.Call("Workbooks");
            return value;
        },
        &text);
    QCOMPARE(raised, TRaised::Automation);
    QVERIFY2(text.contains("Workbooks") && text.contains(value.Text()), qPrintable(text));
}
