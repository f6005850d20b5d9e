/*
 * Shows ConfigDiff differences as a two-level tree. Each page that has differing fields gets one
 * top-level row, with its fields beneath it in three columns: field, converter value and window
 * value. The constructor builds the summary label, a read-only tree view and a Close button once.
 * setDifferences can be called again on the same dialog; it clears the model first, so only the
 * latest comparison is shown.
 */
#include "app/compare_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kWidthPx = 760;
constexpr int kHeightPx = 480;

} // namespace

CompareDialog::CompareDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Compare with the converter"));
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({tr("Field"), tr("Converter"), tr("Window")});
    m_view = new QTreeView(this);
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_view);
    layout->addWidget(buttons);
    resize(kWidthPx, kHeightPx);
}

void CompareDialog::setDifferences(const QVector<FieldDifference> &differences)
{
    // Removing every row drops the previous comparison's page and field items before rebuilding.
    m_model->removeRows(0, m_model->rowCount());
    QHash<QString, QStandardItem *> pages;
    for (const FieldDifference &difference : differences) {
        // The reference into the hash is empty on a page's first appearance. That creates its
        // top-level row, padded with two empty cells to fill the three columns, so pages appear in
        // the order they are first met.
        QStandardItem *&page = pages[difference.page];
        if (!page) {
            page = new QStandardItem(difference.page);
            page->setEditable(false);
            m_model->appendRow({page, new QStandardItem, new QStandardItem});
        }
        // The field cell joins section and field with a space; section "A" and field "B" give "A
        // B".
        page->appendRow({new QStandardItem(difference.section + QLatin1Char(' ') + difference.field),
                         new QStandardItem(difference.converter), new QStandardItem(difference.expected)});
    }
    // Counts are appended only after every row is in, so a page with three differing fields reads
    // "Page (3)".
    for (QStandardItem *page : qAsConst(pages))
        page->setText(QStringLiteral("%1 (%2)").arg(page->text()).arg(page->rowCount()));
    m_view->expandAll();
    m_summary->setText(differences.isEmpty()
                           ? tr("The converter holds the window's configuration: WRITE would change nothing.")
                           : tr("WRITE would change %n field(s) on the converter (read from its RAM just now):", "",
                                int(differences.size())));
}
