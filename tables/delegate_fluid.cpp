/*
 * Gives each fluid cell editor its own OwnValidatorFluid, parented to the editor, with the C
 * locale and group separators rejected, so the system locale is not used.
 */
#include "tables/delegate_fluid.h"

#include "tables/own_validator_fluid.h"

#include <QLineEdit>
#include <QLocale>

QWidget *DelegateFluid::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    auto *validator = new OwnValidatorFluid(editor);
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(locale);
    editor->setValidator(validator);
    return editor;
}
