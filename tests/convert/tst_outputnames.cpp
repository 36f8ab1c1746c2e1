/*
 * Checks two functions that judge recordings by name alone: one maps a name whose output is
 * already taken to the earlier name that takes it, the other returns a warning for names of no
 * expected form. Qt Test runs each _data slot first, then the test slot of the same name once per
 * row, where QFETCH reads the columns by name.
 */
#include "convert/outputnames.h"
#include "convert/unhandledfiles.h"

#include <QtTest>

using SharedMap = QHash<QString, QString>;
// The alias is needed here: the comma in QHash<QString, QString> would split the macro's argument
// in two.
Q_DECLARE_METATYPE(SharedMap)

class TestOutputNames : public QObject
{
    Q_OBJECT

private slots:
    void sharedOutputs_data();
    void sharedOutputs();
    void unhandledNames_data();
    void unhandledNames();
};

void TestOutputNames::sharedOutputs_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<SharedMap>("shared");

    QTest::newRow("outputs of their own") << QStringList{"cam0_1.ts", "cam0_2.ts", "cam1_1.ts"} << ".mp4"
                                          << SharedMap();
    // All three names reduce to cam0_15 and so to cam0_15.mp4. The first in the list keeps that
    // output, and both later ones point to it, not to each other.
    QTest::newRow("the base name ends at the first dot")
        << QStringList{"cam0_15.ts", "cam0_15.x.ts", "cam0_15.y.z.ts"} << ".mp4"
        << SharedMap{{"cam0_15.x.ts", "cam0_15.ts"}, {"cam0_15.y.z.ts", "cam0_15.ts"}};
    QTest::newRow("letter case aside") << QStringList{"CAM1_12.TS", "cam1_12.ts"} << ".mp4"
                                       << SharedMap{{"cam1_12.ts", "CAM1_12.TS"}};
    QTest::newRow("raw audio") << QStringList{"audio1.raw", "audio1.RAW", "audio2.raw"} << ".wav"
                               << SharedMap{{"audio1.RAW", "audio1.raw"}};
    QTest::newRow("no names") << QStringList() << ".mp4" << SharedMap();
}

void TestOutputNames::sharedOutputs()
{
    QFETCH(QStringList, names);
    QFETCH(QString, extension);
    QFETCH(SharedMap, shared);
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(::sharedOutputs(names, extension), shared);
}

void TestOutputNames::unhandledNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("warned");

    QTest::newRow("segments and recordings") << QStringList{"cam0_logger_1_0.ts", "CAM2_LOGGER_7_3.TS", "cam0_1.ts"}
                                             << QStringList();
    QTest::newRow("a camera the units lack") << QStringList{"cam3_logger_12_0.ts", "cam10_logger_1_0.ts"}
                                             << QStringList{"cam3_logger_12_0.ts", "cam10_logger_1_0.ts"};
    // The last name starts like a recording's but has one number too few after "logger".
    QTest::newRow("neither kind of name") << QStringList{"clip.ts", "my_clip_1.ts", "cam0_logger_1.ts"}
                                          << QStringList{"clip.ts", "my_clip_1.ts", "cam0_logger_1.ts"};
    QTest::newRow("hidden") << QStringList{"._cam0_logger_1_0.ts", ".clip.ts"} << QStringList();
}

void TestOutputNames::unhandledNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, warned);
    const QStringList warnings = unhandledNameWarnings(names);
    // QCOMPARE leaves the slot on a mismatch, so the loop below cannot index past the end of the
    // warnings. Their order must follow that of the names.
    QCOMPARE(warnings.size(), warned.size());
    for (int i = 0; i < warned.size(); ++i)
        QVERIFY2(warnings.at(i).startsWith(QStringLiteral("WARNING: ") + warned.at(i) + QLatin1Char(' ')),
                 qPrintable(warnings.at(i)));
}

QTEST_GUILESS_MAIN(TestOutputNames)
#include "tst_outputnames.moc"
