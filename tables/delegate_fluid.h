#pragma once

#include <QItemDelegate>

// Cells of a viscosity or density table: a line edit that takes numbers, nothing or a lone minus.
class DelegateFluid : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
