/*
 * Drives the firmware-update page end to end against a simulated converter. Each test starts the
 * main window on the simulator's port path and writes an Intel-HEX file, built from a synthetic
 * image, into a temporary folder. The file-dialog hook returns that path when Start is clicked.
 * The simulator records every request it receives, so a test notes the request count before
 * clicking and filters what came after by message id to show what did or did not go out. Simulator
 * commands inject faults, and recorded message boxes plus a sig_updateStart spy show how each run
 * ended.
 */
#include "hex_text.h"

#include "app/app_test_support.h"
#include "app/sim_bridge.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "app/tab_firmware_update.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "firmware/fw_updater.h"
#include "link/config_sequences.h"
#include "link/message_catalogue.h"
#include "services/support_log.h"
#include "settings/tab_settings.h"
#include "sim/sim_control.h"
#include "widgets/file_dialogs.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Ceiling for reaching the connected lamp state and for the reconnect dialog to appear.
constexpr int kConnectTimeoutMs = 10000;
// Ceiling for the QTRY waits during an update; the final budget check in the first test is much
// tighter than this.
constexpr int kUpdateTimeoutMs = 240000;
// The simulator restarts faster than a converter; the updater waits a little longer than that.
constexpr int kSimRestartMs = 800;
// 102400 bytes, which is 200 pages of 512 bytes; with two pages erased, 198 pages hold code.
constexpr int kImageBytes = 100 * 1024;
// Written into the image at 0x400 and expected back from the simulator's identity after
// activation, which shows that the new image runs.
const QByteArray kMarker = QByteArrayLiteral("PELMAR-FW 2.0.0-e2e");

// 100 kB of code with two erased pages inside, and the version marker the simulator announces.
QByteArray firmwareImage(int bytes)
{
    // The image spans 512000 bytes of erased flash (0xFF), and only the first `bytes` bytes get
    // code. Because i*13 steps through distinct values, no 16-byte chunk of the pattern is all
    // 0xFF, so hexFromImage keeps every code byte.
    QByteArray image(512000, char(0xFF));
    for (int i = 0; i < bytes; ++i)
        image[i] = char((i * 13 + i / 512) & 0xFF);
    // Erases pages 40 and 41 (offset 20480, 1024 bytes), so the HEX file has a gap and the updater
    // must skip pages with no data.
    image.replace(40 * 512, 2 * 512, QByteArray(2 * 512, char(0xFF)));
    // The trailing NUL is copied too, ending the marker text inside the image.
    image.replace(0x400, kMarker.size() + 1, kMarker + '\0');
    return image;
}

// Returns the offsets of 512-byte pages that are not entirely 0xFF, in ascending order. This is
// the list of pages the updater is expected to send.
QVector<int> nonEmptyPages(const QByteArray &image)
{
    QVector<int> offsets;
    for (int at = 0; at < image.size(); at += 512) {
        if (image.mid(at, 512).count(char(0xFF)) != 512)
            offsets.append(at);
    }
    return offsets;
}

// Little-endian 32-bit read; the caller must ensure at+3 lies inside bytes.
quint32 le32At(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
        | quint32(quint8(bytes[at + 3])) << 24;
}

// Only the value 1 turns this on; it lengthens the simulator's restart to 3000 ms in init.
bool productionTiming()
{
    return qEnvironmentVariableIntValue("PELMAR_FIRMWARE_E2E_PRODUCTION_TIMING") == 1;
}

} // namespace

// The simulator and window are rebuilt for every test function. The temporary folder, file-dialog
// hook and HOME last for the whole run.
class TestFirmwareEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void updateReachesTheRestartedTarget();
    void refusedFileSendsNothing_data();
    void refusedFileSendsNothing();
    void silentConverterEndsTheUpdate();
    void lostTargetStartsNothing();
    void unsavedBackupAsksFirst();
    void failingPageWritesEndInChecksumError();

private:
    void startWindow();
    QString writeHex(const QByteArray &text);
    // Filters the simulator's request log from index mark onward by message id.
    QVector<SimBridge::Request> requestsSince(int mark, quint32 id) const;

    // Holds the private home, the HEX files named after each test, and the support logs.
    QTemporaryDir m_dir;
    std::unique_ptr<SimBridge> m_sim;
    std::unique_ptr<myMainWindow> m_window;
    TabFirmwareUpdate *m_page = nullptr;
    // Handler that was installed before this test, put back in cleanupTestCase.
    FileDialogs::Handler m_previousDialogs;
    // Every file-dialog request the window made during the current test.
    QVector<FileDialogs::Request> m_dialogs;
    // Path the hooked dialog returns; set it before clicking Start.
    QString m_chosen;
};

// HOME must be set before test mode is enabled, so the standard paths and the backup folder
// resolve under this run's own temporary home.
void TestFirmwareEndToEnd::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A home of its own: the backup folder under the test-mode data folder is cleared by every run,
    // and runs of this test from other build trees must not clear ours.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("home"))));
    qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
    // Replaces the file dialog: each request is recorded and answered with m_chosen, so Start
    // picks the test's file without user input.
    m_previousDialogs = FileDialogs::setHandler([this](const FileDialogs::Request &request) {
        m_dialogs.append(request);
        return m_chosen;
    });
}

void TestFirmwareEndToEnd::cleanupTestCase()
{
    FileDialogs::setHandler(m_previousDialogs);
}

// Clears both a backup folder and a plain file of that name, since unsavedBackupAsksFirst puts a
// file there.
void TestFirmwareEndToEnd::init()
{
    m_dialogs.clear();
    QDir(TabFirmwareUpdate::defaultBackupFolder()).removeRecursively();
    QFile::remove(TabFirmwareUpdate::defaultBackupFolder());
    m_sim = std::make_unique<SimBridge>();
    QVERIFY(m_sim->isOpen());
    // The updater waits a little longer than this restart time before expecting the converter
    // back.
    m_sim->target().setRestartMs(productionTiming() ? 3000 : kSimRestartMs);
}

// The window goes before the simulator it talks to. Override cursors stack, so they are popped
// until none is left.
void TestFirmwareEndToEnd::cleanup()
{
    QDir(TabFirmwareUpdate::defaultBackupFolder()).removeRecursively();
    QFile::remove(TabFirmwareUpdate::defaultBackupFolder());
    m_window.reset();
    m_sim.reset();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestFirmwareEndToEnd::startWindow()
{
    // The window is given only the simulator's port to try.
    m_window = std::make_unique<myMainWindow>(nullptr, QStringList{m_sim->portPath()});
    m_window->show();
    m_page = m_window->centralPanel()->firmwarePage();
    // The production timing: each answer sends the next page, and the wait ends when the converter is back.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 1, kConnectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->reconnectDialog()->isVisible(), kConnectTimeoutMs);
    // The reconnect dialog that opens on connection is dismissed, so it cannot block the firmware
    // page.
    m_window->reconnectDialog()->reject();
    m_window->centralPanel()->openFirmwarePage();
}

QString TestFirmwareEndToEnd::writeHex(const QByteArray &text)
{
    // One file per test function; data rows of the same function overwrite it.
    const QString path = m_dir.filePath(QStringLiteral("firmware-%1.hex").arg(QTest::currentTestFunction()));
    QFile file(path);
    // An empty path signals a failed write; callers verify m_chosen is not empty.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

QVector<SimBridge::Request> TestFirmwareEndToEnd::requestsSince(int mark, quint32 id) const
{
    QVector<SimBridge::Request> found;
    for (int i = mark; i < m_sim->requests.size(); ++i) {
        if (m_sim->requests.at(i).id == id)
            found.append(m_sim->requests.at(i));
    }
    return found;
}

// Full successful run: backup first, then every code page, then activation, then reconnection to
// the restarted simulator.
void TestFirmwareEndToEnd::updateReachesTheRestartedTarget()
{
    startWindow();
    const QByteArray image = firmwareImage(kImageBytes);
    m_chosen = writeHex(hexFromImage(image));
    QVERIFY(!m_chosen.isEmpty());
    RecordedBoxes boxes;
    // Expected to fire three times: true, true, then false when the update ends.
    QSignalSpy running(m_page, &TabFirmwareUpdate::sig_updateStart);
    // Unsaved edits in the window: the backup reads into its own set and leaves them alone.
    QLineEdit *alpha = m_window->centralPanel()->settingsPage()->findChild<QLineEdit *>(QStringLiteral("leAlpha"));
    QVERIFY(alpha);
    alpha->setText(QStringLiteral("0.000123"));
    setTextField(m_window->targetSet().fluidTables[1].fluidName, "edited, not saved");
    const TargetSet edited = m_window->targetSet();
    // Only requests after this index belong to the update.
    const int mark = m_sim->requests.size();

    QElapsedTimer wall;
    wall.start();
    m_page->startButton()->click();
    // The dialog answer arrives synchronously inside the click, so the button already reads Stop.
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Stop"));
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs.first().caption, QStringLiteral("choose firmware update file"));
    // The filter parses, so the dialog lists the HEX files.
    QCOMPARE(m_dialogs.first().filter, QStringLiteral("Hex-Files (*.hex)"));
    QCOMPARE(m_dialogs.first().mode, FileDialogs::Mode::Open);
    QCOMPARE(m_page->fileLabel()->text(), QStringLiteral("Firmware file: ") + m_chosen);
    QTabWidget *tabs = m_window->centralPanel()->tabWidget();
    QVERIFY(!tabs->isTabEnabled(0));
    QCOMPARE(tabs->currentIndex(), 0); // locked, but the page the user was on stays in front
    // The configuration is saved before the first page, and where it went is shown.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->backupLabel()->text().isEmpty(), kUpdateTimeoutMs);
    // The updater's path is the value that both the label and the status bar must show.
    const QString backup = m_page->updater()->backupPath();
    QCOMPARE(m_page->backupLabel()->text(), QStringLiteral("Configuration saved to ") + backup);
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Configuration saved to ") + backup);
    QCOMPARE(QFileInfo(backup).absolutePath(), TabFirmwareUpdate::defaultBackupFolder());
    // Same prefix as the converter name shown in the status bar after reconnecting.
    QVERIFY2(QFileInfo(backup).fileName().startsWith(QStringLiteral("4711_")), qPrintable(backup));
    QCOMPARE(alpha->text(), QStringLiteral("0.000123"));
    QCOMPARE(m_window->targetSet().calibConfig.alpha, 0.000123f);
    // The window's unsaved edits survived the backup read unchanged.
    QCOMPARE(projectPartBytes(m_window->targetSet()), projectPartBytes(edited));
    // A visible bar at 10 or more means page writing has begun.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->progressBar()->isVisible() && m_page->progressBar()->value() >= 10, kUpdateTimeoutMs);
    // The pages stay locked while the pages go out.
    QVERIFY(!m_window->centralPanel()->settingsPage()->isEnabled());
    QVERIFY(!findButton(m_window->centralPanel(), QStringLiteral("READ"))->isEnabled());
    // A recorded message box marks the end of the update.
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.boxes.isEmpty(), kUpdateTimeoutMs);
    const qint64 updateMs = wall.elapsed();

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("Firmwareupdate succesfull!"));
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Start"));
    QVERIFY(!m_page->progressBar()->isVisible());
    QCOMPARE(running.size(), 3);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    QCOMPARE(running.at(1).at(0).toBool(), true);
    QCOMPARE(running.at(2).at(0).toBool(), false);
    QVERIFY(tabs->isTabEnabled(0));
    QVERIFY(m_window->centralPanel()->settingsPage()->isEnabled());
    QCOMPARE(tabs->currentIndex(), 0);

    // The backup read went out before any page.
    int firstPage = -1;
    int lastRead = -1;
    for (int i = mark; i < m_sim->requests.size(); ++i) {
        const quint32 id = m_sim->requests.at(i).id;
        if (id == MSG_FIRMWARE_UPDATE_WRITE_PAGE && firstPage < 0)
            firstPage = i;
        if (id == MSG_CALIB_CONFIG_GET || id == MSG_CALIB_TABLE_GET || id == MSG_FLUID_TABLE_GET)
            lastRead = i;
    }
    // Every configuration read precedes the first page write, and at least one read came after the
    // mark.
    QVERIFY(lastRead > mark && lastRead < firstPage);
    // Five calibration tables and five fluid tables, matching the five-entry loop below.
    QCOMPARE(requestsSince(mark, MSG_CALIB_TABLE_GET).size(), 5);
    QCOMPARE(requestsSince(mark, MSG_FLUID_TABLE_GET).size(), 5);

    // The backup loads back as the converter's configuration, to the file's precision.
    TargetSet loaded;
    const ProjectFileResult load = loadProjectFile(loaded, backup);
    QVERIFY2(load.ok, qPrintable(load.text + QLatin1Char(' ') + load.reason + QLatin1Char(' ') + backup
                                 + QLatin1Char(' ') + QDir(QFileInfo(backup).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden).join(QLatin1Char(','))));
    TargetSet before;
    before.setTargetCalibConfig(m_sim->target().flash().calibConfig);
    before.setTargetHwConfig(m_sim->target().flash().hwConfig);
    for (int i = 0; i < 5; ++i) {
        before.setTargetCalibTable(m_sim->target().flash().calibTables[i]);
        before.setTargetFluidTable(m_sim->target().flash().fluidTables[i]);
    }
    // Compared as project text, so the check holds to the precision that text format keeps, not to
    // exact float values.
    QCOMPARE(QString::fromLatin1(writeProjectText(loaded)), QString::fromLatin1(writeProjectText(before)));
    QVERIFY(loaded.calibTables[0].pointCount > 0);

    // Every page that holds code crossed the wire once, in order, with the image's bytes.
    const QVector<SimBridge::Request> pages = requestsSince(mark, MSG_FIRMWARE_UPDATE_WRITE_PAGE);
    QVector<int> offsets;
    for (const SimBridge::Request &page : pages) {
        offsets.append(int(le32At(page.body, 0)));
        QVERIFY(page.body.mid(4) == image.mid(offsets.last(), 512));
    }
    QCOMPARE(offsets, nonEmptyPages(image));
    // 198 pages: 200 pages of code minus the two erased pages.
    QCOMPARE(offsets.size(), 198);
    // The simulator's flash now equals the whole 512000-byte image, erased areas included.
    QVERIFY(m_sim->target().firmwareImage() == image);

    // The activation carried the image's sum and the simulator, which checks it, restarted.
    const QVector<SimBridge::Request> activations = requestsSince(mark, MSG_FIRMWARE_UPDATE_ACTIVATE);
    QVERIFY(!activations.isEmpty());
    // The first word of the activation body must equal firmwareImageSum over the image.
    QCOMPARE(le32At(activations.first().body, 0), firmwareImageSum(image));
    QCOMPARE(m_sim->target().identity().firmwareText, kMarker);

    // Back with the new firmware, recognised as the same converter.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->statusBar()->currentMessage().contains(QStringLiteral("FW: ") + QString::fromLatin1(kMarker)),
                             kConnectTimeoutMs);
    QVERIFY(m_window->statusBar()->currentMessage().startsWith(QStringLiteral("4711 ( @ ")));
    QVERIFY(!m_window->reconnectDialog()->isVisible());
    QCOMPARE(m_window->connectionLampState(), 1);

    // Each sent page costs one request-answer round trip; the count is logged as the number of
    // pages sent.
    const double pageRoundTrips = double(offsets.size());
    qInfo().noquote() << QStringLiteral("firmware update of %1 bytes (%2 pages sent): %3 ms from Start to the success box "
                                        "(tick %4 ms, restart wait %5 ms)")
                             .arg(kImageBytes).arg(pageRoundTrips).arg(updateMs)
                             .arg(FWUpdater::kTickMs)
                             .arg(FWUpdater::kRestartWaitMs);
    // Pages × one round trip + the simulator's restart, with room for a loaded machine; the old
    // 50 ms tick per page (1000 pages) and fixed 40 s wait needed 90 s.
    QVERIFY2(updateMs < 30000, qPrintable(QString::number(updateMs)));
}

// Each row is a file the page must refuse before the backup read, any page or any activation goes
// out.
void TestFirmwareEndToEnd::refusedFileSendsNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message"); // the box's text begins so

    // A 2048-byte image gives an extended-address line and then 128 data records.
    QByteArray damaged = hexFromImage(firmwareImage(4 * 512));
    // One data digit changed in the fifth record; its checksum still belongs to the old byte.
    const int record = damaged.indexOf("\r\n:10", damaged.indexOf("\r\n:10", damaged.indexOf("\r\n:10", damaged.indexOf("\r\n:10") + 1) + 1) + 1);
    // record points at the line break. After 2 bytes of break, ':' and 8 digits of count, address
    // and type, offset 12 is the second digit of the first data byte.
    damaged[record + 12] = damaged[record + 12] == '0' ? '1' : '0';
    const QByteArray whole = hexFromImage(firmwareImage(4 * 512));
    // Cuts after the first line break past the middle, so the text ends on a whole line and has no
    // end-of-file record.
    const QByteArray cutOff = whole.left(whole.indexOf("\r\n", whole.size() / 2) + 2);
    // The refusal names the last line that exists, which equals the number of line breaks kept.
    const int cutLines = cutOff.count('\n');

    // Counts the lines up to and including the damaged one; with the search above this gives 5.
    const int damagedLine = damaged.left(record + 2).count('\n') + 1;
    QTest::newRow("damaged record") << damaged
                                    << QStringLiteral("no valid firmware file\nline %1: the record checksum is ").arg(damagedLine);
    QTest::newRow("cut off at a line break")
        << cutOff << QStringLiteral("no valid firmware file\nline %1: the file ends here without the end-of-file record").arg(cutLines);
    // A line added after a complete file is reported with the next line number.
    QTest::newRow("record after the end") << QByteArray(whole + ":0400000500000000F7\r\n")
                                          << QStringLiteral("no valid firmware file\nline %1: a record after the end-of-file record")
                                                 .arg(whole.count('\n') + 1);
    // A file with only the end-of-file record has nothing to write.
    QTest::newRow("no data for the flash") << QByteArray(":00000001FF\r\n")
                                           << QStringLiteral("no data for the flash\nthe file holds no data for the flash");
    QTest::newRow("data outside the flash")
        << QByteArray(":020000040900F1\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n")
        << QStringLiteral("data outside the flash\nline 2: data for 0x09000000..0x0900000F lies outside the flash");
}

// The support log is installed only around the click, so the file holds just this refusal.
void TestFirmwareEndToEnd::refusedFileSendsNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);

    startWindow();
    m_chosen = writeHex(text);
    RecordedBoxes boxes;
    QSignalSpy running(m_page, &TabFirmwareUpdate::sig_updateStart);
    const int mark = m_sim->requests.size();

    QVERIFY(SupportLog::install(m_dir.filePath(QStringLiteral("log-%1").arg(QTest::currentDataTag()))));
    m_page->startButton()->click();
    const QString logPath = SupportLog::currentPath();
    SupportLog::uninstall();
    QCOMPARE(boxes.boxes.size(), 1);
    // startsWith is used because the checksum message goes on past the prefix given in the row.
    QVERIFY2(boxes.boxes.first().text.startsWith(message), qPrintable(boxes.boxes.first().text));
    // The log names the file and why, on one line.
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    // In the log, the path appears with native separators and the message's line breaks become ";
    // ", keeping the entry on one line.
    const QString line = QStringLiteral(" W pelmar.firmware: firmware file %1 refused: %2")
                             .arg(QDir::toNativeSeparators(m_chosen), QString(message).replace(QLatin1Char('\n'), QLatin1String("; ")));
    QVERIFY2(logText.contains(line), qPrintable(logText));
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Start"));
    // Gives any queued work time to start an update before checking that nothing started.
    QTest::qWait(300);
    QCOMPARE(running.size(), 0);
    // Neither the backup read nor a page nor an activation went out.
    for (quint32 id : {MSG_CALIB_CONFIG_GET, MSG_CALIB_TABLE_GET, MSG_FLUID_TABLE_GET, MSG_FIRMWARE_UPDATE_WRITE_PAGE,
                       MSG_FIRMWARE_UPDATE_ACTIVATE})
        QCOMPARE(requestsSince(mark, id).size(), 0);
}

// The one run in real time: the converter falls silent in the middle of the pages.
void TestFirmwareEndToEnd::silentConverterEndsTheUpdate()
{
    startWindow();
    const QByteArray image = firmwareImage(kImageBytes);
    m_chosen = writeHex(hexFromImage(image));
    RecordedBoxes boxes;
    QSignalSpy running(m_page, &TabFirmwareUpdate::sig_updateStart);
    const int mark = m_sim->requests.size();

    m_page->startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(requestsSince(mark, MSG_FIRMWARE_UPDATE_WRITE_PAGE).size() >= 20, kUpdateTimeoutMs);
    // Silences the simulator after at least 20 pages; the page count is taken right after the
    // silence begins.
    QVERIFY(SimControl::execute(m_sim->target(), QStringLiteral("silence 120000"), m_sim->nowMs()).ok);
    const int pagesBefore = requestsSince(mark, MSG_FIRMWARE_UPDATE_WRITE_PAGE).size();
    QElapsedTimer silent;
    silent.start();
    // 60 s is only a ceiling; the stricter bound is checked below.
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.boxes.isEmpty(), 60000);
    const qint64 endedAfterMs = silent.elapsed();

    QCOMPARE(boxes.boxes.size(), 1);
    const QString text = boxes.boxes.first().text;
    // The page number varies with timing; 198 is the code-page count of this image.
    QVERIFY2(QRegularExpression(QStringLiteral("^Firmware update stopped: the converter stopped answering at page (\\d+) of 198; "
                                               "it keeps its old firmware until an image is activated\\.$"))
                 .match(text).hasMatch(), qPrintable(text));
    // Bounded: the link drops a silent converter after one page time-out and its loss limit.
    QVERIFY2(endedAfterMs < FWUpdater::kSilenceLimitMs + 2000, qPrintable(QString::number(endedAfterMs)));
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Start"));
    QVERIFY(!m_page->progressBar()->isVisible());
    QCOMPARE(running.last().at(0).toBool(), false);
    QVERIFY(m_window->centralPanel()->tabWidget()->isTabEnabled(0));
    QVERIFY(m_window->statusBar()->currentMessage().startsWith(QStringLiteral("Firmware update stopped: ")));
    // No activation went out; the converter kept its firmware.
    QCOMPARE(requestsSince(mark, MSG_FIRMWARE_UPDATE_ACTIVATE).size(), 0);
    // The simulator's own identity text before any activation.
    QCOMPARE(m_sim->target().identity().firmwareText, QByteArray("PELMAR-SIM 1.0.0"));
    // At most the page already in flight when the silence began went out afterwards.
    QVERIFY(requestsSince(mark, MSG_FIRMWARE_UPDATE_WRITE_PAGE).size() <= pagesBefore + 1);
}

void TestFirmwareEndToEnd::lostTargetStartsNothing()
{
    startWindow();
    m_chosen = writeHex(hexFromImage(firmwareImage(512)));
    // Silences the simulator before Start, and the lamp is left to reach state 2 first.
    QVERIFY(SimControl::execute(m_sim->target(), QStringLiteral("silence 20000"), m_sim->nowMs()).ok);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->connectionLampState(), 2, kConnectTimeoutMs);
    RecordedBoxes boxes;
    QSignalSpy running(m_page, &TabFirmwareUpdate::sig_updateStart);
    QSignalSpy liveStop(m_page, &TabFirmwareUpdate::sig_ForceStopLiveRun);
    // QTest fails the test unless this debug message is emitted.
    QTest::ignoreMessage(QtDebugMsg, "no connection to target");

    m_page->startButton()->click();
    // The click runs synchronously: the live run is stopped and the box is shown before it
    // returns.
    QCOMPARE(liveStop.size(), 1);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("No connection"));
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("Connection to target failed, please reconnect and try again"));
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Start"));
    // The check for a lost target happens before sig_updateStart is ever emitted.
    QCOMPARE(running.size(), 0);
    QVERIFY(!m_page->progressBar()->isVisible());
}

void TestFirmwareEndToEnd::unsavedBackupAsksFirst()
{
    startWindow();
    m_chosen = writeHex(hexFromImage(firmwareImage(512)));
    // A file where the backup folder belongs: the folder cannot be made.
    QVERIFY(QDir().mkpath(QFileInfo(TabFirmwareUpdate::defaultBackupFolder()).absolutePath()));
    QFile blocker(TabFirmwareUpdate::defaultBackupFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordedBoxes boxes; // answers neither Yes nor No with Yes: the update does not go on
    QSignalSpy running(m_page, &TabFirmwareUpdate::sig_updateStart);
    const int mark = m_sim->requests.size();

    m_page->startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.boxes.isEmpty(), kUpdateTimeoutMs);
    // The blocker is removed once the question has appeared; init removes it in any case.
    blocker.remove();
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Backup failed"));
    QVERIFY2(boxes.boxes.first().text.contains(QStringLiteral("cannot be created")), qPrintable(boxes.boxes.first().text));
    QVERIFY(boxes.boxes.first().text.endsWith(QStringLiteral("Update the firmware without a backup?")));
    QCOMPARE(boxes.boxes.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QTRY_COMPARE(m_page->startButton()->text(), QStringLiteral("Start"));
    // True at Start, then false after the declined question.
    QCOMPARE(running.size(), 2);
    QCOMPARE(running.last().at(0).toBool(), false);
    // No backup was made, so the label stays empty.
    QVERIFY(m_page->backupLabel()->text().isEmpty());
    QTest::qWait(300);
    QCOMPARE(requestsSince(mark, MSG_FIRMWARE_UPDATE_WRITE_PAGE).size(), 0);
    QCOMPARE(requestsSince(mark, MSG_FIRMWARE_UPDATE_ACTIVATE).size(), 0);
}

void TestFirmwareEndToEnd::failingPageWritesEndInChecksumError()
{
    startWindow();
    const QByteArray image = firmwareImage(3 * 512);
    m_chosen = writeHex(hexFromImage(image));
    // Fault injection in the simulator, making each page write of this 3-page image be refused.
    QVERIFY(SimControl::execute(m_sim->target(), QStringLiteral("fail 18 5"), m_sim->nowMs()).ok);
    RecordedBoxes boxes;
    QSignalSpy running(m_page, &TabFirmwareUpdate::sig_updateStart);
    const int mark = m_sim->requests.size();

    m_page->startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.boxes.isEmpty(), kUpdateTimeoutMs);
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("transmission failed - CRC-error!"));
    // Every page was tried once and refused; the target kept its old firmware.
    QCOMPARE(requestsSince(mark, MSG_FIRMWARE_UPDATE_WRITE_PAGE).size(), 3);
    QCOMPARE(m_sim->target().identity().firmwareText, QByteArray("PELMAR-SIM 1.0.0"));
    // After the error box, the page stays in Stop until the user clicks again.
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Stop"));
    QCOMPARE(running.size(), 2);

    // The second click ends the run: sig_updateStart fires with false and the tabs unlock.
    m_page->startButton()->click();
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Start"));
    QCOMPARE(running.size(), 3);
    QCOMPARE(running.last().at(0).toBool(), false);
    QVERIFY(m_window->centralPanel()->tabWidget()->isTabEnabled(0));
}

// QtTest creates a QApplication here because QtWidgets is linked.
QTEST_MAIN(TestFirmwareEndToEnd)
#include "tst_firmware_e2e.moc"
