/*
 * Checks that the input length read from a conversion's output equals the one parsed from a
 * probe's output. The texts are mostly captured tool output from the data folder, passed through
 * conversionInputDuration and parseDuration. An empty optional means that the text holds no length
 * entry for the first input.
 */
#include "convert/mp4verification.h"
#include "convert/sourceduration.h"
#include "support/testfiles.h"

#include <QtTest>

class TestSourceDuration : public QObject
{
    Q_OBJECT

private slots:
    void conversionAgreesWithProbe_data();
    void conversionAgreesWithProbe();
    void outputWithoutInputDuration_data();
    void outputWithoutInputDuration();
};

namespace {

QString captured(const QString &name)
{
    const QString path = QFINDTESTDATA(QStringLiteral("data/") + name);
    return QString::fromUtf8(readFile(path));
}

} // namespace

// Each pair is one file, once converted and once probed by the real tool.
void TestSourceDuration::conversionAgreesWithProbe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("seconds");

    QTest::newRow("video and audio") << QStringLiteral("plain") << 3.01;
    QTest::newRow("converted without audio") << QStringLiteral("no_audio") << 2.52;
    QTest::newRow("HEVC tagged for the MP4") << QStringLiteral("hevc") << 4.33;
    QTest::newRow("cut off mid-recording") << QStringLiteral("cut_off") << 1.89;
    // Known to be unknown: the optional holds a value and that value is -1, unlike the rows
    // further down, where it is empty.
    QTest::newRow("no duration known") << QStringLiteral("elementary") << -1.0;
}

void TestSourceDuration::conversionAgreesWithProbe()
{
    QFETCH(QString, kind);
    QFETCH(double, seconds);
    const QString conversion = captured(QStringLiteral("duration_conversion_%1.txt").arg(kind));
    const QString probe = captured(QStringLiteral("duration_probe_%1.txt").arg(kind));
    // QFINDTESTDATA gives an empty path for a missing file; this stops such a case with a plain
    // failure.
    QVERIFY(!conversion.isEmpty());
    QVERIFY(!probe.isEmpty());

    const std::optional<double> fromConversion = conversionInputDuration(conversion);
    QVERIFY(fromConversion.has_value());
    QCOMPARE(*fromConversion, parseDuration(probe));
    QCOMPARE(*fromConversion, seconds);
}

void TestSourceDuration::outputWithoutInputDuration_data()
{
    QTest::addColumn<QString>("output");

    QTest::newRow("tool did not start") << QString();
    QTest::newRow("input could not be opened") << captured(QStringLiteral("conversion_not_a_recording.txt"));
    // The length line looks like a real input's, so the heading above it has to decide.
    QTest::newRow("only an output's duration")
        << QStringLiteral("Output #0, mp4, to 'cam0_12.mp4.partial':\n  Duration: 00:00:03.01, start: 0.000000\n");
    // ffmpeg numbers its inputs from 0, so a length under Input #1 must not be taken for the first
    // input's.
    QTest::newRow("only a second input's duration")
        << QStringLiteral("Input #1, mpegts, from 'other.ts':\n  Duration: 00:00:03.01, start: 0.000000\n");
}

void TestSourceDuration::outputWithoutInputDuration()
{
    QFETCH(QString, output);
    QVERIFY(!conversionInputDuration(output).has_value());
}

QTEST_GUILESS_MAIN(TestSourceDuration)
#include "tst_sourceduration.moc"
