/*
 * Tests the main window's central panel without a connected target. Each test gets a fresh
 * myMainWindow from init and loses it in cleanup, which also pops any wait cursors left behind.
 * RecordedBoxes answers and records the modal boxes, a swapped DesktopOpener handler catches
 * desktop opening, and the panel's setters are checked against the window's target set. The lamp
 * codes used are 0 for cleared, 1 for green and 2 for red, as the rows' comments put them.
 */
#include "app_test_support.h"

#include "app/central_widget.h"
#include "app/desktop_opener.h"
#include "app/dialog_reonnect.h"
#include "app/help_dialog.h"
#include "app/my_main_window.h"
#include "app/tab_firmware_update.h"
#include "expert/tab_master_settings.h"
#include "link/target_set.h"
#include "services/support_log.h"
#include "settings/tab_settings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QtTest>

#include <memory>

class TestCentralWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutTarget_data();
    void withoutTarget();
    void analogInputTable();
    void updateRateTruncates();
    void scalingArgumentOrder();
    void firmwareUpdateLocksTheColumn();
    void connectionLostReleasesSimulation();
    void unknownLampIdsChangeNothing();
    void reconnectDialog_data();
    void reconnectDialog();
    void helpOpensManualBesideExecutable_data();
    void helpOpensManualBesideExecutable();
    void helpClosedByTitleBar();
    void factoryPagesByKey();
    void projectOutcomeInTheLog_data();
    void projectOutcomeInTheLog();
    void statusBarSaysWhereTheSearchLooks();

private:
    std::unique_ptr<myMainWindow> m_window;
    CentralWidget *m_central = nullptr;
};

void TestCentralWidget::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    // Registering the record types lets QSignalSpy store their arguments.
    registerRecordTypes();
}

void TestCentralWidget::init()
{
    m_window = std::make_unique<myMainWindow>();
    m_central = m_window->centralPanel();
}

void TestCentralWidget::cleanup()
{
    m_window.reset();
    // A sequence that failed midway may leave stacked override cursors; all are popped so the next
    // test starts without one.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestCentralWidget::withoutTarget_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("readLamps");   // RAM, external, internal; all green before
    QTest::addColumn<QString>("writeLamps");

    // Each sequence clears the lamps of the memories it touches, then turns the failing one red.
    QTest::newRow("READ") << "READ" << "2,1,1" << "1,1,1";
    // READ changes only the RAM read lamp, to red; Read RAM does the same and also clears all
    // three write lamps.
    QTest::newRow("Read RAM") << "Read RAM" << "2,1,1" << "0,0,0";
    QTest::newRow("Read INT") << "Read INT" << "0,0,2" << "1,1,1";
    QTest::newRow("Read EXT") << "Read EXT" << "0,2,0" << "1,1,1";
    QTest::newRow("Write RAM") << "Write RAM" << "0,0,0" << "2,0,0";
    QTest::newRow("Write INT") << "Write INT" << "1,1,1" << "1,0,2";
    QTest::newRow("Write EXT") << "Write EXT" << "1,1,1" << "0,2,0";
    QTest::newRow("WRITE") << "WRITE" << "1,1,1" << "2,1,1";
    QTest::newRow("WRITE Pickoff") << "WRITE Pickoff" << "1,1,1" << "0,2,0";
}

void TestCentralWidget::withoutTarget()
{
    QFETCH(QString, button);
    RecordedBoxes boxes;
    QSignalSpy state(m_central, &CentralWidget::sig_setState);
    // All lamps start at 1 so that a cleared lamp (0) differs from an untouched one.
    for (int id = CentralWidget::MemoryRam; id <= CentralWidget::MemoryInternal; ++id) {
        m_central->setStateRead(id, 1);
        m_central->setStateWrite(id, 1);
    }
    QPushButton *pushButton = findButton(m_central, button);
    QVERIFY(pushButton);
    pushButton->click();

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("No connection"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Connection to target failed, please reconnect and try again"));
    QTEST(readLamps(m_central), "readLamps");
    QTEST(writeLamps(m_central), "writeLamps");
    QVERIFY(m_central->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // No state change is announced, and the window's sequence state stays 0.
    QCOMPARE(state.count(), 0);
    QCOMPARE(m_window->sequenceState(), 0u);
}

void TestCentralWidget::analogInputTable()
{
    const TargetSet &set = m_window->targetSet();
    qv__pc_link__ain_t_table_entry_t entries[11];
    // Entry i holds i*0.5 and a temperature of i*10, so entry 2 has 20.
    for (int i = 0; i < 11; ++i)
        entries[i] = {float(i) * 0.5f, float(i) * 10.0f};

    m_central->setAIVList(entries, 3);
    QCOMPARE(set.hwConfig.aivCount, 3u);
    QCOMPARE(set.hwConfig.aivTable[2].temperature, 20.0f);
    const QByteArray afterThree = bytesOf(set.hwConfig);

    // A count of 11 is refused: the whole record, byte for byte, stays as it was after the count
    // of 3.
    m_central->setAIVList(entries, 11);
    QCOMPARE(bytesOf(set.hwConfig), afterThree);

    // A count of zero is taken and empties the table.
    m_central->setAIVList(entries, 0);
    QCOMPARE(set.hwConfig.aivCount, 0u);
}

void TestCentralWidget::updateRateTruncates()
{
    m_central->setUpdateRate(99.9f);
    // 99.9 becomes 99: the rate is truncated, not rounded.
    QCOMPARE(m_window->targetSet().calibConfig.updateRate, 99u);
}

void TestCentralWidget::scalingArgumentOrder()
{
    // The groups announce (lower output, upper output, value at lower, value at upper).
    const qv__pc_link__calib_config_t &c = m_window->targetSet().calibConfig;
    // Distinct values show each argument landing in its own field, in the order lower output,
    // upper output, value at lower, value at upper.
    m_central->setFlowFreqScaling(1, 2, 3, 4);
    QCOMPARE(QVector<float>({c.freqOutFreqMin, c.freqOutFreqMax, c.freqOutFlowMin, c.freqOutFlowMax}),
             QVector<float>({1, 2, 3, 4}));
    m_central->setFlowVoltScaling(5, 6, 7, 8);
    QCOMPARE(QVector<float>({c.analogFlowOutMin, c.analogFlowOutMax, c.analogFlowMin, c.analogFlowMax}),
             QVector<float>({5, 6, 7, 8}));
    m_central->setTempVoltScaling(9, 10, 11, 12);
    QCOMPARE(QVector<float>({c.analogTempOutMin, c.analogTempOutMax, c.analogTempMin, c.analogTempMax}),
             QVector<float>({9, 10, 11, 12}));
}

void TestCentralWidget::firmwareUpdateLocksTheColumn()
{
    // Every reading and writing button is locked during an update; the pickoff write, help and PDF
    // buttons stay usable.
    const QStringList locked{"READ", "WRITE", "Read RAM", "Read INT", "Read EXT", "Write RAM", "Write INT", "Write EXT"};
    const QStringList free{"WRITE Pickoff", "F1 Help", "PRINT pdf"};
    QTabWidget *tabs = m_central->tabWidget();

    // Emitting the firmware page's signal directly puts the panel in the update state without a
    // real update.
    emit m_central->firmwarePage()->sig_updateStart(true);
    for (const QString &caption : locked)
        QVERIFY2(!findButton(m_central, caption)->isEnabled(), qPrintable(caption));
    for (const QString &caption : free)
        QVERIFY2(findButton(m_central, caption)->isEnabled(), qPrintable(caption));
    // Every tab is disabled too, and all come back when the update ends.
    for (int i = 0; i < tabs->count(); ++i)
        QVERIFY(!tabs->isTabEnabled(i));

    emit m_central->firmwarePage()->sig_updateStart(false);
    for (const QString &caption : locked + free)
        QVERIFY2(findButton(m_central, caption)->isEnabled(), qPrintable(caption));
    for (int i = 0; i < tabs->count(); ++i)
        QVERIFY(tabs->isTabEnabled(i));
}

void TestCentralWidget::connectionLostReleasesSimulation()
{
    // The string form of the signal is used; isValid confirms that the signature exists.
    QSignalSpy stopped(m_central->settingsPage(),
                       SIGNAL(sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t)));
    QVERIFY(stopped.isValid());
    m_central->setEnabled(false);
    m_central->ConnectionLost();
    QCOMPARE(stopped.count(), 1);
    // The record carried is 48 zero bytes.
    QCOMPARE(bytesOf(spiedRecord<qv__pc_link__force_measurement_data_t>(stopped)), QByteArray(48, '\0'));
    // The panel was disabled beforehand and comes back enabled.
    QVERIFY(m_central->isEnabled());
}

void TestCentralWidget::unknownLampIdsChangeNothing()
{
    m_central->setStateRead(1, 1);
    m_central->setStateWrite(2, 2);
    // Ids 0, 4 and -1 fall outside the three memories and are ignored, as are the states 3 and -1
    // below; so the RAM read lamp stays 1 and the external write lamp stays 2.
    for (int id : {0, 4, -1}) {
        m_central->setStateRead(id, 2);
        m_central->setStateWrite(id, 1);
    }
    m_central->setStateRead(1, 3);
    m_central->setStateWrite(2, -1);
    QCOMPARE(readLamps(m_central), QStringLiteral("1,0,0"));
    QCOMPARE(writeLamps(m_central), QStringLiteral("0,2,0"));
}

void TestCentralWidget::reconnectDialog_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("reads");
    // Yes starts one read, which without a target ends in one box; No starts none.
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << 1;
    QTest::newRow("No") << int(QDialogButtonBox::No) << 0;
}

void TestCentralWidget::reconnectDialog()
{
    QFETCH(int, button);
    DialogReonnect *dialog = m_window->reconnectDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Information"));
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->height(), 136);
    // The height is exact, while the width only has a floor.
    QVERIFY(dialog->width() >= 407);
    // The whole question is readable, whatever the font.
    QLabel *question = dialog->findChild<QLabel *>();
    QCOMPARE(question->text(), QStringLiteral("New target detected - want to read out target?"));
    QVERIFY(question->width() >= question->sizeHint().width());
    // The label's right edge lies inside the dialog, so its text is not cut off.
    QVERIFY(question->geometry().right() < dialog->width());

    // Without a target the read reports the missing connection: one box per read.
    RecordedBoxes boxes;
    QSignalSpy forceRead(dialog, &DialogReonnect::sig_forceRead);
    dialog->show();
    dialog->buttonBox()->button(QDialogButtonBox::StandardButton(button))->click();
    QTEST(int(forceRead.count()), "reads");
    QTEST(int(boxes.boxes.size()), "reads");
    // Either answer hides the dialog.
    QVERIFY(!dialog->isVisible());
}

void TestCentralWidget::helpOpensManualBesideExecutable_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "Help in English" << "manual_en.pdf";
    QTest::newRow("German") << "Hilfe auf Deutsch" << "manual_de.pdf";
}

void TestCentralWidget::helpOpensManualBesideExecutable()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    // Stands in for the desktop: remembers the URLs it was asked to open.
    QList<QUrl> opened;
    // setHandler returns the handler it replaces, which is put back right after the click so that
    // a failing comparison cannot leave the stub in place.
    const auto previous = DesktopOpener::setHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });

    findButton(m_central, QStringLiteral("F1 Help"))->click();
    HelpDialog *help = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The last HelpDialog among the top-level widgets is kept.
        if (auto *candidate = qobject_cast<HelpDialog *>(widget))
            help = candidate;
    }
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Help menu"));
    QCOMPARE(help->size(), QSize(300, 100));
    QPointer<HelpDialog> alive(help);
    findButton(help, button)->click();
    DesktopOpener::setHandler(previous);

    QCOMPARE(opened.size(), 1);
    const QUrl url = opened.first();
    QVERIFY(url.isLocalFile());
    // The manual is looked up beside the executable, not in the working folder.
    QCOMPARE(url.toLocalFile(), QCoreApplication::applicationDirPath() + QLatin1Char('/') + file);
    // The dialog deletes itself after the choice; the QPointer turns null once that happens.
    QTRY_VERIFY(alive.isNull());
}

void TestCentralWidget::helpClosedByTitleBar()
{
    auto *help = new HelpDialog;
    QPointer<HelpDialog> alive(help);
    QSignalSpy finished(help, &HelpDialog::finished);
    // deleteLater on finished: closing as the title bar's button would must still end the dialog
    // and free it.
    connect(help, &HelpDialog::finished, help, &QObject::deleteLater);
    help->show();
    QVERIFY(help->close());
    QCOMPARE(finished.count(), 1);
    QTRY_VERIFY(alive.isNull());
}

void TestCentralWidget::factoryPagesByKey()
{
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    // The shortcuts need the window active, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(!m_central->masterSettingsPage()->isVisible());
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_central->masterSettingsPage()->isVisible());
    // Ctrl+Shift+E shows the master settings page as a window of its own.
    QVERIFY(m_central->masterSettingsPage()->isWindow());

    // The settings window may have taken the focus, so the main window is made active again before
    // Ctrl+Shift+U.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(!m_central->firmwarePage()->isVisible());
    QTest::keyClick(m_window.get(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_central->firmwarePage()->isVisible());
}

void TestCentralWidget::projectOutcomeInTheLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // A .lin name with foreign content fails the checksum; a .txt name is refused by its name.
    QTest::newRow("renamed text file") << "notes.lin" << QByteArray("shopping list\nmilk\n") << "Checksum of project-file not valid";
    QTest::newRow("not a project name") << "notes.txt" << QByteArray("shopping list\n") << "File is not a project file";
}

// A refused project leaves a line that says which file and why, in the words the box showed.
void TestCentralWidget::projectOutcomeInTheLog()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();

    QVERIFY(SupportLog::install(folder.filePath(QStringLiteral("log"))));
    RecordedBoxes boxes;
    m_central->readFromProjectFile(path);
    // The path is read before uninstall, and the log is read only after uninstall has finished
    // with it.
    const QString logPath = SupportLog::currentPath();
    SupportLog::uninstall();

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().text, reason);
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The log line carries the level letter W, the category pelmar.app, the path and the box's
    // text.
    const QString line = QStringLiteral(" W pelmar.app: project %1 refused: %2\n").arg(path, reason);
    QVERIFY2(text.contains(line), qPrintable(text));
}

// A port that is not there: the bar names the search's port, then why nothing answers there.
void TestCentralWidget::statusBarSaysWhereTheSearchLooks()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("converter"));
    // The window gets the missing path as its only port, so its search starts there at once.
    myMainWindow window(nullptr, {path});
    QStringList shown;
    connect(window.statusBar(), &QStatusBar::messageChanged, &window, [&](const QString &text) { shown << text; });
    // At least two messages must show within 5 s: the search's first message and the reason it
    // failed.
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 2, 5000);
    QVERIFY2(shown.first().startsWith(QStringLiteral("Searching %1").arg(path)), qPrintable(shown.join('|')));
    QVERIFY2(shown.last().contains(path) && shown.last().contains(QStringLiteral("no such device")), qPrintable(shown.join('|')));
}

QTEST_MAIN(TestCentralWidget)
#include "tst_central_widget.moc"
