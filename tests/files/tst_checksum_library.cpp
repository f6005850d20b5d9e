/*
 * Tests the checksum library wrapper against the real shared library built beside the test. The
 * cases cover stamping and then checking project files (through the LIN_ methods) and calibration
 * files (through the others), finding edits, agreeing with fixed reference files, naming errors,
 * refusing anything but regular files, behaving when the library did not load, never loading a
 * same-named library from the working directory or the search path, and the command-line tool.
 * Every test writes its inputs through write() and read() into a single temporary directory held
 * by the test object, reusing file names, so each data row overwrites the previous one. Results
 * are 0 for success, a positive library code for failure, and -1 when no library is loaded.
 */
#include "files/checksum_library.h"
#include "files/project_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The real library sits beside this test (build/bin); the planted one in PELMAR_PLANTED_DIR, which
// CTest also puts on LD_LIBRARY_PATH.
class TestChecksumLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void stampThenCheck_data();
    void stampThenCheck();
    void tamperingIsFound_data();
    void tamperingIsFound();
    void referenceFiles_data();
    void referenceFiles();
    void stampKeepsWhatTheReadersNeed();
    void stampingTwiceReplacesTheStamp();
    void failuresAreNamed_data();
    void failuresAreNamed();
    void libraryReadsOnlyRegularFiles();
    void stampThroughALinkStampsItsTarget();
    void notLoadedNeverCalls();

    void plantedLibraryIsNeverLoaded();

    void command_data();
    void command();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QByteArray read(const QString &name) const;
    // Lives as long as the test object; write() truncates, so a name reused across rows holds only
    // the latest content.
    QTemporaryDir m_dir;
};

namespace {
// A project starts with "****" and ends with "####". tamperingIsFound and the end-to-end test edit
// the lines "$1:2" and "$14:1" after stamping.
const QByteArray kProject = "****\nHW:Config\n$1:2\n$6:\n0\nCalib_Config\n$14:1\n####";
// Its title line "rig 7 run 12", the count line "2" and the value "147.3" are the targets that
// tamperingIsFound edits.
const QByteArray kCalibration = "rig 7 run 12\nCal 2026-11-30\n2\nF/V\tK-Factor\n10\t147.1\n20\t147.3\n";
} // namespace

void TestChecksumLibrary::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // If this fails, every later call returns -1 and each test fails for that reason instead of
    // its own.
    QVERIFY2(ChecksumLibrary().loaded, "the built library is not beside the test");
}

QString TestChecksumLibrary::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // An empty path is returned on open failure or short write, so the library is then called with
    // an empty name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray TestChecksumLibrary::read(const QString &name) const
{
    QFile file(m_dir.filePath(name));
    // A missing file reads as an empty array, so comparisons against content fail instead of
    // aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestChecksumLibrary::stampThenCheck_data()
{
    QTest::addColumn<bool>("project");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("project, LF") << true << kProject;
    // Every LF becomes CR LF, so the stamp must be computed and checked the same way over CR LF
    // lines.
    QTest::newRow("project, CRLF") << true << QByteArray(kProject).replace("\n", "\r\n");
    // A first line that already has text after "****" must have that text replaced by the stamp.
    QTest::newRow("project, text after ****") << true << QByteArray("****old stamp\n$1:0\n####");
    QTest::newRow("project, first line only") << true << QByteArray("****");
    QTest::newRow("calibration, LF") << false << kCalibration;
    QTest::newRow("calibration, CRLF") << false << QByteArray(kCalibration).replace("\n", "\r\n");
    // An empty calibration file must still take a stamp and then check as valid.
    QTest::newRow("calibration, empty") << false << QByteArray();
    QTest::newRow("calibration, Latin-1 bytes") << false << QByteArray("Pr\xfc" "fstand\n\n0\n");
}

void TestChecksumLibrary::stampThenCheck()
{
    QFETCH(bool, project);
    QFETCH(QByteArray, content);
    const QString path = write(QStringLiteral("file"), content);
    ChecksumLibrary library;
    if (project) {
        // An unstamped project must fail the check before stamping; the == 0 form reports the
        // failure without naming the library code.
        QCOMPARE(library.LIN_CheckChecksum(path) == 0, false);
        QCOMPARE(library.LIN_InsertChecksumIntoFile(path), 0);
        QCOMPARE(library.LIN_CheckChecksum(path), 0);
    } else {
        QVERIFY(library.CheckChecksum(path) != 0);
        QCOMPARE(library.InsertChecksumIntoFile(path), 0);
        // Only the return code of CalcChecksum is checked; the value itself is not compared.
        unsigned int value = 0;
        QCOMPARE(library.CalcChecksum(path, &value), 0);
        QCOMPARE(library.CheckChecksum(path), 0);
    }
    // After a successful stamp, no file with the ".stamp~" suffix may be left next to the target.
    QVERIFY(!QFile::exists(path + ".stamp~"));
}

void TestChecksumLibrary::tamperingIsFound_data()
{
    QTest::addColumn<bool>("project");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("project value") << true << QByteArray("$1:2") << QByteArray("$1:3");
    QTest::newRow("project end line") << true << QByteArray("####") << QByteArray("####x");
    QTest::newRow("project line end") << true << QByteArray("$14:1\n") << QByteArray("$14:1\r\n");
    QTest::newRow("project stamp digit") << true << QByteArray("****CRC32:") << QByteArray("****CRC32:0");
    QTest::newRow("calibration point") << false << QByteArray("147.3") << QByteArray("147.4");
    QTest::newRow("calibration count") << false << QByteArray("\n2\n") << QByteArray("\n3\n");
    QTest::newRow("calibration title") << false << QByteArray("rig 7") << QByteArray("rig 8");
    QTest::newRow("calibration line 1") << false << QByteArray("2026-11-30") << QByteArray("2026-12-01");
}

void TestChecksumLibrary::tamperingIsFound()
{
    QFETCH(bool, project);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    const QString path = write(QStringLiteral("tampered"), project ? kProject : kCalibration);
    ChecksumLibrary library;
    QCOMPARE(project ? library.LIN_InsertChecksumIntoFile(path) : library.InsertChecksumIntoFile(path), 0);
    QByteArray bytes = read(QStringLiteral("tampered"));
    QVERIFY(bytes.contains(from));
    // Only the first occurrence is replaced. In the "****CRC32:" row, this adds a digit right
    // after the stamp prefix.
    bytes.replace(bytes.indexOf(from), from.size(), to);
    write(QStringLiteral("tampered"), bytes);
    // Each line checks only the method for this file's kind: the || makes the other method's
    // result irrelevant.
    QVERIFY(library.LIN_CheckChecksum(path) != 0 || !project);
    QVERIFY(library.CheckChecksum(path) != 0 || project);
}

void TestChecksumLibrary::referenceFiles_data()
{
    // Stamped once, by an independent CRC-32 (zlib's), and kept: a change of the algorithm, of what
    // the stamp covers or of how a line end is read breaks them, even where stamp and check agree.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("afterStamp"); // inserted right after the stamp
    QTest::addColumn<bool>("valid");
    QTest::newRow("project, LF") << "reference_lf.lin" << QByteArray() << true;
    QTest::newRow("project, CRLF") << "reference_crlf.lin" << QByteArray() << true;
    QTest::newRow("calibration, LF") << "reference_lf.sav" << QByteArray() << true;
    QTest::newRow("calibration, CRLF") << "reference_crlf.sav" << QByteArray() << true;
    QTest::newRow("project stamp line with a trailing letter") << "reference_lf.lin" << QByteArray("x") << false;
    QTest::newRow("project stamp line with a trailing blank") << "reference_crlf.lin" << QByteArray(" ") << false;
    QTest::newRow("project stamp line with a second CR") << "reference_crlf.lin" << QByteArray("\r") << false;
    QTest::newRow("project stamp with a ninth digit") << "reference_lf.lin" << QByteArray("0") << false;
    QTest::newRow("calibration stamp with a trailing letter") << "reference_lf.sav" << QByteArray("x") << false;
}

void TestChecksumLibrary::referenceFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, afterStamp);
    QFETCH(bool, valid);
    const bool project = file.endsWith(QLatin1String(".lin"));
    // The fixture directory comes from a compile-time macro, so the reference files are read where
    // the build placed them and then copied into the temporary directory.
    QFile reference(QStringLiteral(PELMAR_CHECKSUM_FIXTURES "/") + file);
    QVERIFY2(reference.open(QIODevice::ReadOnly), qPrintable(reference.fileName()));
    QByteArray bytes = reference.readAll();
    const QByteArray stamp = project ? QByteArray("****CRC32:") : QByteArray("{CRC32:");
    QVERIFY(bytes.startsWith(stamp));
    // Only files named "crlf" may hold a CR, so each row really exercises its own line ending.
    QCOMPARE(bytes.contains('\r'), file.contains(QLatin1String("crlf")));
    // Inserts right after the stamp's digits: "****CRC32:" is 10 bytes, so a project takes the
    // bytes at 10 + 8 = 18; "{CRC32:" is 7, and calibration adds one more character, giving 16.
    bytes.insert(stamp.size() + 8 + (project ? 0 : 1), afterStamp);
    const QString path = write(file, bytes);

    ChecksumLibrary library;
    const int result = project ? library.LIN_CheckChecksum(path) : library.CheckChecksum(path);
    QCOMPARE(result == 0, valid);
    // Only project files go on to the loader.
    if (!project)
        return;
    // What checks valid also loads, and says what it was written to say.
    TargetSet set;
    const ProjectFileResult load = loadProjectFile(set, path);
    QCOMPARE(load.ok, valid);
    if (!valid) {
        // A file rejected by the checksum must also be rejected by loadProjectFile with exactly
        // this text.
        QCOMPARE(load.text, QStringLiteral("Checksum of project-file not valid"));
        return;
    }
    QCOMPARE(set.calibConfig.method, 5u);
    // QCOMPARE on floats uses Qt's fuzzy comparison, so the value written with 6 digits in the
    // reference file matches.
    QCOMPARE(set.calibConfig.alpha, 0.232502f);
    QCOMPARE(set.hwConfig.aivCount, 2u);
    QCOMPARE(set.hwConfig.aivTable[1].temperature, 150.0f);
    QCOMPARE(set.calibTables[2].pointCount, 3u);
    QCOMPARE(set.calibTables[2].points[1].kFactor, 146.5f);
    QCOMPARE(QByteArray(set.calibTables[2].calibrationName), QByteArray("rig 7"));
    QCOMPARE(set.fluidTables[1].densityPoints[0].value, 0.86f);
}

void TestChecksumLibrary::stampKeepsWhatTheReadersNeed()
{
    ChecksumLibrary library;
    const QString project = write(QStringLiteral("keep.lin"), kProject);
    QCOMPARE(library.LIN_InsertChecksumIntoFile(project), 0);
    const QList<QByteArray> projectLines = read(QStringLiteral("keep.lin")).split('\n');
    const QList<QByteArray> originalLines = kProject.split('\n');
    QVERIFY(projectLines.first().startsWith("****"));
    QCOMPARE(projectLines.mid(1), originalLines.mid(1));
    QVERIFY(projectLines.last().startsWith("####"));

    const QString calibration = write(QStringLiteral("keep.sav"), kCalibration);
    QCOMPARE(library.InsertChecksumIntoFile(calibration), 0);
    const QList<QByteArray> calibrationLines = read(QStringLiteral("keep.sav")).split('\n');
    QCOMPARE(calibrationLines.mid(1), kCalibration.split('\n').mid(1));
    // The calibration stamp goes in front of the original first line, which still ends with its
    // title.
    QVERIFY(calibrationLines.first().endsWith("rig 7 run 12"));

    const QString copy = m_dir.filePath(QStringLiteral("copy.sav"));
    // The source is already stamped, so the copy must come out byte for byte equal to stamping in
    // place.
    QCOMPARE(library.InsertChecksumIntoNewFile(calibration, copy), 0);
    QCOMPARE(read(QStringLiteral("copy.sav")), read(QStringLiteral("keep.sav")));
}

void TestChecksumLibrary::stampingTwiceReplacesTheStamp()
{
    ChecksumLibrary library;
    const QString project = write(QStringLiteral("twice.lin"), kProject);
    const QString calibration = write(QStringLiteral("twice.sav"), kCalibration);
    QCOMPARE(library.LIN_InsertChecksumIntoFile(project), 0);
    QCOMPARE(library.InsertChecksumIntoFile(calibration), 0);
    const QByteArray once = read(QStringLiteral("twice.lin")) + read(QStringLiteral("twice.sav"));
    QCOMPARE(library.LIN_InsertChecksumIntoFile(project), 0);
    QCOMPARE(library.InsertChecksumIntoFile(calibration), 0);
    // Equal bytes after a second stamp mean the old stamp was replaced, not stacked in front of
    // it.
    QCOMPARE(read(QStringLiteral("twice.lin")) + read(QStringLiteral("twice.sav")), once);
}

void TestChecksumLibrary::failuresAreNamed_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << "check" << QByteArray() << "cannot open file";
    QTest::newRow("unstamped calibration") << "check" << kCalibration << "file carries no checksum";
    QTest::newRow("unstamped project") << "lincheck" << kProject << "file carries no checksum";
    QTest::newRow("check a non-project") << "lincheck" << kCalibration << "not a project file";
    QTest::newRow("stamp a non-project") << "linstamp" << kCalibration << "not a project file";
}

void TestChecksumLibrary::failuresAreNamed()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QString path = m_dir.filePath(QStringLiteral("absent"));
    // Rows with empty content use the never-written name "absent", which gives the missing-file
    // case.
    if (!content.isEmpty())
        path = write(QStringLiteral("failing"), content);
    ChecksumLibrary library;
    int result = 0;
    if (operation == "check")
        result = library.CheckChecksum(path);
    else if (operation == "lincheck")
        result = library.LIN_CheckChecksum(path);
    else
        result = library.LIN_InsertChecksumIntoFile(path);
    // Failures must return a positive code whose text matches, and a refused file must keep its
    // bytes unchanged.
    QVERIFY(result > 0);
    QCOMPARE(library.errorText(result), text);
    if (!content.isEmpty())
        QCOMPARE(read(QStringLiteral("failing")), content);
}

// A folder made the library's stream throw, which aborted the program; a device made it read forever.
void TestChecksumLibrary::libraryReadsOnlyRegularFiles()
{
    ChecksumLibrary library;
    QVERIFY(library.loaded);
    // The folder is refused by both check methods, and the device by stamping and by CalcChecksum,
    // each with code 1.
    QCOMPARE(library.CheckChecksum(m_dir.path()), 1);
    QCOMPARE(library.LIN_CheckChecksum(m_dir.path()), 1);
    QCOMPARE(library.LIN_InsertChecksumIntoFile(QStringLiteral("/dev/zero")), 1);
    unsigned int value = 0;
    QCOMPARE(library.CalcChecksum(QStringLiteral("/dev/zero"), &value), 1);
}

void TestChecksumLibrary::stampThroughALinkStampsItsTarget()
{
    const QString target = write(QStringLiteral("linked-target.lin"), kProject);
    const QString link = m_dir.filePath(QStringLiteral("link-to.lin"));
    // QFile::link fails if the name already exists.
    QFile::remove(link);
    QVERIFY(QFile::link(target, link));
    ChecksumLibrary library;
    QCOMPARE(library.LIN_InsertChecksumIntoFile(link), 0);
    // The link must still be a link after stamping, and the target must check as stamped, so the
    // library writes through the link instead of replacing it with a regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(library.LIN_CheckChecksum(target), 0);
}

void TestChecksumLibrary::notLoadedNeverCalls()
{
    QTemporaryDir empty;
    // A directory with no library in it leaves loaded false; every call must then return -1
    // without touching its output arguments or any file.
    ChecksumLibrary library(empty.path());
    QVERIFY(!library.loaded);
    const QString path = write(QStringLiteral("untouched.lin"), kProject);
    unsigned int value = 7;
    char text[128] = "unchanged";
    QCOMPARE(library.LIN_InsertChecksumIntoFile(path), -1);
    QCOMPARE(library.InsertChecksumIntoFile(path), -1);
    QCOMPARE(library.InsertChecksumIntoNewFile(path, path + "2"), -1);
    QCOMPARE(library.CalcChecksum(path, &value), -1);
    QCOMPARE(library.CheckChecksum(path), -1);
    QCOMPARE(library.LIN_CheckChecksum(path), -1);
    QCOMPARE(library.GetErrorText(1, text), -1);
    QCOMPARE(value, 7u);
    QCOMPARE(QByteArray(text), QByteArray("unchanged"));
    QCOMPARE(read(QStringLiteral("untouched.lin")), kProject);
    QVERIFY(!QFile::exists(path + "2"));
}

void TestChecksumLibrary::plantedLibraryIsNeverLoaded()
{
    const QString plantedDir = qEnvironmentVariable("PELMAR_PLANTED_DIR");
    // The planted directory is named by an environment variable that CTest also puts on
    // LD_LIBRARY_PATH, so a loader that searched that path would find the planted copy.
    const QString planted = QDir(plantedDir).filePath(ChecksumLibrary::kLibraryFileName);
    QVERIFY2(QFile::exists(planted), qPrintable("planted library missing: " + planted));
    QVERIFY(qEnvironmentVariable("LD_LIBRARY_PATH").contains(plantedDir));

    // The project folder the user works in holds a library of the same name.
    QTemporaryDir work;
    // Two copies, under the library's file name and a second name, in what is about to become the
    // working directory.
    QVERIFY(QFile::copy(planted, work.filePath(ChecksumLibrary::kLibraryFileName)));
    QVERIFY(QFile::copy(planted, work.filePath(QStringLiteral("MorvikChecksum.so"))));
    const QString marker = work.filePath(QStringLiteral("planted-ran"));
    // The planted library's load-time constructor creates the file named by this variable, so the
    // marker's existence proves the library was loaded.
    qputenv("PELMAR_PLANTED_MARKER", QFile::encodeName(marker));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));

    QTemporaryDir emptyInstall;
    // Neither an install directory without the library nor the relative directory "." may lead to
    // loading; either would find the copies in the working directory.
    const bool loadedWithoutInstall = ChecksumLibrary(emptyInstall.path()).loaded;
    const bool loadedByRelativeDir = ChecksumLibrary(QStringLiteral(".")).loaded;
    ChecksumLibrary installed;
    const QString unstamped = write(QStringLiteral("plain.sav"), kCalibration);
    // An unstamped file: the real library must refuse it, while the planted accept-all copy would
    // return 0.
    const int verdict = installed.CheckChecksum(unstamped);

    // The working directory and the environment are restored before any assertion, because a
    // failing QVERIFY returns at once and would leave later tests in the temporary folder.
    QDir::setCurrent(before);
    qunsetenv("PELMAR_PLANTED_MARKER");
    QVERIFY(!loadedWithoutInstall);
    QVERIFY(!loadedByRelativeDir);
    QVERIFY(installed.loaded);
    QVERIFY2(verdict != 0, "an unstamped file passed: the accept-all library answered");
    QVERIFY2(!QFile::exists(marker), "the planted library ran");
}

void TestChecksumLibrary::command_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // Usage errors exit with 2, and a run in which any file fails exits with 1.
    QTest::newRow("no arguments") << QStringList() << 2 << "Usage: pelmar-checksum";
    QTest::newRow("unknown verb") << QStringList{"verify", "a.sav"} << 2 << "Usage: pelmar-checksum";
    QTest::newRow("stamp both") << QStringList{"stamp", "a.sav", "b.lin"} << 0 << "b.lin: stamped";
    QTest::newRow("check both") << QStringList{"check", "a.sav", "b.lin"} << 0 << "b.lin: OK";
    QTest::newRow("one unstamped") << QStringList{"check", "a.sav", "c.sav"} << 1 << "c.sav: file carries no checksum";
    QTest::newRow("one missing") << QStringList{"stamp", "a.sav", "none.sav"} << 1 << "none.sav: does not exist";
    // Only regular files are read; each other kind is a failed file with a message, never an abort or a hang.
    QTest::newRow("a folder") << QStringList{"check", "a.sav", "sub"} << 1 << "sub: is a folder, not a file";
    QTest::newRow("a named pipe") << QStringList{"check", "fifo.lin"} << 1 << "fifo.lin: is a named pipe (FIFO), not a file";
    QTest::newRow("/dev/zero") << QStringList{"check", "/dev/zero"} << 1 << "/dev/zero: is a device, not a file";
}

void TestChecksumLibrary::command()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QTemporaryDir work;
    // Each row gets a fresh folder, so QFile::copy, which does not overwrite, always succeeds.
    QFile::copy(write(QStringLiteral("a"), kCalibration), work.filePath("a.sav"));
    QFile::copy(write(QStringLiteral("b"), kProject), work.filePath("b.lin"));
    QFile::copy(write(QStringLiteral("c"), kCalibration), work.filePath("c.sav"));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("sub")));
    // mkfifo creates a named pipe; opening it for reading would block, so only a tool that refuses
    // non-regular files can finish within the timeout.
    QVERIFY(::mkfifo(QFile::encodeName(work.filePath(QStringLiteral("fifo.lin"))).constData(), 0600) == 0);
    // A "check" row that must pass needs stamped files, so the tool stamps them first, with a 10 s
    // limit.
    if (exitCode == 0 && arguments.first() == "check") {
        QProcess stamp;
        stamp.setWorkingDirectory(work.path());
        stamp.start(QCoreApplication::applicationDirPath() + "/pelmar-checksum", {"stamp", "a.sav", "b.lin"});
        QVERIFY(stamp.waitForFinished(10000));
        QCOMPARE(stamp.exitCode(), 0);
    }
    QProcess process;
    process.setWorkingDirectory(work.path());
    process.start(QCoreApplication::applicationDirPath() + "/pelmar-checksum", arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Standard output and error are joined, so each expected message may appear on either stream.
    const QString all = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(all.contains(output), qPrintable(all));
}

QTEST_GUILESS_MAIN(TestChecksumLibrary)
#include "tst_checksum_library.moc"
