/*
 * Checks the decisions made from picture and sound counts once a recording has been converted:
 * which PIDs of the source the mp4 should hold, whether pictures or sound frames are missing from
 * it, and whether it ended early. The functions get plain numbers, so no media file is needed. An
 * empty text means nothing to report; otherwise the text names both counts.
 */
#include "convert/packetcensus.h"
#include "convert/picturecheck.h"

#include <QtTest>

class TestPictureCheck : public QObject
{
    Q_OBJECT

private slots:
    void keptVideoPidsLeaveOutWhatTheMp4DoesNotHold();
    void missingPictures_data();
    void missingPictures();
    void endedShortOfSource_data();
    void endedShortOfSource();
    void keptSoundPidsLeaveOutWhatTheMp4DoesNotHold();
    void missingSound_data();
    void missingSound();
};

void TestPictureCheck::keptVideoPidsLeaveOutWhatTheMp4DoesNotHold()
{
    // The second value is the PID, the one that the returned sets hold; the first is the stream's
    // place in the listing.
    const ListedStream video{0, 0x100, "Video", "h264"};
    const ListedStream second{2, 0x102, "Video", "mpeg2video"};
    const ListedStream sound{1, 0x101, "Audio", "aac"};
    // A PID of -1 means it is not known, and such a stream must not put -1 into the set.
    const ListedStream unknownPid{3, -1, "Video", "h264"};

    QCOMPARE(keptVideoPids({video, sound, second, unknownPid}, {}), (QSet<int>{0x100, 0x102}));
    // The second argument lists the streams left out of the mp4, so 0x102 goes although it is
    // video.
    QCOMPARE(keptVideoPids({video, sound, second}, {second}), QSet<int>{0x100});
    QCOMPARE(keptVideoPids({sound}, {}), QSet<int>());
}

void TestPictureCheck::missingPictures_data()
{
    QTest::addColumn<qint64>("inSource");
    QTest::addColumn<qint64>("beforeKey");
    QTest::addColumn<qint64>("damaged");
    QTest::addColumn<qint64>("inMp4");
    QTest::addColumn<bool>("corruptDropped");
    QTest::addColumn<QString>("text");

    const QString none;
    QTest::newRow("all there") << qint64(200) << qint64(0) << qint64(0) << qint64(200) << false << none;
    QTest::newRow("one in ten dropped") << qint64(200) << qint64(0) << qint64(0) << qint64(181) << false
                                        << "the mp4 holds 181 of the source's 200 pictures";
    // There is no tolerance for pictures: a single one missing out of 75 is reported.
    QTest::newRow("the last one missing") << qint64(75) << qint64(0) << qint64(0) << qint64(74) << false
                                          << "the mp4 holds 74 of the source's 75 pictures";
    // A copy starts at the first picture it can show.
    QTest::newRow("those before the first key left out") << qint64(75) << qint64(5) << qint64(0) << qint64(70)
                                                         << false << none;
    // Five pictures before the key may be absent, so 75 - 5 = 70 is the least accepted and 69 is
    // reported. The text still names the full 75.
    QTest::newRow("one more than those before the key") << qint64(75) << qint64(5) << qint64(0) << qint64(69)
                                                        << false << "the mp4 holds 69 of the source's 75 pictures";
    // The tool's parser may split what arrived as one.
    QTest::newRow("more than the source") << qint64(75) << qint64(0) << qint64(0) << qint64(80) << false << none;
    // With corrupt packets dropped on request, each damaged unit may cost a picture: 68 - 1 = 67
    // is enough.
    QTest::newRow("damaged ones dropped when asked") << qint64(68) << qint64(0) << qint64(1) << qint64(67) << true
                                                     << none;
    QTest::newRow("damaged ones are no excuse otherwise")
        << qint64(68) << qint64(0) << qint64(1) << qint64(67) << false << "the mp4 holds 67 of the source's 68 pictures";
    // The allowance is the number of damaged units and no more, so 66 falls one short of 67.
    QTest::newRow("more lost than were damaged") << qint64(68) << qint64(0) << qint64(1) << qint64(66) << true
                                                 << "the mp4 holds 66 of the source's 68 pictures";
    QTest::newRow("no picture in the source") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << false << none;
}

void TestPictureCheck::missingPictures()
{
    QFETCH(qint64, inSource);
    QFETCH(qint64, beforeKey);
    QFETCH(qint64, damaged);
    QFETCH(qint64, inMp4);
    QFETCH(bool, corruptDropped);
    QFETCH(QString, text);
    // The first member says whether the source could be counted. With no pictures it is false, and
    // the last row expects silence for it.
    const PictureCount count{inSource > 0, inSource, beforeKey, damaged};

    QCOMPARE(missingPicturesText(count, inMp4, corruptDropped), text);
}

void TestPictureCheck::endedShortOfSource_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint64>("inMp4");
    QTest::addColumn<double>("sourceSeconds");
    QTest::addColumn<double>("mp4Seconds");
    QTest::addColumn<bool>("shortOf");

    QTest::newRow("pictures missing") << true << qint64(35) << 3.0 << 1.4 << true;
    // A known picture count outranks the playing time: all 75 are there, so 1.4 of 3 seconds does
    // not make the mp4 short.
    QTest::newRow("pictures all there, time short") << true << qint64(75) << 3.0 << 1.4 << false;
    // Without a picture count the two playing times decide.
    QTest::newRow("unknown pictures, time short") << false << qint64(0) << 3.0 << 1.4 << true;
    QTest::newRow("unknown pictures, time whole") << false << qint64(0) << 3.0 << 3.0 << false;
    // A negative time means unknown. With neither a count nor a source time there is nothing to
    // compare, and the answer is no.
    QTest::newRow("nothing known") << false << qint64(0) << -1.0 << 1.4 << false;
    // The mp4's own time is unknown here, yet 0 of 75 pictures is enough to call it short.
    QTest::newRow("an mp4 that cannot be read") << true << qint64(0) << 3.0 << -1.0 << true;
}

void TestPictureCheck::endedShortOfSource()
{
    QFETCH(bool, known);
    QFETCH(qint64, inMp4);
    QFETCH(double, sourceSeconds);
    QFETCH(double, mp4Seconds);
    QFETCH(bool, shortOf);
    // The source holds 75 pictures in the rows where it is known, so the mp4 counts above are to
    // be read against 75.
    const PictureCount count{known, known ? 75 : 0, 0, 0};

    QCOMPARE(::endedShortOfSource(count, inMp4, sourceSeconds, mp4Seconds), shortOf);
}

void TestPictureCheck::keptSoundPidsLeaveOutWhatTheMp4DoesNotHold()
{
    const ListedStream video{0, 0x100, "Video", "h264"};
    const ListedStream sound{1, 0x101, "Audio", "aac"};
    const ListedStream refused{2, 0x102, "Audio", "s302m"};

    QCOMPARE(keptSoundPids({video, sound, refused}, {refused}, false), QSet<int>{0x101});
    // The flag as the last argument rules out all sound, even with no stream listed as left out.
    QCOMPARE(keptSoundPids({video, sound, refused}, {}, true), QSet<int>());
}

void TestPictureCheck::missingSound_data()
{
    QTest::addColumn<qint64>("inSource");
    QTest::addColumn<qint64>("damaged");
    QTest::addColumn<qint64>("inMp4");
    QTest::addColumn<bool>("corruptDropped");
    QTest::addColumn<QString>("text");

    const QString none;
    QTest::newRow("all there") << qint64(140) << qint64(0) << qint64(140) << false << none;
    // Sound is judged less strictly than pictures: 138 of 140 frames passes without a word.
    QTest::newRow("a frame at each end") << qint64(140) << qint64(0) << qint64(138) << false << none;
    QTest::newRow("one in ten dropped") << qint64(140) << qint64(0) << qint64(126) << false
                                        << "the mp4 holds 126 of the source's 140 sound frames";
    // The six damaged frames are allowed for, 140 - 6 = 134. The next row has the same numbers
    // without the request and is reported.
    QTest::newRow("damaged ones dropped when asked") << qint64(140) << qint64(6) << qint64(134) << true << none;
    QTest::newRow("damaged ones are no excuse otherwise") << qint64(140) << qint64(6) << qint64(134) << false
                                                          << "the mp4 holds 134 of the source's 140 sound frames";
}

void TestPictureCheck::missingSound()
{
    QFETCH(qint64, inSource);
    QFETCH(qint64, damaged);
    QFETCH(qint64, inMp4);
    QFETCH(bool, corruptDropped);
    QFETCH(QString, text);

    QCOMPARE(missingSoundText(SoundCount{true, inSource, damaged}, inMp4, corruptDropped), text);
    // A kind of sound whose frames are not counted is not judged.
    QCOMPARE(missingSoundText(SoundCount(), inMp4, corruptDropped), QString());
}

QTEST_GUILESS_MAIN(TestPictureCheck)
#include "tst_picturecheck.moc"
