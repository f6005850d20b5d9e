/*
 * Gives each calibration cell editor its own OwnValidator, parented to the editor, with the C
 * locale and group separators rejected, so the system locale is not used.
 */
#include "tables/delegate_calib.h"

#include "tables/own_validator.h"

#include <QLineEdit>
#include <QLocale>

QWidget *DelegateCalib::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    auto *validator = new OwnValidator(editor);
    // The C locale fixes the decimal point to '.', and RejectGroupSeparator makes a text such as
    // "1,000" unacceptable instead of reading it as a thousand.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(locale);
    editor->setValidator(validator);
    return editor;
}
