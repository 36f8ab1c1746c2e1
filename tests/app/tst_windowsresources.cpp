/*
 * Checks the Windows resources of the program by taking raw resource blocks apart byte by byte and
 * comparing the pieces with fixed values. initTestCase() fills m_entries, through
 * executableResources() or through windres and parseRes(), and sorts from it the version record,
 * the icon group and the manifests. The other slots only read these members, so they depend on
 * initTestCase() having gone through. The parsers report malformed input through an ok flag, and a
 * result means something only once that flag has been looked at.
 */
#include "executableresources.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

// Checks the icon group and the version record that the Windows shell shows, and
// the manifest that Windows reads before the program starts.
// On Windows they are read from the built velmor.exe; on any other build host
// app/velmor.rc is compiled with MinGW's resource compiler into a .res file,
// which is read back.

namespace {

// The underlying type is that of ExecutableResource::typeId, so the values compare with it without
// a change of sign and fit a QVector<quint32> list without narrowing.
enum : quint32 { RT_ICON = 3, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_MANIFEST = 24 };

// One image as the group describes it. The image itself is a separate RT_ICON resource, found by
// iconId. parseIconGroup() fills the fields by position, so their order here must match its list.
struct IconDirEntry
{
    int width = 0;
    int height = 0;
    quint16 planes = 0;
    quint16 bitCount = 0;
    quint32 bytes = 0;
    quint16 iconId = 0;
};

// A version record is a tree of such nodes: the root holds StringFileInfo and VarFileInfo,
// StringFileInfo holds a string table, and the table holds the strings.
struct VersionNode
{
    QString key;
    quint16 type = 0; // 1 text, 0 binary
    // Raw bytes for both types; text stays in UTF-16 until textValue() decodes it.
    QByteArray value;
    QVector<VersionNode> children;
};

// Little-endian reads over a block of bytes. A short read or a seek past the end
// leaves status() other than Ok, and the reads after it yield zeros.
class Reader : public QDataStream
{
public:
    // QDataStream reads big-endian unless told otherwise, and resources are little-endian.
    explicit Reader(const QByteArray &bytes) : QDataStream(bytes) { setByteOrder(LittleEndian); }

    bool ok() const { return status() == Ok; }
    qint64 pos() const { return device()->pos(); }
    bool atEnd() const { return device()->atEnd(); }
    void seek(qint64 to)
    {
        // A target equal to the size is allowed, since a block may end exactly there. setStatus()
        // keeps the first failure, so a later good seek does not hide it.
        if (to > device()->size() || !device()->seek(to))
            setStatus(ReadPastEnd);
    }
    // Keys, values and records start at multiples of 4 from the block's start.
    void alignTo4() { seek((pos() + 3) & ~3); }

    quint16 u16() { return read<quint16>(); }
    quint32 u32() { return read<quint32>(); }

    QByteArray bytes(qint64 count)
    {
        // Reads from the device directly, so the stream does not notice a short read by itself;
        // the size check below reports it. A negative count fails too, as an empty slice never has
        // that size, while a count of 0 is no failure.
        const QByteArray slice = count >= 0 ? device()->read(count) : QByteArray();
        if (slice.size() != count)
            setStatus(ReadPastEnd);
        return slice;
    }

    // A NUL-terminated UTF-16 string.
    QString text()
    {
        QString text;
        // The terminator is consumed as well, so the next read starts after it. A string cut off
        // by the end of the block stops the loop through ok().
        for (quint16 unit = u16(); ok() && unit != 0; unit = u16())
            text += QChar(unit);
        return text;
    }

    // A resource type or name: 0xFFFF and an ordinal (name left empty), or a string (id 0).
    void idOrName(quint32 *id, QString *name)
    {
        // The first unit tells the two forms apart but already belongs to a string. For
        // "IDI_ICON1" it is the letter I, not 0xFFFF, so id becomes 0 and the reader goes back
        // here to read the whole name.
        const qint64 start = pos();
        *id = u16() == 0xFFFF ? u16() : 0;
        if (*id == 0) {
            seek(start);
            *name = text();
        }
    }

private:
    template<typename T>
    T read()
    {
        T value = 0;
        *this >> value;
        return value;
    }
};

// Each entry is a header, its data, and padding up to a multiple of 4. ok needs the file read to
// its very end with at least one entry found, so a file cut short does not pass for a smaller one.
QVector<ExecutableResource> parseRes(const QByteArray &file, bool *ok)
{
    QVector<ExecutableResource> entries;
    Reader reader(file);
    while (reader.ok() && !reader.atEnd()) {
        const qint64 start = reader.pos();
        const quint32 dataSize = reader.u32();
        const quint32 headerSize = reader.u32();
        // Two sizes of 4 bytes, a numbered type and a numbered name of 4 bytes each, and 16 bytes
        // of fixed fields make 32.
        if (headerSize < 32) // the smallest header; also keeps the loop moving
            break;
        ExecutableResource entry;
        QString typeName; // named types are none of ours
        reader.idOrName(&entry.typeId, &typeName);
        reader.idOrName(&entry.nameId, &entry.name);
        // Jumps by the stated header size over the padding after the name and the fixed fields,
        // none of which is checked here.
        reader.seek(start + headerSize);
        entry.data = reader.bytes(dataSize);
        // dataSize does not count the padding: 5 bytes of data are followed by 3 more. The last
        // entry needs its padding too, or this seek fails the reader.
        reader.alignTo4();
        // The file opens with an empty entry that only marks it as 32-bit.
        if (reader.ok() && dataSize > 0)
            entries.append(entry);
    }
    *ok = reader.ok() && reader.atEnd() && !entries.isEmpty();
    return entries;
}

// A group's header (reserved 0, type 1, count) and its entries of 14 bytes each.
QVector<IconDirEntry> parseIconGroup(const QByteArray &data, bool *ok)
{
    // Neither lambda checks its offset. The test of ok below does that for them: the size comes
    // first, so the header is read only when its 6 bytes exist, and the total must match the
    // count. Six images make 6 + 14 * 6 = 90 bytes.
    const auto u16 = [&data](int at) { return qFromLittleEndian<quint16>(data.constData() + at); };
    // 0 stands for 256, which does not fit the byte.
    const auto side = [&data](int at) { return quint8(data.at(at)) == 0 ? 256 : int(quint8(data.at(at))); };
    *ok = data.size() >= 6 && u16(0) == 0 && u16(2) == 1 && data.size() == 6 + 14 * u16(4);
    QVector<IconDirEntry> entries;
    // A malformed group gives an empty list. Bytes 2 and 3 of an entry are passed over, as no
    // check needs them.
    for (int at = 6; *ok && at < data.size(); at += 14)
        entries.append({side(at), side(at + 1), u16(at + 4), u16(at + 6),
                        qFromLittleEndian<quint32>(data.constData() + at + 8), u16(at + 12)});
    return entries;
}

// One node of a version record; clears ok when the node is malformed.
VersionNode parseVersionNode(Reader &reader, bool *ok)
{
    VersionNode node;
    // length counts from here, with the node's own head, key, value and children, so the end is
    // worked out from this position.
    const qint64 start = reader.pos();
    const quint16 length = reader.u16();
    const quint16 valueLength = reader.u16();
    node.type = reader.u16();
    node.key = reader.text();
    reader.alignTo4();
    const qint64 end = start + length;
    const qint64 valueBytes = node.type == 1 ? valueLength * 2 : valueLength;
    // The end of the node caps the value. If the position is already past that end, the count is
    // negative and bytes() fails the reader.
    node.value = reader.bytes(qMin(valueBytes, end - reader.pos()));
    reader.alignTo4();
    // Each child leaves the reader at its own end, and the next starts at the following multiple
    // of 4. A child of length 0 would leave the reader where it began; it clears ok, as a length
    // below the 6 bytes of the head does, and that ends the loop.
    while (*ok && reader.ok() && reader.pos() < end) {
        node.children.append(parseVersionNode(reader, ok));
        reader.alignTo4();
    }
    // The last value or child may leave out its padding.
    if (!reader.ok() || length < 6 || reader.pos() > ((end + 3) & ~3))
        *ok = false;
    // Goes to the stated end, not to where parsing stopped, because alignment may have moved the
    // reader up to 3 bytes past it. With an end at 54, for instance, 56 is accepted above and the
    // reader returns to 54.
    reader.seek(end);
    return node;
}

// Any node in the tree can clear ok. The root is returned even then, so callers must look at ok
// before they use it.
VersionNode parseVersionRecord(const QByteArray &data, bool *ok)
{
    Reader reader(data);
    *ok = true;
    const VersionNode root = parseVersionNode(reader, ok);
    *ok = *ok && reader.ok();
    return root;
}

// An empty value gives an empty string: the first read fails and the loop in text() does not run.
QString textValue(const VersionNode &node)
{
    return Reader(node.value).text();
}

// The first child with exactly this key, or null. The pointer leads into node.children and holds
// only while node lives unchanged.
const VersionNode *child(const VersionNode &node, const QString &key)
{
    for (const VersionNode &candidate : node.children) {
        if (candidate.key == key)
            return &candidate;
    }
    return nullptr;
}

// Empty when the group names an image that is not there; iconImage() then sees a size that differs
// from the group's byte count.
QByteArray iconResource(const QVector<ExecutableResource> &entries, quint16 id)
{
    for (const ExecutableResource &entry : entries) {
        if (entry.typeId == RT_ICON && entry.nameId == id)
            return entry.data;
    }
    return QByteArray();
}

// Side, height and bits per pixel as the image itself states them: a PNG's
// header, or a DIB header, whose height counts the AND mask too.
struct ImageFormat
{
    // The fields stay 0 for an image that is not recognised, so the comparisons in iconImage()
    // fail without a separate error flag.
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

ImageFormat imageFormat(const QByteArray &image)
{
    ImageFormat format;
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (image.startsWith(pngSignature)) {
        // After the 8 bytes of signature come the first chunk's length and name, 4 bytes each, so
        // its fields start at 16. The last one needed, the colour type, is at 25, hence at least
        // 26 bytes.
        if (image.size() < 26 || image.mid(12, 4) != "IHDR")
            return format;
        // PNG numbers are big-endian, unlike everything else read here.
        format.width = int(qFromBigEndian<quint32>(image.constData() + 16));
        format.height = int(qFromBigEndian<quint32>(image.constData() + 20));
        const int bitDepth = quint8(image.at(24));
        const int colourType = quint8(image.at(25));
        // Four channels of 8 bits give 32; 16 bits each would give 64 and fail the test.
        format.bitsPerPixel = colourType == 6 ? bitDepth * 4 : 0; // only RGBA counts as 32 bpp
        return format;
    }
    // A DIB header begins with its own size, 40 for the plain form. The bit count at 14 is the
    // last field needed and ends at byte 16.
    if (image.size() < 16 || qFromLittleEndian<quint32>(image.constData()) != 40)
        return format;
    format.width = int(qFromLittleEndian<quint32>(image.constData() + 4));
    // An icon of side 48 states a height of 96.
    format.height = int(qFromLittleEndian<quint32>(image.constData() + 8)) / 2;
    format.bitsPerPixel = qFromLittleEndian<quint16>(image.constData() + 14);
    return format;
}

} // namespace

class TestWindowsResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versionFixedField_data();
    void versionFixedField();
    void versionString_data();
    void versionString();
    void oneStringTableAndTranslation();
    void iconGroupHoldsSixSizes();
    void iconImage_data();
    void iconImage();
    void manifestSetting_data();
    void manifestSetting();

private:
#ifdef Q_OS_WIN
    void loadFromExecutable();
#else
    void loadFromCompiledScript();
#endif

    QTemporaryDir m_scratch;
    QVector<ExecutableResource> m_entries;
    VersionNode m_version;
    QVector<IconDirEntry> m_icons;
    // Points into m_entries, which must therefore not change after initTestCase().
    QVector<const ExecutableResource *> m_manifests;
};

void TestWindowsResources::initTestCase()
{
#ifdef Q_OS_WIN
    loadFromExecutable();
#else
    loadFromCompiledScript();
#endif
    // A failed check inside the loader returns only from the loader, so the failure has to be
    // asked for here before its results are used.
    if (QTest::currentTestFailed())
        return;

    bool ok = false;
    QVector<const ExecutableResource *> versions;
    QVector<const ExecutableResource *> groups;
    // Read as const, the vector does not detach, and the addresses taken are those of the elements
    // in m_entries.
    for (const ExecutableResource &entry : qAsConst(m_entries)) {
        if (entry.typeId == RT_VERSION)
            versions.append(&entry);
        else if (entry.typeId == RT_GROUP_ICON)
            groups.append(&entry);
        else if (entry.typeId == RT_MANIFEST)
            m_manifests.append(&entry);
    }

    QCOMPARE(versions.size(), 1);
    // QCOMPARE wants both sides of one type, hence the unsigned 1.
    QCOMPARE(versions.first()->nameId, 1u);
    m_version = parseVersionRecord(versions.first()->data, &ok);
    QVERIFY2(ok, "malformed version record");
    QCOMPARE(m_version.key, QStringLiteral("VS_VERSION_INFO"));

    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first()->name, QStringLiteral("IDI_ICON1"));
    m_icons = parseIconGroup(groups.first()->data, &ok);
    QVERIFY2(ok, "malformed icon group");
}

#ifdef Q_OS_WIN
void TestWindowsResources::loadFromExecutable()
{
    // The macro is a string literal joined to the slash at compile time: a path relative to the
    // folder the test program lies in.
    const QString executable = QCoreApplication::applicationDirPath() + QStringLiteral("/" VELMOR_EXE_FROM_TEST);
    bool ok = false;
    m_entries = executableResources(executable, {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST}, &ok);
    QVERIFY2(ok, qPrintable(executable));
}
#else
void TestWindowsResources::loadFromCompiledScript()
{
    // A missing tool or header fails the test instead of skipping it, so a build host without them
    // cannot pass unnoticed.
    QVERIFY2(qstrlen(VELMOR_WINDRES) > 0,
             "x86_64-w64-mingw32-windres not found: install binutils-mingw-w64-x86-64 and run cmake again");
    QVERIFY2(qstrlen(VELMOR_WINVER_INCLUDE_DIR) > 0 || !VELMOR_WINDRES_NEEDS_HEADERS,
             "MinGW-w64's winver.h not found: install mingw-w64-x86-64-dev and run cmake again");
    QVERIFY(m_scratch.isValid());

    QStringList arguments;
    // -E stops the compiler after preprocessing, and -xc makes it take the script as C, since the
    // .rc ending tells it nothing.
    if (VELMOR_WINDRES_NEEDS_HEADERS) {
        // No MinGW compiler here: the host compiler preprocesses, told that it targets Windows.
        arguments << QStringLiteral("--preprocessor=" VELMOR_WINDRES_PREPROCESSOR)
                  << QStringLiteral("--preprocessor-arg=-E") << QStringLiteral("--preprocessor-arg=-xc")
                  << QStringLiteral("--preprocessor-arg=-DRC_INVOKED") << QStringLiteral("-D_WIN32")
                  << QStringLiteral("--include-dir=" VELMOR_WINVER_INCLUDE_DIR);
    }
    const QString resFile = m_scratch.filePath(QStringLiteral("velmor.res"));
    // The res format is the one parseRes() reads; windres can also write object files.
    arguments << QStringLiteral("-O") << QStringLiteral("res")
              << QStringLiteral("-i") << QStringLiteral(VELMOR_RC_FILE) << QStringLiteral("-o") << resFile;

    // Run away from the script's folder: the icon path must resolve against the script itself.
    QProcess windres;
    windres.setWorkingDirectory(m_scratch.path());
    // With both channels merged, output holds the error messages shown when windres fails.
    windres.setProcessChannelMode(QProcess::MergedChannels);
    windres.start(QStringLiteral(VELMOR_WINDRES), arguments);
    // Also false when the process could not start at all.
    QVERIFY2(windres.waitForFinished(60000), "windres did not finish");
    const QByteArray output = windres.readAll();
    QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0, output.constData());

    QFile res(resFile);
    QVERIFY(res.open(QIODevice::ReadOnly));
    bool ok = false;
    m_entries = parseRes(res.readAll(), &ok);
    QVERIFY2(ok, "malformed .res file");
}
#endif

// Offsets are bytes into the fixed block. Each version takes two 32-bit numbers with two parts in
// each: 2.1 is 2 * 65536 + 1 = 0x00020001, and the .0.0 after it is 0. A new version number
// changes these rows and those of versionString_data() alike.
void TestWindowsResources::versionFixedField_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("signature") << 0 << 0xFEEF04BDu;
    QTest::newRow("file version 2.1") << 8 << 0x00020001u;
    QTest::newRow("file version .0.0") << 12 << 0u;
    QTest::newRow("product version 2.1") << 16 << 0x00020001u;
    QTest::newRow("product version .0.0") << 20 << 0u;
    QTest::newRow("os 32-bit windows") << 32 << 0x4u;
    QTest::newRow("type application") << 36 << 0x1u;
}

void TestWindowsResources::versionFixedField()
{
    QFETCH(int, offset);
    QFETCH(quint32, expected);

    // The size is checked first so that every offset in the table can be read; the highest, 36,
    // needs 40 bytes.
    QCOMPARE(m_version.value.size(), 52);
    QCOMPARE(qFromLittleEndian<quint32>(m_version.value.constData() + offset), expected);
}

void TestWindowsResources::versionString_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("FileVersion") << "FileVersion" << "2.1.0.0";
    QTest::newRow("ProductVersion") << "ProductVersion" << "2.1.0.0";
    QTest::newRow("OriginalFilename") << "OriginalFilename" << "velmor.exe";
    QTest::newRow("ProductName") << "ProductName" << "velmor";
    QTest::newRow("CompanyName") << "CompanyName" << "";
    QTest::newRow("FileDescription") << "FileDescription" << "";
}

void TestWindowsResources::versionString()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const VersionNode *strings = child(m_version, QStringLiteral("StringFileInfo"));
    QVERIFY(strings);
    QVERIFY(!strings->children.isEmpty());
    // Looks in the first table only; oneStringTableAndTranslation() checks that there is no
    // second.
    const VersionNode *value = child(strings->children.first(), key);
    QVERIFY2(value, "string missing");
    QCOMPARE(value->type, quint16(1));
    QCOMPARE(textValue(*value), expected);
}

void TestWindowsResources::oneStringTableAndTranslation()
{
    const VersionNode *strings = child(m_version, QStringLiteral("StringFileInfo"));
    QVERIFY(strings);
    QCOMPARE(strings->children.size(), 1);
    QCOMPARE(strings->children.first().key, QStringLiteral("040904B0"));

    const VersionNode *variables = child(m_version, QStringLiteral("VarFileInfo"));
    QVERIFY(variables);
    const VersionNode *translation = child(*variables, QStringLiteral("Translation"));
    QVERIFY(translation);
    // The same language and code page as in the table's key, as two little-endian words: 0x0409
    // gives 09 04 and 0x04B0 gives B0 04.
    QCOMPARE(translation->value, QByteArray("\x09\x04\xB0\x04", 4));
}

void TestWindowsResources::iconGroupHoldsSixSizes()
{
    QVector<int> sides;
    for (const IconDirEntry &icon : qAsConst(m_icons))
        sides.append(icon.width);
    // Sorted, so the order within the group does not matter, while a missing, extra or doubled
    // size still fails.
    std::sort(sides.begin(), sides.end(), std::greater<int>());
    // The parentheses around the list keep its commas from splitting the macro's arguments.
    QCOMPARE(sides, QVector<int>({ 256, 128, 64, 48, 32, 16 }));
}

void TestWindowsResources::iconImage_data()
{
    QTest::addColumn<int>("side");

    for (int side : { 256, 128, 64, 48, 32, 16 })
        QTest::newRow(qPrintable(QString::number(side))) << side;
}

// Follows one size from the group's entry by iconId to the image, then compares what the entry
// claims with what the image's own header says.
void TestWindowsResources::iconImage()
{
    QFETCH(int, side);

    const auto icon = std::find_if(m_icons.cbegin(), m_icons.cend(),
                                   [side](const IconDirEntry &entry) { return entry.width == side; });
    QVERIFY2(icon != m_icons.cend(), "size missing from the group");
    QCOMPARE(icon->height, side);
    QCOMPARE(icon->bitCount, quint16(32));
    QCOMPARE(icon->planes, quint16(1));

    const QByteArray image = iconResource(m_entries, icon->iconId);
    QCOMPARE(quint32(image.size()), icon->bytes);
    const ImageFormat format = imageFormat(image);
    QCOMPARE(format.width, side);
    QCOMPARE(format.height, side);
    QCOMPARE(format.bitsPerPixel, 32);
}

void TestWindowsResources::manifestSetting_data()
{
    QTest::addColumn<QString>("settingsNamespace");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");

    const QString since1607 = QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    // What Qt 5.15 asks for itself at start when the program says nothing.
    QTest::newRow("per-monitor DPI awareness") << since1607 << "dpiAwareness" << "PerMonitor";
    QTest::newRow("the same for Windows before 10 (1607)")
        << "http://schemas.microsoft.com/SMI/2005/WindowsSettings" << "dpiAware" << "true/pm";
    QTest::newRow("long paths") << since1607 << "longPathAware" << "true";
}

void TestWindowsResources::manifestSetting()
{
    QFETCH(QString, settingsNamespace);
    QFETCH(QString, setting);
    QFETCH(QString, expected);

    // A program's manifest is the one with id 1; a second one would be ignored.
    QCOMPARE(m_manifests.size(), 1);
    QCOMPARE(m_manifests.first()->nameId, 1u);

    // Windows reads a setting only at assembly/application/windowsSettings, each in its namespace.
    const QStringList path{QStringLiteral("urn:schemas-microsoft-com:asm.v1|assembly"),
                           QStringLiteral("urn:schemas-microsoft-com:asm.v3|application"),
                           QStringLiteral("urn:schemas-microsoft-com:asm.v3|windowsSettings"),
                           settingsNamespace + QLatin1Char('|') + setting};
    QXmlStreamReader reader(m_manifests.first()->data);
    // The elements now open, from the root inwards, each as namespace|name. A start adds one and
    // an end removes it, so a setting counts only when the whole path matches.
    QStringList at;
    QStringList values;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            at << reader.namespaceUri().toString() + QLatin1Char('|') + reader.name().toString();
            if (at == path)
                values << reader.readElementText().trimmed();
        }
        // readElementText() leaves the reader on the element's end.
        if (reader.tokenType() == QXmlStreamReader::EndElement)
            at.removeLast();
    }
    // Malformed XML also ends the loop, as atEnd() turns true on an error, so the error must be
    // asked for separately.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Comparing the whole list catches a setting that is missing and one given twice, not only a
    // wrong value.
    QCOMPARE(values, QStringList{expected});
}

// No window is needed, but applicationDirPath() needs the application object that this main
// creates.
QTEST_GUILESS_MAIN(TestWindowsResources)
#include "tst_windowsresources.moc"
