/*
 * Drives ChunkCopier through real files and checks that the bytes arrive whole by each of its
 * ways, and that a refused write is reported with the system's reason. The data functions supply
 * the rows, and copyAll calls the copier again and again until the input ends or a copy fails.
 * Each test works in a temporary folder of its own, then compares the outcome, the bytes or error
 * text and, where a fallback matters, the way the copier ended on.
 */
#include "join/chunkcopier.h"
#include "support/testfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <system_error>

using Way = ChunkCopier::Way;
using Outcome = ChunkCopier::Outcome;
// Lets a Way travel through QVariant, which addColumn and QFETCH need. It has to stand outside any
// namespace and before the first use as a column.
Q_DECLARE_METATYPE(ChunkCopier::Way)

namespace {

constexpr qint64 chunk = 4096;

QByteArray randomBytes(qint64 size)
{
    // Left unfilled because the loop writes every byte. A QByteArray is sized by int here, so size
    // has to fit one.
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Copies until the input ends or a copy fails; returns the last outcome.
Outcome copyAll(ChunkCopier &copier, QFile &input, QFile &output, int &chunks)
{
    // Reset on each call, so the count belongs to this input alone. An empty input returns at once
    // and leaves it at 0.
    chunks = 0;
    for (;;) {
        const Outcome outcome = copier.copyChunk(input, output);
        if (outcome != Outcome::Copied)
            return outcome;
        ++chunks;
    }
}

const QList<QPair<const char *, Way>> ways{
    {"kernel copy", Way::KernelCopy}, {"sendfile", Way::SendFile}, {"buffered", Way::Buffered}};

} // namespace

class TestChunkCopier : public QObject
{
    Q_OBJECT

private slots:
    void appendsEveryByteInChunks_data();
    void appendsEveryByteInChunks();
    void refusedWaysFallBack();
    void writeFailureGivesSystemReason_data();
    void writeFailureGivesSystemReason();
};

void TestChunkCopier::appendsEveryByteInChunks_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<qint64>("size");
    for (const auto &way : ways) {
        // Sizes on both sides of the chunk bound: nothing, one byte, one short of a chunk, a full
        // chunk, and 3 * 4096 + 188 = 12476 bytes, which leaves a short last chunk.
        for (const qint64 size : {qint64(0), qint64(1), chunk - 1, chunk, 3 * chunk + 188}) {
            QTest::addRow("%s, %lld bytes", way.first, static_cast<long long>(size))
                << way.second << size;
        }
    }
}

// Two inputs after one another onto an output that already holds bytes, as a join
// appends segment after segment.
void TestChunkCopier::appendsEveryByteInChunks()
{
    QFETCH(Way, way);
    QFETCH(qint64, size);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QList<QByteArray> inputs{randomBytes(size), randomBytes(chunk + 5)};

    QFile output(dir.filePath(QStringLiteral("output")));
    // Unbuffered, so "head" is in the file before the copier appends. Bytes waiting in a QFile
    // buffer could otherwise land after those copied by the system.
    QVERIFY(output.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(output.write("head"), qint64(4));

    // One copier serves both inputs, so whatever it keeps from the first must not spoil the
    // second.
    ChunkCopier copier(chunk, way);
    QByteArray expected("head");
    int chunks = 0;
    for (int i = 0; i < inputs.size(); ++i) {
        const QByteArray &bytes = inputs.at(i);
        QFile input(dir.filePath(QString::number(i)));
        QVERIFY(writeFile(input.fileName(), bytes));
        QVERIFY(input.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        // The least number of chunks is the size divided by the bound, rounded up: 12476 bytes
        // give (12476 + 4095) / 4096 = 4, and 0 bytes give 0.
        QCOMPARE(copyAll(copier, input, output, chunks), Outcome::EndOfInput);
        // No chunk larger than the bound; the system may copy less per call.
        QVERIFY(chunks >= int((bytes.size() + chunk - 1) / chunk));
        expected += bytes;
        // Both positions must stand after the last byte moved, whichever way moved it.
        QCOMPARE(input.pos(), qint64(bytes.size()));
        QCOMPARE(output.pos(), qint64(expected.size()));
    }
    output.close();
#ifdef Q_OS_LINUX
    // The copier must still be on the way it was given. Otherwise a quiet fallback to buffered
    // copying would let the other rows pass without testing their way.
    QCOMPARE(copier.way(), way);
#else
    QCOMPARE(copier.way(), Way::Buffered); // the only way there
#endif
    QVERIFY(readFile(output.fileName()) == expected);
}

// Linux copies into an output opened for appending by neither of its own ways
// (copy_file_range and sendfile both refuse it), on every kernel.
void TestChunkCopier::refusedWaysFallBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray bytes = randomBytes(2 * chunk + 1);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("input")), bytes));

    QFile input(dir.filePath(QStringLiteral("input")));
    QVERIFY(input.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QFile output(dir.filePath(QStringLiteral("output")));
    QVERIFY(output.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    ChunkCopier copier(chunk, Way::KernelCopy);
    int chunks = 0;
    QCOMPARE(copyAll(copier, input, output, chunks), Outcome::EndOfInput);
    output.close();

    QCOMPARE(copier.way(), Way::Buffered);
    // 8193 bytes make chunks of 4096, 4096 and 1. A refused way must not end the loop or count as
    // a chunk of its own.
    QCOMPARE(chunks, 3);
    QVERIFY(readFile(output.fileName()) == bytes);
}

void TestChunkCopier::writeFailureGivesSystemReason_data()
{
    QTest::addColumn<Way>("way");
    for (const auto &way : ways)
        QTest::newRow(way.first) << way.second;
}

// /dev/full refuses every write as a full disk does.
void TestChunkCopier::writeFailureGivesSystemReason()
{
    QFETCH(Way, way);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("input")), randomBytes(chunk + 1)));

    QFile input(dir.filePath(QStringLiteral("input")));
    QVERIFY(input.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    // Opening this device succeeds and only writing fails, so the error has to come out of
    // copyChunk.
    QFile output(QStringLiteral("/dev/full"));
    QVERIFY(output.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ChunkCopier copier(chunk, way);

    QCOMPARE(copier.copyChunk(input, output), Outcome::WriteFailed);
    QCOMPARE(copier.errorText(), QString::fromStdString(std::generic_category().message(ENOSPC)));
}

QTEST_GUILESS_MAIN(TestChunkCopier)
#include "tst_chunkcopier.moc"
