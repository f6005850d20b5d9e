/*
 * Checks the tool under a German locale. initTestCase refuses to run unless the default QLocale is
 * German. English installs no catalogue and keeps the source texts. Installing the German
 * catalogue turns the main window's buttons, tabs, message boxes and live-table row headers into
 * German. Regenerating the catalogue from the current sources with lupdate must leave no message
 * unfinished. The catalogue is installed only in windowSpeaksGerman, after englishNeedsNoCatalogue
 * has checked the English case.
 */
#include "app_test_support.h"

#include "app/my_main_window.h"
#include "app/translations.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QXmlStreamReader>
#include <QtTest>

// Runs with LANG=de_DE.UTF-8, as a German desktop starts the tool.
class TestGerman : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void englishNeedsNoCatalogue();
    void windowSpeaksGerman();
    void catalogueIsComplete();
};

void TestGerman::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    // Stops the whole run early when the locale is not German, since every later check would fail
    // for that reason alone.
    QCOMPARE(QLocale().language(), QLocale::German);
}

void TestGerman::englishNeedsNoCatalogue()
{
    // install returns false here, because English is the source language and needs no catalogue.
    QVERIFY(!Translations::install(qApp, QLocale(QLocale::English, QLocale::UnitedStates)));
    QCOMPARE(QCoreApplication::translate("CentralWidget", "READ"), QStringLiteral("READ"));
}

void TestGerman::windowSpeaksGerman()
{
    QVERIFY(Translations::install(qApp));
    RecordedBoxes boxes;
    myMainWindow window;
    auto *central = window.findChild<CentralWidget *>();
    QVERIFY(central);
    for (const char *caption : {"LESEN", "SCHREIBEN", "SCHR. Pickoff", "RAM lesen", "EXT schreiben", "PDF drucken"})
        QVERIFY2(findButton(central, QString::fromUtf8(caption)), caption);
    QCOMPARE(central->tabWidget()->tabText(0), QStringLiteral("Einstellungen"));
    QCOMPARE(central->tabWidget()->tabText(1), QStringLiteral("Kalibrierdaten"));

    // No target on any port: a read reports the missing connection in German.
    findButton(central, QStringLiteral("RAM lesen"))->click();
    // Exactly one box, so the read reports the failure once and shows nothing more.
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Keine Verbindung"));
    QCOMPARE(boxes.boxes[0].text,
             QStringLiteral("Verbindung zum Gerät fehlgeschlagen, bitte neu verbinden und erneut versuchen"));
    // Inputs and outputs of the live table read as a German engineer says them ("EIN" would be "on").
    QStringList rows;
    // Collects the row headers of every table under the central widget, because the live table is
    // not looked up by name.
    for (QTableWidget *table : central->findChildren<QTableWidget *>()) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (QTableWidgetItem *header = table->verticalHeaderItem(row))
                rows << header->text();
        }
    }
    for (const char *caption : {"Frequenzeingang:", "Temperatureingang:", "Analogeingang Temp.:",
                                "Analogausgang Durchfluss:", "Analogausgang Temp.:"})
        QVERIFY2(rows.contains(QString::fromUtf8(caption)), qPrintable(rows.join(QStringLiteral(" | "))));
    for (const QString &row : rows)
        QVERIFY2(!row.contains(QStringLiteral(" EIN")) && !row.contains(QStringLiteral(" AUS")), qPrintable(row));
    // Qt's own buttons follow from its catalogue.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

// The catalogue as lupdate makes it from today's sources: a text added to the code without a German
// counterpart shows up as unfinished.
void TestGerman::catalogueIsComplete()
{
    QTemporaryDir dir;
    const QString refreshed = dir.filePath(QStringLiteral("pelmar_de.ts"));
    // lupdate works on a copy in a temporary directory, so the catalogue in the source tree is
    // never rewritten.
    QVERIFY(QFile::copy(QStringLiteral(PELMAR_GERMAN_TS), refreshed));
    // The copy may keep a read-only permission from its source, and lupdate must be able to write
    // it.
    QFile::setPermissions(refreshed, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(PELMAR_SOURCE_DIR));
    // -no-obsolete drops texts no longer in the code, so only current texts are judged.
    lupdate.start(QStringLiteral(PELMAR_LUPDATE),
                  {"-silent", "-locations", "none", "-no-obsolete", "services", "link", "calc", "curves", "files",
                   "firmware", "widgets", "live", "tables", "settings", "expert", "app", "-ts", refreshed});
    // A lupdate that hangs fails the test after 60 s instead of blocking the run.
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);

    QFile file(refreshed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int messages = 0;
    QStringList untranslated;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A source element comes before its translation, so `source` names the message being
        // judged.
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            ++messages;
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural texts hold their forms as child elements.
            if (!type.isEmpty() || xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().isEmpty())
                untranslated << source;
        }
    }
    QVERIFY(!xml.hasError());
    // More than 100 messages guards against a catalogue that parsed as almost empty and so passed
    // without checking anything.
    QVERIFY(messages > 100);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestGerman)
#include "tst_german.moc"
