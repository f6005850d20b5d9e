#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;

// Offers to read out a target that has just been detected; reused for every detection.
// The missing "c" in the class name is kept on purpose: the window and its peers know it so.
class DialogReonnect : public QDialog
{
    Q_OBJECT
public:
    explicit DialogReonnect(QWidget *parent = nullptr);

    QDialogButtonBox *buttonBox() const { return m_buttonBox; }

signals:
    void sig_forceRead();

private:
    QLabel *m_label = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
