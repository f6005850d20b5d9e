#pragma once

#include "link/config_diff.h"

#include <QDialog>
#include <QVector>

class QLabel;
class QStandardItemModel;
class QTreeView;

// The differences between the window's working copy and the converter, field by field, grouped
// by the page that shows the field.
class CompareDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CompareDialog(QWidget *parent = nullptr);

    // Column 0 holds the pages; their rows: field, converter's value, window's value.
    void setDifferences(const QVector<FieldDifference> &differences);
    QStandardItemModel *model() const { return m_model; }

private:
    QLabel *m_summary = nullptr;
    QTreeView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
};
