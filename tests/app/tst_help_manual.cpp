// Where the help window finds the manuals: beside the program in a build, in the package's
// documentation folder once installed.
#include "app/desktop_opener.h"
#include "app/help_dialog.h"
#include "widgets/message_boxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestHelpManual : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manualFoundInLayout_data();
    void manualFoundInLayout();
    void builtManualsBesideTheProgram_data();
    void builtManualsBesideTheProgram();
    void viewerOutcome_data();
    void viewerOutcome();
};

void TestHelpManual::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestHelpManual::manualFoundInLayout_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    // Paths relative to the temporary root; the program lives in usr/bin.
    QTest::newRow("build: beside the program") << true << false << "usr/bin/manual_en.pdf";
    QTest::newRow("package: documentation folder") << false << true << "usr/share/doc/pelmar/manual_en.pdf";
    QTest::newRow("both: beside wins") << true << true << "usr/bin/manual_en.pdf";
    // The viewer then names the missing file where a build would have it.
    QTest::newRow("neither: beside") << false << false << "usr/bin/manual_en.pdf";
}

void TestHelpManual::manualFoundInLayout()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir rootDir(root.path());
    QVERIFY(rootDir.mkpath(QStringLiteral("usr/bin")));
    QVERIFY(rootDir.mkpath(QStringLiteral("usr/share/doc/pelmar")));
    const auto place = [&](const QString &relative) {
        QFile file(rootDir.filePath(relative));
        return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0;
    };
    if (beside)
        QVERIFY(place(QStringLiteral("usr/bin/manual_en.pdf")));
    if (installed)
        QVERIFY(place(QStringLiteral("usr/share/doc/pelmar/manual_en.pdf")));
    // The German manual is elsewhere, so a mix-up of the names would show.
    QVERIFY(place(QStringLiteral("usr/share/doc/pelmar/manual_de.pdf")));

    const QUrl url = HelpDialog::manualUrl(QStringLiteral("manual_en.pdf"), rootDir.filePath(QStringLiteral("usr/bin")));
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), rootDir.filePath(expected));
}

void TestHelpManual::builtManualsBesideTheProgram_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "manual_en.pdf";
    QTest::newRow("German") << "manual_de.pdf";
}

// The build prints the manuals into the folder of the executables, which is where this test runs.
void TestHelpManual::builtManualsBesideTheProgram()
{
    QFETCH(QString, file);
    const QUrl url = HelpDialog::manualUrl(file);
    QCOMPARE(url.toLocalFile(), QDir(QCoreApplication::applicationDirPath()).filePath(file));
    QFile manual(url.toLocalFile());
    QVERIFY2(manual.open(QIODevice::ReadOnly), qPrintable(manual.fileName()));
    QCOMPARE(manual.read(5), QByteArray("%PDF-"));
}

void TestHelpManual::viewerOutcome_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<bool>("viewerOpens");
    QTest::newRow("English, viewer") << false << true;
    QTest::newRow("English, no viewer") << false << false;
    QTest::newRow("German, no viewer") << true << false;
}

// With no viewer the button must not just close: the message names the manual, so it can be opened by hand.
void TestHelpManual::viewerOutcome()
{
    QFETCH(bool, german);
    QFETCH(bool, viewerOpens);
    QList<QUrl> handed;
    const auto previousOpener = DesktopOpener::setHandler([&](const QUrl &url) {
        handed << url;
        return viewerOpens;
    });
    QList<MessageBoxes::Request> boxes;
    const auto previousBoxes = MessageBoxes::setHandler([&](const MessageBoxes::Request &request) {
        boxes << request;
        return QMessageBox::Ok;
    });
    HelpDialog dialog;
    QSignalSpy finished(&dialog, &HelpDialog::finished);
    (german ? dialog.germanButton() : dialog.englishButton())->click();
    DesktopOpener::setHandler(previousOpener);
    MessageBoxes::setHandler(previousBoxes);

    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(german ? "manual_de.pdf" : "manual_en.pdf");
    QCOMPARE(handed, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(finished.count(), 1);
    if (viewerOpens) {
        QVERIFY(boxes.isEmpty());
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().icon, QMessageBox::Warning);
    QVERIFY2(boxes.first().text.contains(path), qPrintable(boxes.first().text));
    QVERIFY2(boxes.first().text.contains(QStringLiteral("No PDF viewer")), qPrintable(boxes.first().text));
}

QTEST_MAIN(TestHelpManual)
#include "tst_help_manual.moc"
