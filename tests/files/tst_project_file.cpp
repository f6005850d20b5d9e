/*
 * Checks the project file format from both ends: writeProjectText turns a TargetSet into text,
 * parseProjectText turns text back into a ProjectParse, and saveProjectFile and loadProjectFile
 * carry that text to and from disk through a checksum library. initTestCase must run first,
 * because it checks the temporary folder and both checksum libraries and stores the lax library's
 * folder for later slots. Writer slots compare generated text line by line with the fixture sets,
 * reader slots are table rows of text, expected outcome and one field rendered by the local field
 * helper, and file slots check that a failure leaves the set, the old file and the folder listing
 * as they were. All slots share one temporary folder, so slots that make unusual entries remove
 * them again.
 */
#include "project_fixtures.h"

#include "widgets/outcome_box.h"
#include "files/checksum_library.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "link/float_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

// The real checksum library sits beside this test (build/bin); the lax one, which stamps nothing
// and accepts every file, in PELMAR_LAX_CHECKSUM_DIR.
class TestProjectFile : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every other slot; a failure here stops the whole run, so no slot meets a missing
    // library or folder.
    void initTestCase();

    void writerAfterStart();
    void writerPlacesFields_data();
    void writerPlacesFields();
    void floatsAsTheTextStreamWritesThem_data();
    void floatsAsTheTextStreamWritesThem();

    void fileIdOfLine_data();
    void fileIdOfLine();
    void reader_data();
    void reader();
    void crlfReadsAsLf();
    void missingBlockLeavesSlotZero();

    void roundTripThroughFile();
    void failureRows_data();
    void failureRows();
    void loadAcceptsNameWithBlank();
    void emptyFileLoadsNothingAndSaysNothing();

    void saveReplacesOldFileKeepingItsPermissions();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void saveThroughASymbolicLinkWritesItsTarget();
    void failedWriteKeepsOldFile();

private:
    // Writes bytes to a file of that name in the shared folder, replacing any earlier content, and
    // returns its full path or an empty string when opening or writing fails.
    QString write(const QString &name, const QByteArray &bytes);
    // An unreadable or absent file gives an empty array, so an absent file and an empty file
    // compare alike.
    QByteArray read(const QString &path) const;
    // Lists hidden files too, so a leftover temporary file beside a target shows up; sorting by
    // name keeps before-and-after comparisons independent of the order the file system reports.
    QStringList folderEntries() const;
    // One folder for all slots; files made by one slot stay there for the next unless removed.
    QTemporaryDir m_dir;
    // Folder of the lax library, which stamps nothing and accepts every file, so parser errors
    // show instead of checksum errors.
    QString m_laxDir;
};

namespace {

// What a project keeps of a float: every bit of it.
float kept(float value)
{
    // Passed as the rounding function to roundedConfig, roundedCalibTable and roundedFluidTable,
    // so the expected records equal the saved ones bit for bit.
    return value;
}

// Expected text for a default TargetSet: the **** line, the configuration tags, five calibration
// blocks tagged 1000 to 5000 and five fluid blocks tagged 100 to 500, and #### with no newline
// after it. Slot 2, for example, gives "$3000:", "2", three "0" lines and six empty lines: five
// empty text fields and the empty line that closes the block.
QByteArray freshFileText()
{
    QByteArray text = "****\nHW:Config\n$1:0\n$6:\n0\nCalib_Config\n";
    // Tags 14 to 28 follow one another without blank lines; the later groups are split by blank
    // lines.
    for (int tag = 14; tag <= 28; ++tag)
        text += "$" + QByteArray::number(tag) + ":0\n";
    text += "\n$29:0\n$30:0\n$31:0\n$32:0\n\n$33:0\n$34:0\n$35:0\n$36:0\n\n"
            "$37:0\n\n$38:0\n\n$39:0\n\n$40:0\n\n\nCalib Tables\n";
    // A calibration block with no points is ten lines plus the closing empty line; its second line
    // is the slot number, which is the default curve index here.
    for (int slot = 0; slot < 5; ++slot)
        text += "$" + QByteArray::number(1000 * (slot + 1)) + ":\n" + QByteArray::number(slot)
            + "\n0\n0\n0\n\n\n\n\n\n\n";
    text += "\nFluid Tables\n";
    // A fluid block with no points keeps both headings, "Viscosity" and "Density", with no point
    // lines under them.
    for (int slot = 0; slot < 5; ++slot)
        text += "$" + QByteArray::number(100 * (slot + 1)) + ":\n" + QByteArray::number(slot)
            + "\n0\n0\n0\n\nViscosity\nDensity\n\n";
    return text + "####";
}

// Readable text of one field of a target set, named like "calib1.point0".
QString field(const TargetSet &set, const QString &name)
{
    // Nine significant digits tell any two floats apart, so 1.5e-3 read into a float shows as
    // 0.00150000001.
    const auto f = [](float value) { return QString::number(double(value), 'g', 9); };
    const QStringList parts = name.split(QLatin1Char('.'));
    const QString record = parts.value(0);
    const QString member = parts.value(1);
    // The slot is the record's last character, so "calib1" gives 1 and "fluid4" gives 4; only
    // slots 0 to 9 can be named this way.
    const int slot = record.right(1).toInt();
    if (record == QLatin1String("hw")) {
        const auto &hw = set.hwConfig;
        if (member == QLatin1String("calibSource"))
            return QString::number(hw.calibSource);
        if (member == QLatin1String("aivCount"))
            return QString::number(hw.aivCount);
        if (member.startsWith(QLatin1String("aiv"))) {
            // "aiv9".mid(3) gives 9; the index is used as it stands, so rows must name an entry
            // inside the table.
            const auto &entry = hw.aivTable[member.mid(3).toInt()];
            return f(entry.voltage) + QLatin1Char('/') + f(entry.temperature);
        }
    }
    if (record == QLatin1String("cc")) {
        const auto &cc = set.calibConfig;
        if (member == QLatin1String("method"))
            return QString::number(cc.method);
        if (member == QLatin1String("activeFluidIndex"))
            return QString::number(cc.activeFluidIndex);
        if (member == QLatin1String("alpha"))
            return f(cc.alpha);
        if (member == QLatin1String("canSettings"))
            return QString::number(cc.canSettings);
        if (member == QLatin1String("analogTempOutMax"))
            return f(cc.analogTempOutMax);
    }
    if (record.startsWith(QLatin1String("calib"))) {
        const auto &table = set.calibTables[slot];
        if (member == QLatin1String("curveIndex"))
            return QString::number(table.curveIndex);
        if (member == QLatin1String("tableState"))
            return QString::number(table.tableState);
        if (member == QLatin1String("pointCount"))
            return QString::number(table.pointCount);
        if (member == QLatin1String("averageTemperature"))
            return f(table.averageTemperature);
        if (member == QLatin1String("serialNumber"))
            return QString::fromLatin1(QByteArray(table.serialNumber, kTextFieldSize).toHex());
        if (member == QLatin1String("calibrationName"))
            return QString::fromLatin1(textField(table.calibrationName));
        if (member.startsWith(QLatin1String("point"))) {
            const auto &point = table.points[member.mid(5).toInt()];
            // All three point columns in one string, so a row catches a value that lands in the
            // wrong column.
            return QStringLiteral("f=%1 k=%2 fv=%3").arg(f(point.frequency), f(point.kFactor), f(point.fv));
        }
    }
    if (record.startsWith(QLatin1String("fluid"))) {
        const auto &table = set.fluidTables[slot];
        if (member == QLatin1String("fluidIndex"))
            return QString::number(table.fluidIndex);
        if (member == QLatin1String("counts"))
            return QStringLiteral("%1/%2").arg(table.viscosityCount).arg(table.densityCount);
        if (member == QLatin1String("fluidName"))
            return QString::fromLatin1(textField(table.fluidName));
        if (member.startsWith(QLatin1String("visc"))) {
            const auto &point = table.viscosityPoints[member.mid(4).toInt()];
            return f(point.temperature) + QLatin1Char('/') + f(point.value);
        }
        if (member.startsWith(QLatin1String("dens"))) {
            const auto &point = table.densityPoints[member.mid(4).toInt()];
            return f(point.temperature) + QLatin1Char('/') + f(point.value);
        }
    }
    // An unknown name returns a marker that no expected value matches, so a misspelt row fails
    // instead of passing silently.
    return QStringLiteral("<unknown field %1>").arg(name);
}

} // namespace

void TestProjectFile::initTestCase()
{
    // Qt then points the standard locations at test folders, so nothing under the user's own
    // folders is read or written.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The default constructor looks for the built library beside the test binary.
    QVERIFY2(ChecksumLibrary().loaded, "the built checksum library is not beside the test");
    // Gives an empty string when the variable is unset; the check on the next line then fails.
    m_laxDir = qEnvironmentVariable("PELMAR_LAX_CHECKSUM_DIR");
    QVERIFY2(ChecksumLibrary(m_laxDir).loaded, "the lax checksum library is missing");
}

QString TestProjectFile::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure, the same as an open that fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray TestProjectFile::read(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TestProjectFile::folderEntries() const
{
    return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// ---- writer ----

void TestProjectFile::writerAfterStart()
{
    // A default TargetSet is the state right after start, so its text must equal the fixed fresh
    // text byte for byte.
    const QByteArray text = writeProjectText(TargetSet());
    QCOMPARE(text, freshFileText());
    // The writer puts no newline after ####.
    QVERIFY(!text.endsWith('\n'));
}

void TestProjectFile::writerPlacesFields_data()
{
    // Zero-based index into the writer's output split at '\n', paired with the exact bytes
    // expected on that line.
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("calibration source") << 2 << QByteArray("$1:2");
    QTest::newRow("analog input count") << 4 << QByteArray("10");
    QTest::newRow("first analog input entry") << 5 << QByteArray("0.5\t-10.25");
    QTest::newRow("last analog input entry") << 14 << QByteArray("9.5\t124.75");
    QTest::newRow("heading after the table") << 15 << QByteArray("Calib_Config");
    QTest::newRow("method") << 16 << QByteArray("$14:5");
    // Alpha needs ten significant digits after the leading zeros to keep every bit of the float.
    QTest::newRow("alpha") << 19 << QByteArray("$17:0.0007123456");
    QTest::newRow("minimum frequency") << 25 << QByteArray("$23:0.2325017");
    // Small values use exponent notation with a two-digit exponent, as printf does.
    QTest::newRow("cut-off flow") << 26 << QByteArray("$24:1e-07");
    QTest::newRow("gap after the analog flow output") << 31 << QByteArray("");
    QTest::newRow("frequency output flow max") << 33 << QByteArray("$30:1234567");
    QTest::newRow("analog temperature output max") << 40 << QByteArray("$36:9.876543");
    QTest::newRow("display settings") << 44 << QByteArray("$38:12821");
    // 2147483647 is the largest value the reader still takes, so the writer's largest value must
    // read back.
    QTest::newRow("largest CAN settings still read") << 48 << QByteArray("$40:2147483647");
    QTest::newRow("calibration tables heading") << 51 << QByteArray("Calib Tables");
    QTest::newRow("first calibration tag") << 52 << QByteArray("$1000:");
    QTest::newRow("point count") << 55 << QByteArray("3");
    QTest::newRow("average temperature") << 56 << QByteArray("21.123455");
    QTest::newRow("serial number") << 57 << QByteArray("SN-10000");
    // Text bytes go out unchanged, with no conversion between Latin-1 and UTF-8 in either
    // direction.
    QTest::newRow("model number, Latin-1 byte as it stands") << 58 << QByteArray("HM 25 \xC4");
    QTest::newRow("calibration name, UTF-8 as it stands") << 61 << QByteArray("Curve 0 \xC3\x96L");
    QTest::newRow("point: frequency, K-factor, F/V") << 62 << QByteArray("10.5\t145.12344\t0.33333334");
    QTest::newRow("third point") << 64 << QByteArray("31.5\t147.12344\t1");
    QTest::newRow("block ends with an empty line") << 65 << QByteArray("");
    QTest::newRow("64th point of slot 1") << 139 << QByteArray("672\t208.12344\t21.333334");
    QTest::newRow("slot 2 after 64 points") << 141 << QByteArray("$3000:");
    // A line break inside a name becomes a blank, so the block keeps its fixed line count.
    QTest::newRow("line break inside a name written as blanks") << 175 << QByteArray("two lines ");
    QTest::newRow("fluid tables heading") << 181 << QByteArray("Fluid Tables");
    // Fluid slot 0 starts at 182 with its tag; the index, one more number and the viscosity count
    // follow on 183 to 185.
    QTest::newRow("viscosity count") << 185 << QByteArray("48");
    QTest::newRow("viscosity heading") << 188 << QByteArray("Viscosity");
    QTest::newRow("first viscosity point") << 189 << QByteArray("-20\t900.5");
    QTest::newRow("density heading after 48 points") << 237 << QByteArray("Density");
    QTest::newRow("24th density point") << 261 << QByteArray("95\t0.8425");
    QTest::newRow("slot 1 after 24 density points") << 263 << QByteArray("$200:");
}

void TestProjectFile::writerPlacesFields()
{
    QFETCH(int, line);
    QFETCH(QByteArray, text);
    const QList<QByteArray> lines = writeProjectText(populatedSet()).split('\n');
    // Guards lines.at against an index past the end when the writer produces fewer lines than
    // expected.
    QVERIFY(line < lines.size());
    QCOMPARE(lines.at(line), text);
    // With no trailing newline the last split element is ####, not an empty string.
    QCOMPARE(lines.last(), QByteArray("####"));
}

void TestProjectFile::floatsAsTheTextStreamWritesThem_data()
{
    // The float written to a project file, the exact text expected from projectFloatText, and the
    // text a QTextStream gives at its default six digits.
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("sixDigitText");
    // The expected texts keep only as many digits as still give back the same float: 0.86 stays
    // short, while 0.84000003 needs eight digits because 0.84 reads as a different float.
    QTest::newRow("seven digits") << 0.2325017f << QByteArray("0.2325017") << QByteArray("0.232502");
    QTest::newRow("eight digits") << 0.84000003f << QByteArray("0.84000003") << QByteArray("0.84");
    QTest::newRow("nine digits") << 0.33333334f << QByteArray("0.33333334") << QByteArray("0.333333");
    QTest::newRow("short stays short") << 0.86f << QByteArray("0.86") << QByteArray("0.86");
    QTest::newRow("whole number") << 1000.0f << QByteArray("1000") << QByteArray("1000");
    QTest::newRow("small") << 1e-7f << QByteArray("1e-07") << QByteArray("1e-07");
    // 123456789 has no exact float; the nearest is 123456792, and that is what the text shows.
    QTest::newRow("large") << 123456789.0f << QByteArray("123456792") << QByteArray("1.23457e+08");
    QTest::newRow("huge") << 3.4028235e38f << QByteArray("3.4028235e+38") << QByteArray("3.40282e+38");
    // 1e-45 is enough text to read back the smallest subnormal float, although six digits print it
    // as 1.4013e-45.
    QTest::newRow("subnormal") << 1e-45f << QByteArray("1e-45") << QByteArray("1.4013e-45");
    QTest::newRow("negative") << -0.5f << QByteArray("-0.5") << QByteArray("-0.5");
    QTest::newRow("zero") << 0.0f << QByteArray("0") << QByteArray("0");
    // 112.5625 is exact in binary; only the six-digit text loses digits, giving 112.563.
    QTest::newRow("exact tie") << 112.5625f << QByteArray("112.5625") << QByteArray("112.563");
}

void TestProjectFile::floatsAsTheTextStreamWritesThem()
{
    QFETCH(float, value);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, sixDigitText);
    // The writer's text must match the table exactly, so a change in digit count or exponent style
    // shows up here.
    QCOMPARE(projectFloatText(value), text);
    // The text gives back every bit of the float.
    const auto bits = [](float f) {
        quint32 b = 0;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    float back = 0;
    QVERIFY(parseFloatBytes(text, &back));
    QCOMPARE(bits(back), bits(value));
    // Files written with six digits by a text stream still read as before.
    QByteArray streamed;
    QTextStream(&streamed) << value;
    // Confirms the stream in use still prints six digits, so the older-file rows below test what
    // they claim.
    QCOMPARE(streamed, sixDigitText);
    QVERIFY(parseFloatBytes(streamed, &back));
    // A six-digit text reads to the same float Qt's own toFloat gives, not to the original value.
    QCOMPARE(back, QString::fromLatin1(sixDigitText).toFloat());
}

// ---- reader ----

void TestProjectFile::fileIdOfLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("id");
    // Per these rows, the id is the decimal number left after every '$' and a leading ':' are
    // dropped, up to the next colon; anything not decimal gives -1.
    QTest::newRow("block tag") << "$1000:" << 1000;
    QTest::newRow("heading") << "HW:Config" << -1;
    QTest::newRow("single value") << "$14:3" << 14;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("colons only") << ":::" << -1;
    // "$$2$:" loses all three dollars and leaves 2.
    QTest::newRow("every dollar removed") << "$$2$:" << 2;
    QTest::newRow("leading colon dropped") << ":$17:5" << 17;
    QTest::newRow("without colon") << "$6" << 6;
    // Hex is not taken, so "0x10" gives -1 and not 16.
    QTest::newRow("not decimal") << "$0x10:" << -1;
}

void TestProjectFile::fileIdOfLine()
{
    QFETCH(QString, line);
    QFETCH(int, id);
    QCOMPARE(getFileIDfromLine(line), id);
}

void TestProjectFile::reader_data()
{
    QTest::addColumn<QByteArray>("text");
    // Rows marked "invalid" leave field and value empty, and reader does not check them.
    QTest::addColumn<QString>("outcome"); // "parsed", "invalid"
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    const QByteArray fresh = freshFileText();
    // The fresh file's fourth calibration block ($4000) holds 3 as its curve index, written from
    // its slot number.
    QTest::newRow("file right after start") << fresh << "parsed" << "calib3.curveIndex" << "3";
    QTest::newRow("fluid index after start") << fresh << "parsed" << "fluid4.fluidIndex" << "4";
    // Only the start of the first line is tested, so a stamped file whose first line is
    // "****CRC32:..." reads.
    QTest::newRow("**** followed by text") << QByteArray("****CRC32:whatever\n$14:3\n####") << "parsed"
                                           << "cc.method" << "3";
    // Scanning stops at ####, so the later $14:9 never overwrites 3.
    QTest::newRow("text after #### ignored") << QByteArray("****\n$14:3\n####\n$14:9\n$15:4") << "parsed"
                                             << "cc.method" << "3";
    QTest::newRow("#### with text ends the scan") << QByteArray("****\n####end\n$15:4") << "parsed"
                                                  << "cc.activeFluidIndex" << "0";
    QTest::newRow("largest signed value") << QByteArray("****\n$40:2147483647\n####") << "parsed"
                                          << "cc.canSettings" << "2147483647";
    // A value that does not fit is skipped, so the field keeps its default 0 instead of wrapping.
    QTest::newRow("value above 2147483647 not read") << QByteArray("****\n$40:2147483648\n####") << "parsed"
                                                     << "cc.canSettings" << "0";
    // -1 lands in an unsigned 32-bit field as 4294967295, which is 2^32 - 1.
    QTest::newRow("negative integer wraps") << QByteArray("****\n$14:-1\n####") << "parsed"
                                            << "cc.method" << "4294967295";
    // A malformed repeat of a tag is skipped, so the earlier value 5 stays.
    QTest::newRow("single value without colon ignored") << QByteArray("****\n$14:5\n$14\n####") << "parsed"
                                                        << "cc.method" << "5";
    QTest::newRow("single value not a number ignored") << QByteArray("****\n$14:5\n$14:abc\n####") << "parsed"
                                                       << "cc.method" << "5";
    // "$14:7:8" reads 7; the text after the second colon is ignored.
    QTest::newRow("value is the part up to the next colon") << QByteArray("****\n$14:7:8\n####") << "parsed"
                                                            << "cc.method" << "7";
    QTest::newRow("float value") << QByteArray("****\n$17:1.5e-3\n####") << "parsed" << "cc.alpha" << "0.00150000001";
    QTest::newRow("unused tag ignored") << QByteArray("****\n$7:3\n$14:2\n####") << "parsed" << "cc.method" << "2";
    // The first line must start with ****; no tag is read otherwise.
    QTest::newRow("first line not ****") << QByteArray("HW:Config\n$14:3\n####") << "invalid" << "" << "";
    QTest::newRow("*** is not ****") << QByteArray("***\n$14:3\n####") << "invalid" << "" << "";

    // After "$6:" comes a count line, then that many lines of voltage, tab, temperature; "hw.aiv1"
    // is the second entry.
    QTest::newRow("analog input table") << QByteArray("****\n$6:\n2\n0.5\t-10\n4.5\t90\n$1:1\n####")
                                        << "parsed" << "hw.aiv1" << "4.5/90";
    QTest::newRow("scan goes on after the table") << QByteArray("****\n$6:\n1\n0.5\t-10\n$1:1\n####")
                                                  << "parsed" << "hw.calibSource" << "1";
    // An unreadable count counts as 0, and scanning goes on with the next tag.
    QTest::newRow("table count not a number is 0") << QByteArray("****\n$6:\nx\n$1:1\n####")
                                                   << "parsed" << "hw.aivCount" << "0";
    QTest::newRow("10 analog entries") << ("****\n$6:\n10\n" + QByteArray("1\t2\n").repeated(10) + "####")
                                       << "parsed" << "hw.aiv9" << "1/2";
    // The table holds ten entries, so a count of 11 rejects the whole file.
    QTest::newRow("11 analog entries") << ("****\n$6:\n11\n" + QByteArray("1\t2\n").repeated(11) + "####")
                                       << "invalid" << "" << "";
    QTest::newRow("negative analog count") << QByteArray("****\n$6:\n-1\n####") << "invalid" << "" << "";
    // The count promises three lines but only one follows before the text ends, so the file is
    // refused.
    QTest::newRow("analog table runs past the end") << QByteArray("****\n$6:\n3\n1\t2\n2\t3") << "invalid"
                                                    << "" << "";
    QTest::newRow("analog count line missing") << QByteArray("****\n$6:") << "invalid" << "" << "";

    // "$2000:" is calibration slot 1; the two lines after it are the curve index 1 and a second
    // value, 2; the next line is the point count.
    const QByteArray calibHead = "****\n$2000:\n1\n2\n";
    // The average temperature, then four text lines, the serial number first; the calibration name
    // comes on the line after these.
    const QByteArray texts = "21.5\nSN 1\nmodel\njob\ndate\n";
    QTest::newRow("point columns: frequency, K-factor, F/V")
        << (calibHead + "2\n" + texts + "Curve\n10\t145.5\t0.5\n20\t146\t1\n\n####") << "parsed"
        << "calib1.point1" << "f=20 k=146 fv=1";
    QTest::newRow("calibration name") << (calibHead + "0\n" + texts + "Curve B\n\n####") << "parsed"
                                      << "calib1.calibrationName" << "Curve B";
    // Only 31 of the 40 bytes are kept.
    QTest::newRow("name of 40 bytes cut to 31") << (calibHead + "0\n" + texts + QByteArray(40, 'n') + "\n####")
                                                << "parsed" << "calib1.calibrationName" << QString(31, 'n');
    // "SN" is 53 4e in hex; the other 30 bytes of the field are zero.
    QTest::newRow("short text: rest of the field zero")
        << (calibHead + "0\n21.5\nSN\nm\nj\nd\nn\n####") << "parsed" << "calib1.serialNumber"
        << "534e" + QString(60, '0');
    // The explicit length keeps the NUL inside the test text; "xy" after it must not reach the
    // field.
    QTest::newRow("NUL inside a text: nothing after it kept")
        << (calibHead + "0\n21.5\n" + QByteArray("SN\0xy", 5) + "\nm\nj\nd\nn\n####") << "parsed"
        << "calib1.serialNumber" << "534e" + QString(60, '0');
    // A bad number inside a block is stored as 0 and does not reject the file.
    QTest::newRow("bad number in a block stored as 0") << ("****\n$2000:\nx\n2\n0\n" + texts + "n\n####")
                                                       << "parsed" << "calib1.curveIndex" << "0";
    // A point line with two columns leaves its third column 0.
    QTest::newRow("missing point column reads 0") << (calibHead + "1\n" + texts + "n\n10\t145\n####")
                                                  << "parsed" << "calib1.point0" << "f=10 k=145 fv=0";
    QTest::newRow("scan goes on after the points") << (calibHead + "1\n" + texts + "n\n1\t2\t3\n$14:6\n####")
                                                   << "parsed" << "cc.method" << "6";
    // 64 points fit in a calibration table; the 65-point row shows that one more rejects the file.
    QTest::newRow("64 points") << (calibHead + "64\n" + texts + "n\n" + QByteArray("1\t2\t3\n").repeated(64) + "####")
                               << "parsed" << "calib1.point63" << "f=1 k=2 fv=3";
    QTest::newRow("65 points") << (calibHead + "65\n" + texts + "n\n" + QByteArray("1\t2\t3\n").repeated(65) + "####")
                               << "invalid" << "" << "";
    QTest::newRow("points run past the end") << (calibHead + "3\n" + texts + "n\n1\t2\t3\n1\t2\t3") << "invalid"
                                             << "" << "";
    QTest::newRow("text lines run past the end") << QByteArray("****\n$2000:\n1\n2\n0\n21.5\nSN") << "invalid"
                                                 << "" << "";

    // Nothing of a file goes out unless all of it can: the converter would refuse these halfway.
    QTest::newRow("curve index beyond 4") << QByteArray("****\n$2000:\n7\n2\n0\n21.5\nSN\nm\nj\nd\nn\n####")
                                          << "invalid" << "" << "";
    QTest::newRow("fluid index beyond 4") << QByteArray("****\n$300:\n9\n1\n0\n0\nOil\nViscosity\nDensity\n####")
                                          << "invalid" << "" << "";
    // 4294967308 is 2^32 + 12, so a count cut to 32 bits would read as 12; twelve point lines
    // follow, so a wrapped count would parse, and the row requires a refusal instead.
    QTest::newRow("point count past 32 bits, not wrapped to 12")
        << (calibHead + "4294967308\n" + texts + "n\n" + QByteArray("1\t2\t3\n").repeated(12) + "####") << "invalid"
        << "" << "";
    QTest::newRow("analog count past 64 bits") << QByteArray("****\n$6:\n99999999999999999999999\n####")
                                               << "invalid" << "" << "";
    // NaN and infinity anywhere in the read data reject the file, whether in a point, the average,
    // a configuration value, an analog entry or a density point.
    QTest::newRow("nan point") << (calibHead + "1\n" + texts + "n\n10\tnan\t1\n####") << "invalid" << "" << "";
    QTest::newRow("infinite average") << (calibHead + "0\ninf\nSN\nm\nj\nd\nn\n####") << "invalid" << "" << "";
    QTest::newRow("infinite configuration value") << QByteArray("****\n$23:inf\n####") << "invalid" << "" << "";
    QTest::newRow("nan analog entry") << QByteArray("****\n$6:\n1\nnan\t2\n####") << "invalid" << "" << "";
    QTest::newRow("nan density point") << ("****\n$300:\n2\n1\n" + QByteArray("0\n1\nOil\nViscosity\nDensity\n20\t-nan\n####"))
                                       << "invalid" << "" << "";
    // Lines past the point count are not taken as points, so the NaN values in them do not reject
    // the file.
    QTest::newRow("nan beyond the count is not sent") << (calibHead + "1\n" + texts + "n\n10\t2\t1\nnan\tnan\tnan\n####")
                                                      << "parsed" << "calib1.point0" << "f=10 k=2 fv=1";

    // "$300:" is fluid slot 2, with fluid index 2 and one more value, 1; the viscosity and density
    // counts come next.
    const QByteArray fluidHead = "****\n$300:\n2\n1\n";
    QTest::newRow("viscosity point") << (fluidHead + "2\n1\nOil\nViscosity\n20\t32\n40\t16\nDensity\n20\t0.86\n\n####")
                                     << "parsed" << "fluid2.visc1" << "40/16";
    QTest::newRow("density point after its heading")
        << (fluidHead + "2\n1\nOil\nViscosity\n20\t32\n40\t16\nDensity\n20\t0.86\n\n####") << "parsed"
        << "fluid2.dens0" << "20/0.860000014";
    // The two heading lines are skipped by position, whatever text they hold.
    QTest::newRow("headings are not tested")
        << (fluidHead + "1\n1\nOil\nanything\n20\t32\nelse\n25\t0.85\n####") << "parsed" << "fluid2.dens0"
        << "25/0.850000024";
    QTest::newRow("fluid name") << (fluidHead + "0\n0\nLight oil\nViscosity\nDensity\n####") << "parsed"
                                << "fluid2.fluidName" << "Light oil";
    // 48 viscosity and 24 density points are the capacities; one more of either rejects the file.
    QTest::newRow("48 viscosity, 24 density points")
        << (fluidHead + "48\n24\nOil\nV\n" + QByteArray("1\t2\n").repeated(48) + "D\n" + QByteArray("3\t4\n").repeated(24) + "####")
        << "parsed" << "fluid2.counts" << "48/24";
    QTest::newRow("49 viscosity points")
        << (fluidHead + "49\n0\nOil\nV\n" + QByteArray("1\t2\n").repeated(49) + "D\n####") << "invalid" << "" << "";
    QTest::newRow("25 density points")
        << (fluidHead + "0\n25\nOil\nV\nD\n" + QByteArray("3\t4\n").repeated(25) + "####") << "invalid" << "" << "";
    QTest::newRow("density points run past the end")
        << (fluidHead + "0\n2\nOil\nV\nD\n3\t4") << "invalid" << "" << "";
    // The text ends where the density heading should be, and the file is refused.
    QTest::newRow("density heading missing at the end") << (fluidHead + "1\n0\nOil\nV\n1\t2") << "invalid" << ""
                                                        << "";
}

void TestProjectFile::reader()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, outcome);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const ProjectParse parsed = parseProjectText(text);
    // The outcome is mapped to the same two words the rows use, so a failure message shows both as
    // text.
    QCOMPARE(parsed.outcome == ProjectParse::Outcome::Parsed ? QStringLiteral("parsed") : QStringLiteral("invalid"),
             outcome);
    if (outcome == QLatin1String("parsed"))
        QCOMPARE(::field(parsed.image, field), value);
}

void TestProjectFile::crlfReadsAsLf()
{
    const QByteArray lf = writeProjectText(populatedSet());
    const ProjectParse fromLf = parseProjectText(lf);
    // Every \n becomes \r\n, so each line of the CRLF text ends in \r.
    const ProjectParse fromCrlf = parseProjectText(QByteArray(lf).replace("\n", "\r\n"));
    QCOMPARE(fromLf.outcome, ProjectParse::Outcome::Parsed);
    QCOMPARE(fromCrlf.outcome, ProjectParse::Outcome::Parsed);
    // Both parses must give byte-identical images, so no \r survives in any field.
    QCOMPARE(recordToBytes(fromCrlf.image), recordToBytes(fromLf.image));
    // The UTF-8 name keeps its bytes and gains no trailing \r.
    QCOMPARE(field(fromCrlf.image, "calib0.calibrationName"), QStringLiteral("Curve 0 \xC3\x96L"));
}

void TestProjectFile::missingBlockLeavesSlotZero()
{
    const QList<QByteArray> lines = writeProjectText(populatedSet()).split('\n');
    // indexOf gives -1 when the tag is absent, so block > 0 confirms slot 2's block is there.
    const int block = lines.indexOf("$3000:");
    QVERIFY(block > 0);
    // Slot 2 has 3 points: its block is 10 + 3 lines and an empty line.
    QList<QByteArray> without = lines.mid(0, block) + lines.mid(block + 14);
    // Confirms the cut ended exactly at slot 3's tag, so the count of fourteen lines matches the
    // fixture.
    QCOMPARE(without.at(block), QByteArray("$4000:"));
    QByteArray text;
    // Rejoins the lines with no newline after the last one, as the writer does.
    for (int i = 0; i < without.size(); ++i)
        text += without.at(i) + (i + 1 < without.size() ? "\n" : "");

    // The set starts fully populated, so a slot left zero can only come from the load.
    TargetSet set = populatedSet();
    const QString path = write(QStringLiteral("without slot 2.lin"), text);
    // loadProjectFile uses the real library by default and checks the stamp, so the edited text
    // must be stamped first; 0 means success.
    QCOMPARE(ChecksumLibrary().LIN_InsertChecksumIntoFile(path), 0);
    const ProjectFileResult result = loadProjectFile(set, path);
    QVERIFY2(result.ok, qPrintable(result.text));
    QCOMPARE(recordToBytes(set.calibTables[2]), QByteArray(sizeof(qv__pc_link__calib_table_t), '\0'));
    // Slot 3 still reads as saved, so dropping one block does not shift the following ones.
    QCOMPARE(recordToBytes(set.calibTables[3]), recordToBytes(roundedCalibTable(populatedSet().calibTables[3], kept)));
}

// ---- files ----

void TestProjectFile::roundTripThroughFile()
{
    const TargetSet saved = populatedSet();
    // The blank in the name is deliberate; loadAcceptsNameWithBlank checks the same case.
    const QString path = m_dir.filePath(QStringLiteral("round trip.lin"));
    const ProjectFileResult save = saveProjectFile(saved, path);
    QVERIFY2(save.ok, qPrintable(save.text));
    // The saved file's first line carries the checksum stamp after ****.
    QVERIFY(read(path).startsWith("****CRC32:"));

    // Loading into a different set means any field the file does not set keeps a visibly different
    // value.
    TargetSet loaded = otherSet();
    const TargetSet before = loaded;
    const ProjectFileResult load = loadProjectFile(loaded, path);
    QVERIFY2(load.ok, qPrintable(load.text));

    // The project part as saved, every float exact...
    QCOMPARE(loaded.hwConfig.calibSource, saved.hwConfig.calibSource);
    QCOMPARE(loaded.hwConfig.aivCount, saved.hwConfig.aivCount);
    for (int i = 0; i < kAivEntryCount; ++i) {
        QCOMPARE(loaded.hwConfig.aivTable[i].voltage, kept(saved.hwConfig.aivTable[i].voltage));
        QCOMPARE(loaded.hwConfig.aivTable[i].temperature, kept(saved.hwConfig.aivTable[i].temperature));
    }
    QCOMPARE(recordToBytes(loaded.calibConfig), recordToBytes(roundedConfig(saved.calibConfig, kept)));
    for (int slot = 0; slot < kTableSlotCount; ++slot) {
        // With kept as the rounding function, the expected table is the saved one unchanged.
        qv__pc_link__calib_table_t expected = roundedCalibTable(saved.calibTables[slot], kept);
        // A line break cannot stay inside one line of the file.
        if (slot == 4)
            setTextField(expected.calibrationName, "two lines ");
        QCOMPARE(recordToBytes(loaded.calibTables[slot]), recordToBytes(expected));
        QCOMPARE(recordToBytes(loaded.fluidTables[slot]),
                 recordToBytes(roundedFluidTable(saved.fluidTables[slot], kept)));
    }
    // ...and nothing of the device: master code, crystal factors, DAC adjustment, identification.
    QCOMPARE(loaded.hwConfig.masterCode, before.hwConfig.masterCode);
    QCOMPARE(loaded.hwConfig.freqOffsetPpm, before.hwConfig.freqOffsetPpm);
    QCOMPARE(loaded.hwConfig.crystalFactorPt100, before.hwConfig.crystalFactorPt100);
    QCOMPARE(loaded.hwConfig.crystalFactorReserve, before.hwConfig.crystalFactorReserve);
    QCOMPARE(loaded.hwConfig.crystalFactorAnalogTemp, before.hwConfig.crystalFactorAnalogTemp);
    QCOMPARE(loaded.hwConfig.hwReserve, before.hwConfig.hwReserve);
    // Every byte of the hardware record from flowDacGain to its end must stay as it was before the
    // load.
    const int dacFrom = int(offsetof(qv__pc_link__hardware_config_t, flowDacGain));
    QCOMPARE(recordToBytes(loaded.hwConfig).mid(dacFrom), recordToBytes(before.hwConfig).mid(dacFrom));
    QCOMPARE(recordToBytes(loaded.idData), recordToBytes(before.idData));
}

void TestProjectFile::failureRows_data()
{
    // Each row runs one save or load that must fail, and states the title and text the user sees.
    QTest::addColumn<QString>("operation"); // "save", "load"
    QTest::addColumn<QString>("library");   // "real", "missing", "lax"
    QTest::addColumn<QString>("name");
    // "none" leaves no file; "stamped" writes otherSet's text and stamps it; "edited" changes it
    // after stamping; "unstamped" leaves it unstamped; "no ****" drops the first line; "65 points"
    // raises a point count past capacity.
    QTest::addColumn<QString>("prepare");   // "none", "stamped", "edited", "unstamped", "no ****"
    // Title OutcomeBox::projectFileTitle gives for the result code; the rows use "Failure",
    // "Error" and "Failed".
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The folder in the path does not exist, so nothing can be opened for writing.
    QTest::newRow("save: cannot open") << "save" << "real" << "no such folder/p.lin" << "none" << "Failure"
                                       << "Unable to open File";
    // "missing" points the library at the temporary folder, which holds no checksum library.
    QTest::newRow("save: library missing") << "save" << "missing" << "p.lin" << "stamped" << "Failure"
                                           << "dll missing";
    // The lax library stamps nothing, and the save reports that as an invalid checksum.
    QTest::newRow("save: checksum insertion failed") << "save" << "lax" << "p.lin" << "stamped" << "Failure"
                                                     << "Checksum of proj-file not valid";
    // The name check is case-sensitive: "setup.LIN" is refused.
    QTest::newRow("load: name does not end in lin") << "load" << "real" << "setup.LIN" << "stamped" << "Error"
                                                    << "File is not a project file";
    QTest::newRow("load: cannot open") << "load" << "real" << "absent.lin" << "none" << "Error"
                                       << "cannot open File";
    QTest::newRow("load: library missing") << "load" << "missing" << "p.lin" << "stamped" << "Failure"
                                           << "dll missing";
    QTest::newRow("load: checksum not valid") << "load" << "real" << "p.lin" << "edited" << "Failure"
                                              << "Checksum of project-file not valid";
    QTest::newRow("load: no checksum") << "load" << "real" << "p.lin" << "unstamped" << "Failure"
                                       << "Checksum of project-file not valid";
    // The lax library accepts the file, so the parser's refusal is the one reported.
    QTest::newRow("load: first line not ****") << "load" << "lax" << "p.lin" << "no ****" << "Failed"
                                               << "File is invalid";
    QTest::newRow("load: count beyond capacity") << "load" << "lax" << "p.lin" << "65 points" << "Failed"
                                                 << "File is invalid";
}

void TestProjectFile::failureRows()
{
    QFETCH(QString, operation);
    QFETCH(QString, library);
    QFETCH(QString, name);
    QFETCH(QString, prepare);

    const QByteArray oldFile = writeProjectText(otherSet());
    QString path = m_dir.filePath(name);
    // The folder is shared across rows, so a file left by an earlier row is removed first.
    QFile::remove(path);
    if (prepare != QLatin1String("none")) {
        QByteArray text = oldFile;
        if (prepare == QLatin1String("no ****"))
            text = text.mid(5);
        if (prepare == QLatin1String("65 points"))
            text.replace("$1000:\n0\n2\n3\n", "$1000:\n0\n2\n65\n");
        path = write(name, text);
        QVERIFY(!path.isEmpty());
        if (prepare == QLatin1String("stamped") || prepare == QLatin1String("edited"))
            QCOMPARE(ChecksumLibrary().LIN_InsertChecksumIntoFile(path), 0);
        if (prepare == QLatin1String("edited")) {
            // The engineer changes the method by hand; the stamp stays as it was.
            QByteArray edited = read(path);
            // The edit relies on otherSet's method being 2; the check fails loudly if the fixture
            // changes.
            QVERIFY(edited.contains("\n$14:2\n"));
            path = write(name, edited.replace("\n$14:2\n", "\n$14:3\n"));
        }
    }
    // Snapshots taken after preparation, so the checks below see only what the operation itself
    // changed.
    const QByteArray fileBefore = read(path);
    const QStringList entriesBefore = folderEntries();

    // "real" uses the library beside the test, "lax" the lax one, and anything else the temporary
    // folder, which holds none.
    ChecksumLibrary checksum = library == QLatin1String("real") ? ChecksumLibrary()
        : library == QLatin1String("lax") ? ChecksumLibrary(m_laxDir) : ChecksumLibrary(m_dir.path());
    TargetSet set = populatedSet();
    const QByteArray setBefore = recordToBytes(set);
    const ProjectFileResult result = operation == QLatin1String("save")
        ? saveProjectFile(set, path, checksum) : loadProjectFile(set, path, checksum);

    QVERIFY(!result.ok);
    QTEST(OutcomeBox::projectFileTitle(result.code), "title");
    QTEST(result.text, "text");
    // A failure leaves the set in memory exactly as it was, byte for byte.
    QCOMPARE(recordToBytes(set), setBefore);
    // A failed save leaves the old file as it was and nothing beside it.
    QCOMPARE(read(path), fileBefore);
    QCOMPARE(folderEntries(), entriesBefore);
}

void TestProjectFile::loadAcceptsNameWithBlank()
{
    const QString path = m_dir.filePath(QStringLiteral("my project.lin"));
    QVERIFY(saveProjectFile(populatedSet(), path).ok);
    TargetSet set;
    const ProjectFileResult result = loadProjectFile(set, path);
    QVERIFY2(result.ok, qPrintable(result.text));
    // 5 is populatedSet's method, so the loaded values come from this file.
    QCOMPARE(set.calibConfig.method, 5u);
}

void TestProjectFile::emptyFileLoadsNothingAndSaysNothing()
{
    const QString path = write(QStringLiteral("empty.lin"), QByteArray());
    TargetSet set = populatedSet();
    const QByteArray before = recordToBytes(set);
    // The lax library lets the empty file past the checksum step, so the empty-file handling is
    // what answers.
    ChecksumLibrary lax(m_laxDir);
    const ProjectFileResult result = loadProjectFile(set, path, lax);
    QVERIFY(!result.ok);
    // No text for the user, yet the load still counts as failed.
    QVERIFY(result.text.isEmpty());
    // The window says nothing; the command line says why.
    QCOMPARE(result.code, int(ProjectFileEmpty));
    QCOMPARE(result.reason, QStringLiteral("the file holds no project"));
    QCOMPARE(recordToBytes(set), before);
}

void TestProjectFile::saveReplacesOldFileKeepingItsPermissions()
{
    const QString path = write(QStringLiteral("kept.lin"), "****\nold project\n####");
    // Owner read and write plus group read, a mix that a plain new file would not get.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));
    const QStringList entriesBefore = folderEntries();

    const ProjectFileResult result = saveProjectFile(populatedSet(), path);
    QVERIFY2(result.ok, qPrintable(result.text));
    // 0 from the real library means the replaced file carries a valid stamp.
    QCOMPARE(ChecksumLibrary().LIN_CheckChecksum(path), 0);
    QVERIFY(read(path).contains("\n$14:5\n"));
    // Owner, group and others; Qt adds the current user's flags beside them.
    const QFile::Permissions ownerGroupOther(0x7077);
    QCOMPARE(QFile::permissions(path) & ownerGroupOther, permissions);
    // Replacing leaves no temporary or backup file in the folder.
    QCOMPARE(folderEntries(), entriesBefore);
}

void TestProjectFile::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("folder") << "folder" << "cannot open File (is a folder, not a file)";
    QTest::newRow("named pipe without a writer") << "fifo" << "cannot open File (is a named pipe (FIFO), not a file)";
    QTest::newRow("/dev/zero behind a link") << "device" << "cannot open File (is a device, not a file)";
    // 1180000 bytes shows as 1.18 MB in decimal units, above the 1 MiB (1048576 byte) limit.
    QTest::newRow("a valid project grown past 1 MiB") << "large"
                                                      << "cannot open File (is too large (1.18 MB); files of this kind are at most 1 MiB)";
}

void TestProjectFile::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(kind + QStringLiteral(".lin"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading waits for a writer, and none exists here, so only a load that
        // refuses non-regular files returns.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // Reading /dev/zero never ends; the link also checks that the kind of the link's target is
        // tested, not the link itself.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QVERIFY(saveProjectFile(populatedSet(), path).ok);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Pads with newlines to exactly 1180000 bytes; text after #### is ignored, so only the
        // size makes the file unreadable.
        QVERIFY(file.write(QByteArray(1180000 - int(file.size()), '\n')) > 0);
    }
    TargetSet set = populatedSet();
    const QByteArray before = recordToBytes(set);
    QElapsedTimer clock;
    clock.start();
    const ProjectFileResult result = loadProjectFile(set, path);
    // A load that opened the pipe or read the device would hang or take far longer than five
    // seconds.
    QVERIFY(clock.elapsed() < 5000); // a pipe or a device never holds the load
    QVERIFY(!result.ok);
    QCOMPARE(OutcomeBox::projectFileTitle(result.code), QStringLiteral("Error"));
    QTEST(result.text, "text");
    QCOMPARE(recordToBytes(set), before);
    // The shared folder is cleaned for later slots that compare listings.
    QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
}

void TestProjectFile::saveThroughASymbolicLinkWritesItsTarget()
{
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("real"))));
    const QString target = m_dir.filePath(QStringLiteral("real/target.lin"));
    QVERIFY(saveProjectFile(otherSet(), target).ok);
    const QString link = m_dir.filePath(QStringLiteral("link.lin"));
    // The relative target resolves against the link's own folder, which is the temporary folder.
    QVERIFY(QFile::link(QStringLiteral("real/target.lin"), link));

    const ProjectFileResult result = saveProjectFile(populatedSet(), link);
    QVERIFY2(result.ok, qPrintable(result.text));
    // The link stays a link; the file it points to holds the new, stamped project.
    QVERIFY(QFileInfo(link).isSymLink());
    // symLinkTarget gives an absolute path, so the expected path is made absolute too.
    QCOMPARE(QFile::symLinkTarget(link), QFileInfo(target).absoluteFilePath());
    QVERIFY(read(target).contains("\n$14:5\n"));
    QCOMPARE(ChecksumLibrary().LIN_CheckChecksum(target), 0);
    // The temporary file was made beside the target and is gone.
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden), QStringList{"target.lin"});
    // The link and the "real" folder are removed so later folder listings see neither.
    QFile::remove(link);
    QDir(m_dir.filePath(QStringLiteral("real"))).removeRecursively();
}

void TestProjectFile::failedWriteKeepsOldFile()
{
    // A disk that fills up half-way: the process may not write files beyond a few hundred bytes.
    const QString path = m_dir.filePath(QStringLiteral("precious.lin"));
    QVERIFY(saveProjectFile(otherSet(), path).ok);
    const QByteArray old = read(path);
    const QStringList entriesBefore = folderEntries();

    // Keeps the current file-size limits so they can be put back after the save.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the file-size limit the process would get SIGXFSZ, which ends it by default; ignoring
    // it turns the oversize write into a write error.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 512 bytes is less than the populated project's text, so the write stops partway.
    small.rlim_cur = 512;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProjectFileResult result = saveProjectFile(populatedSet(), path);
    // Restored before any check, because a failing QCOMPARE returns from the slot and would leave
    // the limit and the handler in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!result.ok);
    QCOMPARE(OutcomeBox::projectFileTitle(result.code), QStringLiteral("Failure"));
    QCOMPARE(result.text, QStringLiteral("Unable to write File"));
    // The partly written new text never replaces the old file, and no temporary file is left
    // beside it.
    QCOMPARE(read(path), old);
    QCOMPARE(folderEntries(), entriesBefore);
    TargetSet set;
    // The old file still loads, which also shows its stamp survived.
    QVERIFY(loadProjectFile(set, path).ok);
    QCOMPARE(set.calibConfig.method, otherSet().calibConfig.method);
}

// Builds a main around a QCoreApplication with no GUI and runs every private slot in declaration
// order.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_project_file.moc"
