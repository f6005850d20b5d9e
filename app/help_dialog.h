#pragma once

#include <QUrl>
#include <QWidget>

class QPushButton;

// Opens the user manual beside the executable in the desktop's PDF viewer, then closes itself.
class HelpDialog : public QWidget
{
    Q_OBJECT
public:
    explicit HelpDialog(QWidget *parent = nullptr);

    // The URL a manual file name is opened with: a local file in the executable's folder.
    static QUrl manualUrl(const QString &fileName);
    // The same for a program in `programDir`: beside it, or else in the package's documentation folder
    // ../share/doc/pelmar; beside it when neither holds the file.
    static QUrl manualUrl(const QString &fileName, const QString &programDir);

    QPushButton *englishButton() const { return m_englishButton; }
    QPushButton *germanButton() const { return m_germanButton; }

signals:
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onOpenDocumentInGerman();
    void onOpenDocumentInEnglish();

private:
    void openManual(const QString &fileName);

    const QString m_germanFileName = QStringLiteral("manual_de.pdf");
    const QString m_englishFileName = QStringLiteral("manual_en.pdf");
    QPushButton *m_englishButton = nullptr;
    QPushButton *m_germanButton = nullptr;
    bool m_finished = false;
};
