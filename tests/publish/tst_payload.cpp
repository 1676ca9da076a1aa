// What travels through the broker, without a broker: the address, the payloads of format
// version 1 with values that read back bit for bit, the retained state, and the password's
// sources.

#include "BrokerOptions.h"
#include "MqttPayload.h"
#include "SensorTable.h"
#include "TextFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// The ten bytes an x86 long double holds its value in.
bool SameBits(Extended a, Extended b) {
    return std::memcmp(&a, &b, 10) == 0;
}

Extended RandomExtended(QRandomGenerator& random) {
    for (;;) {
        unsigned char bytes[sizeof(Extended)] = {};
        const std::uint64_t mantissa = random.generate64();
        const auto exponent = std::uint16_t(random.bounded(0x8000u));
        std::memcpy(bytes, &mantissa, 8);
        std::memcpy(bytes + 8, &exponent, 2);
        bytes[7] = exponent == 0 ? bytes[7] & 0x7f : bytes[7] | 0x80; // no pseudo-denormals
        Extended v = 0;
        std::memcpy(&v, bytes, 10);
        if (std::isfinite(v))
            return random.bounded(2) ? -v : v;
    }
}

std::string Payload(const TPublishedReading& r) {
    std::string out;
    AppendReadingPayload(out, r);
    return out;
}

TPublishedReading Sample() {
    TPublishedReading r{"20261221T143130Z-0badcafe", 17, 1797863490123456, {}};
    r.Reading.Stamp = QStringLiteral("00000017");
    for (int i = 0; i < Rec1ValueCount; ++i)
        r.Reading.Values[std::size_t(i)] = 1.25L * (i + 1);
    return r;
}

} // namespace

class TestPayload : public QObject {
    Q_OBJECT
private slots:
    void brokerUrl_data();
    void brokerUrl();
    void readingValuesReadBackBitForBit();
    void readingNamesEachChannel();
    void malformedReadingRefused_data();
    void malformedReadingRefused();
    void utcMicros();
    void statePayloadsReadBack();
    void sensorsCarryTheTable();
    void brokerPassword();
};

void TestPayload::brokerUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("normal"); // the address as BrokerUrlText writes it, or empty
    QTest::newRow("host") << "mqtt://bench/wingload"
                          << "mqtt://bench:1883/wingload";
    QTest::newRow("port") << "mqtt://127.0.0.1:1884/a/b"
                          << "mqtt://127.0.0.1:1884/a/b";
    QTest::newRow("tls") << "mqtts://broker.example/w"
                         << "mqtts://broker.example:8883/w";
    QTest::newRow("ipv6") << "mqtt://[::1]:2000/w"
                          << "mqtt://[::1]:2000/w";
    QTest::newRow("scheme") << "http://host/w"
                            << "";
    QTest::newRow("no prefix") << "mqtt://host"
                               << "";
    QTest::newRow("empty prefix") << "mqtt://host/"
                                  << "";
    QTest::newRow("empty level") << "mqtt://host/a//b"
                                 << "";
    QTest::newRow("trailing slash") << "mqtt://host/a/"
                                    << "";
    QTest::newRow("wildcard +") << "mqtt://host/a/+"
                                << "";
    QTest::newRow("wildcard #") << "mqtt://host/#"
                                << "";
    QTest::newRow("credentials") << "mqtt://user:secret@host/w"
                                 << "";
    QTest::newRow("port 0") << "mqtt://host:0/w"
                            << "";
    QTest::newRow("port 65536") << "mqtt://host:65536/w"
                                << "";
    QTest::newRow("port sign") << "mqtt://host:+12/w"
                               << "";
    QTest::newRow("empty port") << "mqtt://host:/w"
                                << "";
    QTest::newRow("no host") << "mqtt://:1883/w"
                             << "";
    QTest::newRow("query") << "mqtt://host/w?x=1"
                           << "";
    QTest::newRow("open bracket") << "mqtt://[::1/w"
                                  << "";
}

void TestPayload::brokerUrl() {
    QFETCH(QString, url);
    QFETCH(QString, normal);
    const auto address = ParseBrokerUrl(url);
    QCOMPARE(address.Ok(), !normal.isEmpty());
    if (address)
        QCOMPARE(BrokerUrlText(*address), normal);
    else
        QVERIFY2(!address.Reason().contains(QStringLiteral("secret")),
                 qPrintable(address.Reason()));
}

void TestPayload::readingValuesReadBackBitForBit() {
    QRandomGenerator random(24);
    const std::array<Extended, 8> edges = {
        LDBL_MAX, -LDBL_MAX, LDBL_TRUE_MIN, LDBL_MIN,
        -0.0L,    0.1L,      1e-4000L,      12345678901234567890.0L};
    for (int k = 0; k < 400; ++k) {
        TPublishedReading r{NewSessionId(), std::uint64_t(k + 1), UtcMicrosNow(), {}};
        for (int i = 0; i < Rec1ValueCount; ++i)
            r.Reading.Values[std::size_t(i)] =
                k < int(edges.size()) && i == 0 ? edges[std::size_t(k)] : RandomExtended(random);
        // A stamp is the server's free text: quotes, escapes, line breaks, any letters.
        r.Reading.Stamp = QStringLiteral("\"%1\\\n\t\x01 Сеанс").arg(k);
        const auto back = ParseReadingPayload(Payload(r));
        QVERIFY2(back, qPrintable(back.Reason()));
        QCOMPARE(back->Session, r.Session);
        QCOMPARE(back->Number, r.Number);
        QCOMPARE(back->TimeUs, r.TimeUs);
        QCOMPARE(back->Reading.Stamp, r.Reading.Stamp);
        for (int i = 0; i < Rec1ValueCount; ++i)
            QVERIFY2(
                SameBits(back->Reading.Values[std::size_t(i)], r.Reading.Values[std::size_t(i)]),
                qPrintable(QStringLiteral("reading %1 channel %2").arg(k).arg(i)));
    }
}

void TestPayload::readingNamesEachChannel() {
    const std::string text = Payload(Sample());
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    QCOMPARE(o.value("v").toInt(), 1);
    QCOMPARE(o.value("time").toString(), QStringLiteral("2026-12-21T14:31:30.123456Z"));
    const QJsonArray channels = o.value("channels").toArray();
    QCOMPARE(channels.size(), Rec1ValueCount);
    for (int i = 0; i < SensorCount; ++i) {
        QCOMPARE(channels[i]["name"].toString(), SensorTable[std::size_t(i)].Name);
        QCOMPARE(channels[i]["unit"].toString(), SensorTable[std::size_t(i)].Units);
    }
    QCOMPARE(channels[0]["id"].toString(), QStringLiteral("vibrometer0"));
    QCOMPARE(channels[11]["id"].toString(), QStringLiteral("flight_time"));
    QCOMPARE(channels[1]["value"].toString(), QStringLiteral("2.5"));
}

void TestPayload::malformedReadingRefused_data() {
    QTest::addColumn<QByteArray>("from"); // replaced in the sample's payload
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("not json") << QByteArray("{\"v\"") << QByteArray("[");
    QTest::newRow("version 2") << QByteArray("{\"v\":1") << QByteArray("{\"v\":2");
    QTest::newRow("no session") << QByteArray("\"session\"") << QByteArray("\"sessio\"");
    QTest::newRow("number 0") << QByteArray("\"n\":17") << QByteArray("\"n\":0");
    QTest::newRow("number 1.5") << QByteArray("\"n\":17") << QByteArray("\"n\":1.5");
    QTest::newRow("milliseconds") << QByteArray(".123456Z") << QByteArray(".123Z");
    QTest::newRow("local time") << QByteArray(".123456Z") << QByteArray(".123456+01");
    QTest::newRow("value text") << QByteArray("\"2.5\"") << QByteArray("\"2,5\"");
    QTest::newRow("value number") << QByteArray("\"2.5\"") << QByteArray("2.5");
    QTest::newRow("value inf") << QByteArray("\"2.5\"") << QByteArray("\"inf\"");
    QTest::newRow("11 channels") << QByteArray(",{\"id\":\"flight_time\"") << QByteArray("]}");
}

void TestPayload::malformedReadingRefused() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QByteArray text = QByteArray::fromStdString(Payload(Sample()));
    QVERIFY(ParseReadingPayload(text.toStdString()));
    const qsizetype at = text.indexOf(from);
    QVERIFY(at >= 0);
    // The last channel cut off ends the payload there.
    text = text.left(at) + to + (to == "]}" ? QByteArray() : text.mid(at + from.size()));
    QVERIFY(!ParseReadingPayload(text.toStdString()));
    if (to == "]}")
        QVERIFY(QJsonDocument::fromJson(text).isObject());
}

void TestPayload::utcMicros() {
    for (const std::int64_t t : {std::int64_t(0), std::int64_t(1797863490123456), std::int64_t(-1),
                                 std::int64_t(951782400000001)})
        QCOMPARE(ParseUtcMicros(UtcMicrosText(t)), std::optional<std::int64_t>(t));
    QCOMPARE(UtcMicrosText(-1), std::string("1969-12-31T23:59:59.999999Z"));
    QCOMPARE(UtcMicrosText(951782400000001), std::string("2000-02-29T00:00:00.000001Z"));
    for (const char* bad : {"2026-02-30T00:00:00.000000Z", "2026-12-21T24:00:00.000000Z",
                            "2026-12-21 14:31:30.123456Z", "2026-12-21T14:31:30.12345Z",
                            "2026-12-21T14:31:30.123456", "-026-12-21T14:31:30.123456Z"})
        QVERIFY2(!ParseUtcMicros(bad), bad);
}

void TestPayload::statePayloadsReadBack() {
    const TLinkStatus link{"s-1", 1797863490000001, TLinkState::Lost,
                           QStringLiteral("нет ответа \"9099\"")};
    const auto l = ParseLinkPayload(LinkPayload(link));
    QVERIFY2(l, qPrintable(l.Reason()));
    QCOMPARE(l->State, TLinkState::Lost);
    QCOMPARE(l->Text, link.Text);
    QCOMPARE(l->TimeUs, link.TimeUs);

    TEventList list{"s-1",
                    {{1, 10, QStringLiteral("session"), QStringLiteral("НАЧАЛО СЕАНСА")},
                     {2, 20, QStringLiteral("alarm"), QStringLiteral("a\nb")}}};
    const auto e = ParseEventsPayload(EventsPayload(list));
    QVERIFY2(e, qPrintable(e.Reason()));
    QCOMPARE(e->Session, list.Session);
    QCOMPARE(e->Events.size(), std::size_t(2));
    QCOMPARE(e->Events[1].Number, std::uint64_t(2));
    QCOMPARE(e->Events[1].Text, list.Events[1].Text);
    QCOMPARE(e->Events[0].Kind, list.Events[0].Kind);

    const auto will = ParsePresencePayload(PresencePayload({"s-1", false, 0}));
    QVERIFY2(will, qPrintable(will.Reason()));
    QVERIFY(!will->Online);
    QVERIFY(ParsePresencePayload(PresencePayload({"s-1", true, 5}))->Online);
    QVERIFY(!ParseLinkPayload("{\"v\":1,\"session\":\"s\",\"time\":\"x\",\"state\":\"up\"}"));
}

void TestPayload::sensorsCarryTheTable() {
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(SensorsPayload())).object();
    const QJsonArray channels = o.value("channels").toArray();
    QCOMPARE(channels.size(), Rec1ValueCount);
    const auto number = [](const QJsonValue& v) {
        Extended x = -1;
        return TextToFloat(v.toString(), x, QChar('.')) ? x : Extended(-12345);
    };
    for (int i = 0; i < SensorCount; ++i) {
        const TSensorConfig& s = SensorTable[std::size_t(i)];
        const QJsonValue c = channels[i];
        QCOMPARE(c["kind"].toString(), s.Kind == 'R' ? QStringLiteral("ring") : "line");
        QCOMPARE(number(c["max"]), s.MaxValue);
        QCOMPARE(number(c["yellow"]), s.YellowZone);
        QCOMPARE(number(c["red"]), s.RedZone);
        QCOMPARE(number(c["min"]), s.Kind == 'R' ? Extended(0) : s.MinValue);
    }
    QCOMPARE(channels[8]["kind"].toString(), QStringLiteral("none"));
}

void TestPayload::brokerPassword() {
    QTemporaryDir dir;
    const QString file = dir.filePath("pw");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("s3cret pass\r\n");
    f.close();
    qputenv(kBrokerPasswordVariable, "from-environment");
    QCOMPARE(*ReadBrokerPassword(file), QStringLiteral("s3cret pass"));
    QVERIFY(!qEnvironmentVariableIsSet(kBrokerPasswordVariable)); // no child inherits it

    qputenv(kBrokerPasswordVariable, "from-environment");
    QCOMPARE(*ReadBrokerPassword(QString()), QStringLiteral("from-environment"));
    QVERIFY(!qEnvironmentVariableIsSet(kBrokerPasswordVariable));
    QCOMPARE(*ReadBrokerPassword(QString()), QString()); // none: a broker without passwords

    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("two\nlines\n");
    f.close();
    QVERIFY(!ReadBrokerPassword(file));
    const auto missing = ReadBrokerPassword(dir.filePath("none"));
    QVERIFY(!missing);
    QVERIFY(missing.Reason().contains(dir.filePath("none")));
}

QTEST_GUILESS_MAIN(TestPayload)
#include "tst_payload.moc"
