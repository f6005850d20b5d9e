/*
 * Drives the tool's main window with no target attached, checking project files and the PDF page
 * from the outside. AnsweredDialogs swaps in a file-dialog handler that answers with a fixed path
 * and records each request. It puts the previous handler back when it goes out of scope. Each test
 * gets a fresh window from init(), and lambdas connected to the central widget log its table and
 * config signals into m_relays. Tests compare that log, the window's TargetSet bytes, the message
 * boxes shown and the files on disk before and after a click or slot call.
 */
#include "../app/app_test_support.h"
#include "project_fixtures.h"

#include "app/central_widget.h"
#include "app/my_main_window.h"
#include "files/checksum_library.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "link/target_set.h"
#include "settings/group_flow_freq_scaling.h"
#include "settings/tab_settings.h"
#include "widgets/file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Answers every file dialog with a set path (empty: cancelled) and remembers what it was asked.
class AnsweredDialogs
{
public:
    explicit AnsweredDialogs(QString answer) : m_answer(std::move(answer))
    {
        // The lambda captures this, so the handler must not outlive the object. An empty answer is
        // how a test says the dialog was cancelled.
        m_previous = FileDialogs::setHandler([this](const FileDialogs::Request &request) {
            requests.append(request);
            return m_answer;
        });
    }
    // Restoring whatever setHandler returned lets instances nest: inner ones must be destroyed
    // first, which block scope gives.
    ~AnsweredDialogs() { FileDialogs::setHandler(m_previous); }

    // Requests in the order they were asked; tests check both the count and each field.
    QVector<FileDialogs::Request> requests;

private:
    QString m_answer;
    FileDialogs::Handler m_previous;
};

// The tool's window without a target; projects through the settings page's buttons and the
// central widget's slots, the PDF page through its button.
class TestProjectWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole class, before the first init(), so every window the tests create
    // starts with QStandardPaths test mode on and PELMAR_PORTS unset.
    void initTestCase();
    // Runs before each test, so no window state or relay log carries over from one test to the
    // next.
    void init();
    // Destroys the window after each test; m_central then dangles until the next init() sets it.
    void cleanup();

    void saveThenLoadThroughButtons();
    void cancelledDialogsDoNothing_data();
    void cancelledDialogsDoNothing();
    void loadRefusals_data();
    void loadRefusals();
    void saveRefusalShowsBox();
    void fileIdOfLine();
    void offlineRoundTripKeepsTheProject_data();
    void offlineRoundTripKeepsTheProject();

    void printPdfTwice();

private:
    // Returns nullptr when no edit of that name lies outside the scaling group; callers
    // dereference the result directly.
    QLineEdit *settingsEdit(const char *name) const;
    // Returns a reference, so assigning to it replaces the live window's configuration.
    TargetSet &targetSet() { return m_window->targetSet(); }

    QTemporaryDir m_dir;
    std::unique_ptr<myMainWindow> m_window;
    CentralWidget *m_central = nullptr;
    // One entry per signal from the central widget, e.g. "calib 2" for a calibration table with
    // curveIndex 2, in emission order.
    QStringList m_relays;
};

void TestProjectWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    registerRecordTypes();
    QVERIFY(m_dir.isValid());
}

void TestProjectWindow::init()
{
    m_window = std::make_unique<myMainWindow>();
    m_central = m_window->centralPanel();
    m_relays.clear();
    connect(m_central, &CentralWidget::sig_CalibData, this, [this](qv__pc_link__calib_table_t table) {
        m_relays << QStringLiteral("calib %1").arg(table.curveIndex);
    });
    connect(m_central, &CentralWidget::sig_FluidData, this, [this](qv__pc_link__fluid_table_t table) {
        m_relays << QStringLiteral("fluid %1").arg(table.fluidIndex);
    });
    connect(m_central, &CentralWidget::sig_HWConfig, this, [this] { m_relays << QStringLiteral("hardware"); });
    connect(m_central, &CentralWidget::sig_Calibconfig, this, [this] { m_relays << QStringLiteral("config"); });
}

void TestProjectWindow::cleanup()
{
    m_window.reset();
}

QLineEdit *TestProjectWindow::settingsEdit(const char *name) const
{
    // The settings page's own edit, not the scaling group's of the same name.
    TabSettings *page = m_central->settingsPage();
    for (QLineEdit *edit : page->findChildren<QLineEdit *>(QLatin1String(name))) {
        if (!page->flowFreqScalingGroup()->isAncestorOf(edit))
            return edit;
    }
    return nullptr;
}

// Saving must emit no relays and leave a file whose checksum checks out (LIN_CheckChecksum returns
// 0). Loading must leave the hardware master code and DAC gain as they were before the load. It
// must take the calibration config and fluid tables from the file.
void TestProjectWindow::saveThenLoadThroughButtons()
{
    RecordedBoxes boxes;
    const QString path = m_dir.filePath(QStringLiteral("pump 7.lin"));
    targetSet() = populatedSet();
    {
        AnsweredDialogs dialogs(path);
        m_central->settingsPage()->findChild<QPushButton *>(QStringLiteral("pbSaveProject"))->click();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests[0].mode, FileDialogs::Mode::Save);
        QCOMPARE(dialogs.requests[0].caption, QStringLiteral("Save Project File"));
        // The save dialog is expected to open with no starting directory.
        QCOMPARE(dialogs.requests[0].directory, QString());
        QCOMPARE(dialogs.requests[0].filter, QStringLiteral("Project-File (*.lin)"));
    }
    QCOMPARE(ChecksumLibrary().LIN_CheckChecksum(path), 0);
    QVERIFY(m_relays.isEmpty());

    // Another target's configuration in the tool, then the project back.
    targetSet() = otherSet();
    // A copy, not a reference, so the hardware fields can be compared after the load overwrote the
    // set.
    const TargetSet before = m_window->targetSet();
    {
        AnsweredDialogs dialogs(path);
        m_central->settingsPage()->findChild<QPushButton *>(QStringLiteral("pbLoadProject"))->click();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests[0].mode, FileDialogs::Mode::Open);
        QCOMPARE(dialogs.requests[0].caption, QStringLiteral("Open Project File"));
        QCOMPARE(dialogs.requests[0].filter, QStringLiteral("Project-File (*.lin)"));
    }
    QVERIFY(boxes.boxes.isEmpty());
    const TargetSet &loaded = m_window->targetSet();
    QCOMPARE(loaded.calibConfig.method, 5u);
    QCOMPARE(textField(loaded.fluidTables[3].fluidName), QByteArray("Fluid 3"));
    QCOMPARE(loaded.hwConfig.masterCode, before.hwConfig.masterCode);
    QCOMPARE(loaded.hwConfig.flowDacGain, before.hwConfig.flowDacGain);
    // The pages hear of it as of a read, in this order, and show it.
    QCOMPARE(m_relays, (QStringList{"calib 0", "calib 1", "calib 2", "calib 3", "calib 4", "fluid 0", "fluid 1",
                                    "fluid 2", "fluid 3", "fluid 4", "hardware", "config"}));
    // The settings page must show the loaded value, not only hold it in the set.
    QCOMPARE(settingsEdit("leAlpha")->text(), QStringLiteral("0.0007123456"));
}

// 0x77 is 0x7F with bit 0x08 cleared; 0 stands for a window with no function code set.
void TestProjectWindow::offlineRoundTripKeepsTheProject_data()
{
    QTest::addColumn<quint32>("functionCode");
    QTest::newRow("no converter yet") << 0u;
    QTest::newRow("without the five-table bit") << 0x77u;
    QTest::newRow("every function") << 0x7Fu;
}

void TestProjectWindow::offlineRoundTripKeepsTheProject()
{
    // Loaded and saved again without a converter, whatever the window's function code: the same
    // project, every table and every float, and nothing of the pages' own choices mixed in.
    QFETCH(quint32, functionCode);
    RecordedBoxes boxes;
    // Set before the load, so the check at the end shows that neither reading nor writing the
    // project touched the master code.
    targetSet().hwConfig.masterCode = functionCode;
    const QString first = m_dir.filePath(QStringLiteral("first.lin"));
    const QString second = m_dir.filePath(QStringLiteral("second.lin"));
    // The first file is written directly by saveProjectFile, so the window's own save path is what
    // is being compared against it.
    QVERIFY(saveProjectFile(populatedSet(), first).ok);
    m_central->readFromProjectFile(first);
    m_central->writeToProjectFile(second);
    QVERIFY(boxes.boxes.isEmpty());
    QFile a(first);
    QFile b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QList<QByteArray> saved = a.readAll().split('\n');
    const QList<QByteArray> again = b.readAll().split('\n');
    // Equal line counts first, so the indexed loop below cannot run past the end of either list.
    QCOMPARE(again.size(), saved.size());
    // Line by line first, so a difference names its line; the checksum line follows from them.
    for (int i = saved.size() - 1; i >= 0; --i)
        QCOMPARE(again.at(i), saved.at(i));
    QCOMPARE(targetSet().hwConfig.masterCode, functionCode);
}

void TestProjectWindow::cancelledDialogsDoNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("save") << "pbSaveProject";
    QTest::newRow("load") << "pbLoadProject";
}

// Each button is clicked with an empty answer: exactly one dialog is asked for, no box appears, no
// signal fires, the set's bytes are unchanged and the current directory gains no file.
void TestProjectWindow::cancelledDialogsDoNothing()
{
    QFETCH(QString, button);
    RecordedBoxes boxes;
    AnsweredDialogs dialogs{QString()};
    const QStringList filesBefore = QDir::current().entryList(QDir::Files);
    const QByteArray before = recordToBytes(m_window->targetSet());
    m_central->settingsPage()->findChild<QPushButton *>(button)->click();
    QCOMPARE(dialogs.requests.size(), 1);
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(m_relays.isEmpty());
    QCOMPARE(recordToBytes(m_window->targetSet()), before);
    QCOMPARE(QDir::current().entryList(QDir::Files), filesBefore);
}

void TestProjectWindow::loadRefusals_data()
{
    QTest::addColumn<QString>("name");
    // "none" writes nothing, "text" writes plain text, and the others write a stamped project,
    // "edited" altering it after stamping and "index 7" giving one table a curve index of 7.
    QTest::addColumn<QString>("prepare"); // "none", "stamped", "edited", "text", "index 7"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Stamped correctly, yet refused on the extension alone because it is upper case.
    QTest::newRow("upper-case extension") << "setup.LIN" << "stamped" << "Error"
                                          << "File is not a project file";
    QTest::newRow("missing file") << "absent.lin" << "none" << "Error" << "cannot open File";
    QTest::newRow("edited by hand") << "edited.lin" << "edited" << "Failure"
                                    << "Checksum of project-file not valid";
    // pelmar-cli tells the same words for this file (tst_cli_e2e).
    QTest::newRow("renamed text file") << "notes.lin" << "text" << "Failure"
                                       << "Checksum of project-file not valid";
    // Stamped, but the converter would refuse it after the tables before it were written.
    QTest::newRow("curve index 7") << "index.lin" << "index 7" << "Failed" << "File is invalid";
}

void TestProjectWindow::loadRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, prepare);
    const QString path = m_dir.filePath(name);
    // Plain text with no checksum line, to be refused as a bad checksum.
    if (prepare == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Meeting notes\nBring the flow meter.\n");
    } else if (prepare != QLatin1String("none")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TargetSet written = populatedSet();
        if (prepare == QLatin1String("index 7"))
            written.calibTables[2].curveIndex = 7;
        file.write(writeProjectText(written));
        file.close();
        // Stamping returns 0 on success; the file must be closed first so the project text is
        // flushed before the checksum is inserted.
        QCOMPARE(ChecksumLibrary().LIN_InsertChecksumIntoFile(path), 0);
        if (prepare == QLatin1String("edited")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Both strings have the same length, so overwriting from offset 0 replaces the whole
            // content without leaving a stale tail and without truncating.
            QByteArray text = file.readAll().replace("Curve 1", "Curve 9");
            file.seek(0);
            file.write(text);
            file.close();
        }
    }
    // A different set is loaded before the call, so any partly applied load would change the
    // recorded bytes. This holds for the index 7 case too, where earlier tables were read before
    // the refusal.
    targetSet() = otherSet();
    const QByteArray before = recordToBytes(m_window->targetSet());
    RecordedBoxes boxes;
    m_central->readFromProjectFile(path);
    // Each refusal shows exactly one critical box and no relay fires.
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QTEST(boxes.boxes[0].title, "title");
    QTEST(boxes.boxes[0].text, "text");
    // Load refusals stand alone, not over the main window.
    QCOMPARE(boxes.boxes[0].parent, nullptr);
    QCOMPARE(recordToBytes(m_window->targetSet()), before);
    QVERIFY(m_relays.isEmpty());
}

// The parent folder does not exist, so opening fails; the window must report it in one box and
// leave no file behind.
void TestProjectWindow::saveRefusalShowsBox()
{
    RecordedBoxes boxes;
    const QString path = m_dir.filePath(QStringLiteral("no such folder/p.lin"));
    m_central->writeToProjectFile(path);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Failure"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Unable to open File"));
    QVERIFY(!QFile::exists(path));
}

void TestProjectWindow::fileIdOfLine()
{
    // A line of the form "$<number>:" yields that number; a line without the leading "$" yields
    // -1.
    QCOMPARE(CentralWidget::getFileIDfromLine(QStringLiteral("$1000:")), 1000);
    QCOMPARE(CentralWidget::getFileIDfromLine(QStringLiteral("HW:Config")), -1);
}

// Prints twice into a temporary working directory that already holds a junk test.pdf. Each press
// must leave a file starting with "%PDF-", and only that one file may exist at the end. pdfinfo
// checks for one A4 page and pdftotext for the expected text in order.
void TestProjectWindow::printPdfTwice()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("pdftotext and pdfinfo (Debian package poppler-utils) are not installed");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // The page lands in the working directory; the test's own is restored however it ends.
    struct WorkingDirectory {
        QString previous = QDir::currentPath();
        ~WorkingDirectory() { QDir::setCurrent(previous); }
    } restore;
    QVERIFY(QDir::setCurrent(work.path()));
    // Something in the way that the page must replace.
    QFile old(QStringLiteral("test.pdf"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("not a pdf");
    old.close();

    QPushButton *print = findButton(m_central, QStringLiteral("PRINT pdf"));
    QVERIFY(print);
    for (int press = 0; press < 2; ++press) {
        print->click();
        QFile written(QStringLiteral("test.pdf"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Checked after each press, so the second print must also overwrite a real PDF, not only
        // the junk one.
        QCOMPARE(written.read(5), QByteArray("%PDF-"));
    }
    const QString pdf = work.filePath(QStringLiteral("test.pdf"));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("test.pdf")});

    QProcess info;
    info.start(pdfinfo, {pdf});
    // Waits up to 30 seconds for the tool to exit.
    QVERIFY(info.waitForFinished(30000));
    const QString infoText = QString::fromLocal8Bit(info.readAllStandardOutput());
    QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(infoText));
    QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Page size:.*\\(A4\\)"))), qPrintable(infoText));

    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    // simplified() folds line breaks and runs of spaces into single spaces, so the multi-line page
    // compares as one string.
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    const QStringList elements{QStringLiteral("City, 11/11/2015"), QStringLiteral("Sender Name street 34/56A 121-43 city"),
                               QStringLiteral("DOCUMENT TITLE"),
                               QStringLiteral("document content ").repeated(20).trimmed(),
                               QStringLiteral("sincerly")};
    int at = 0;
    for (const QString &element : elements) {
        const int found = page.indexOf(element, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" not after position %2 in: %3").arg(element).arg(at).arg(page)));
        // The next search starts just past this match: a 14-character element found at 20 makes
        // the next search start at 34, which enforces the order.
        at = found + element.size();
    }
    // Exactly 20 repetitions, so the repeated phrase is neither cut short nor doubled.
    QCOMPARE(page.count(QStringLiteral("document content")), 20);
}

QTEST_MAIN(TestProjectWindow)
#include "tst_project_window.moc"
