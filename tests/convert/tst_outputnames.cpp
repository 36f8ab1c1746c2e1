#include "convert/outputnames.h"

#include <QtTest>

using SharedMap = QHash<QString, QString>;
Q_DECLARE_METATYPE(SharedMap)

class TestOutputNames : public QObject
{
    Q_OBJECT

private slots:
    void sharedOutputs_data();
    void sharedOutputs();
};

void TestOutputNames::sharedOutputs_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<SharedMap>("shared");

    QTest::newRow("outputs of their own") << QStringList{"cam0_1.ts", "cam0_2.ts", "cam1_1.ts"} << ".mp4"
                                          << SharedMap();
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
    QCOMPARE(::sharedOutputs(names, extension), shared);
}

QTEST_GUILESS_MAIN(TestOutputNames)
#include "tst_outputnames.moc"
