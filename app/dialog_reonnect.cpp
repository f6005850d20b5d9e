/*
 * Asks with a non-modal Yes/No dialog whether to read a detected target. The layout uses fixed
 * pixel positions, widened only when the question does not fit. Yes both accepts and emits
 * sig_forceRead; No only rejects.
 */
#include "app/dialog_reonnect.h"

#include <QDialogButtonBox>
#include <QLabel>

DialogReonnect::DialogReonnect(QWidget *parent)
    : QDialog(parent)
{
    setModal(false);
    setWindowModality(Qt::NonModal);
    resize(407, 136);
    setWindowTitle(tr("Information"));

    m_label = new QLabel(tr("New target detected - want to read out target?"), this);
    m_label->setGeometry(40, 40, 271, 31);
    QFont font = m_label->font();
    font.setPointSize(10);
    m_label->setFont(font);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, Qt::Horizontal, this);
    m_buttonBox->setGeometry(50, 100, 341, 32);

    // The fixed geometry suits the Windows dialog font; a wider font must not cut the question.
    const int labelWidth = m_label->sizeHint().width();
    // For example, a question hint of 300 px widens the label to 300. The dialog stays max(407,
    // 40+300+40) = 407 wide, and the buttons move to 407-16-341 = 50. The dialog grows only for
    // hints above 327.
    if (labelWidth > m_label->width()) {
        m_label->resize(labelWidth, m_label->height());
        resize(qMax(width(), m_label->x() + labelWidth + 40), height());
        m_buttonBox->move(width() - 16 - m_buttonBox->width(), m_buttonBox->y());
    }

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Connected after accept, so the dialog has already been hidden when sig_forceRead reaches its
    // receivers.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &DialogReonnect::sig_forceRead);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
