#include "app/help_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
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
    // A missing manual or viewer is not reported; the window closes all the same.
    QDesktopServices::openUrl(manualUrl(fileName));
    m_finished = true;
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
