/*
 * A small fixed-size window with two buttons, each of which tries to open one language's PDF
 * manual through DesktopOpener. manualUrl chooses between the file beside the executable and the
 * packaged documentation folder. If opening fails, the user is told whether the file is missing or
 * no viewer took it. finished is emitted after every attempt; closing the window emits it only if
 * no attempt came first.
 */
#include "app/help_dialog.h"

#include "app/desktop_opener.h"
#include "services/app_log.h"
#include "widgets/message_boxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

HelpDialog::HelpDialog(QWidget *parent)
    : QWidget(parent, Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(tr("Help menu"));
    setFixedSize(300, 100);

    m_englishButton = new QPushButton(tr("Help in English"), this);
    m_germanButton = new QPushButton(tr("Hilfe auf Deutsch"), this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_englishButton);
    row->addWidget(m_germanButton);
    auto *column = new QVBoxLayout(this);
    column->addLayout(row);

    connect(m_englishButton, &QPushButton::clicked, this, &HelpDialog::onOpenDocumentInEnglish);
    connect(m_germanButton, &QPushButton::clicked, this, &HelpDialog::onOpenDocumentInGerman);
}

QUrl HelpDialog::manualUrl(const QString &fileName)
{
    return manualUrl(fileName, QCoreApplication::applicationDirPath());
}

QUrl HelpDialog::manualUrl(const QString &fileName, const QString &programDir)
{
    // Beside the program in a build; the package puts the manuals into its documentation folder.
    const QDir folder(programDir);
    const QString beside = folder.absoluteFilePath(fileName);
    const QString installed = QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("../share/doc/pelmar/") + fileName));
    // The installed copy is used only when the file is missing beside the program and present in
    // the documentation folder. Otherwise the path beside the program is kept, so a "missing"
    // message names that path. For programDir /opt/x/bin, the installed path lies under
    // /opt/x/share/doc.
    return QUrl::fromLocalFile(QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed);
}

void HelpDialog::onOpenDocumentInGerman()
{
    openManual(m_germanFileName);
}

void HelpDialog::onOpenDocumentInEnglish()
{
    openManual(m_englishFileName);
}

void HelpDialog::openManual(const QString &fileName)
{
    const QUrl url = manualUrl(fileName);
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    // Set before opening, so a later close of the window does not emit finished a second time.
    m_finished = true;
    if (DesktopOpener::open(url)) {
        qCInfo(lcApp).noquote() << "help: manual" << path << "handed to the PDF viewer";
    } else if (!QFileInfo::exists(url.toLocalFile())) {
        qCWarning(lcApp).noquote() << "help: manual" << path << "is missing";
        MessageBoxes::warning(nullptr, tr("Help"), tr("The manual is missing. It belongs at:\n%1").arg(path));
    } else {
        // Without a viewer the user can still open the file by hand, so its path is the help.
        qCWarning(lcApp).noquote() << "help: no PDF viewer opened the manual" << path;
        MessageBoxes::warning(nullptr, tr("Help"),
                              tr("No PDF viewer could open the manual. Open it with any PDF viewer:\n%1").arg(path));
    }
    emit finished();
}

void HelpDialog::closeEvent(QCloseEvent *event)
{
    if (!m_finished) {
        m_finished = true;
        emit finished();
    }
    event->accept();
}
