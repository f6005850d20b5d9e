/*
 * Shows one fluid as two lists, viscosity and density against temperature, each in its own table,
 * with a switch choosing the visible one. m_viscosity and m_density hold the pair texts, and
 * m_record is the device record sent upward by sig_writeFluidTable. A file load, a cell edit, a
 * name change or a clear rebuilds m_record from the lists and the name through fluidListsToRecord
 * and sends it. A record from the target is kept and sent as received, except that its counts are
 * clamped. The cellChanged connections are held as handles so bulk fills can detach the tables
 * first.
 */
#include "tables/group_fluid_data.h"

#include "files/input_file.h"

#include <QBuffer>

#include "curves/calibration_curve_data.h"
#include "files/fluid_file.h"
#include "tables/delegate_fluid.h"
#include "tables/morvik_graph.h"
#include "tables/tables_log.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/switch.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each table shows twenty rows; fillTables shows only the first kRowCount pairs of a list.
constexpr int kRowCount = FluidPointList::kVisibleRows;
constexpr int kColumnCount = 2;
const QString kNamePrefix = QStringLiteral("grFluidData_");

} // namespace

GroupFluidData::GroupFluidData(const QString &objectName, QWidget *parent) : QGroupBox(parent)
{
    setObjectName(objectName);
    buildWidgets();
    // The cell handlers attach only once both tables exist.
    attachTables();
}

QTableWidget *GroupFluidData::makeTable(const QString &valueHeader)
{
    auto *table = new QTableWidget(kRowCount, kColumnCount, this);
    table->setHorizontalHeaderLabels({tr("Temperature \nin °C"), valueHeader});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setShowGrid(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The delegate is parented to its table, so each table owns its own.
    table->setItemDelegate(new DelegateFluid(table));
    return table;
}

void GroupFluidData::buildWidgets()
{
    m_load = new QPushButton(tr("Load *.fcv"), this);
    m_save = new QPushButton(tr("Save *.fcv"), this);
    m_switch = new Switch(this);
    m_switch->setObjectName(QStringLiteral("swTable"));
    m_viscosityTable = makeTable(tr("Viscosity \nin mm²/s"));
    m_viscosityTable->setObjectName(QStringLiteral("twViscosity"));
    m_densityTable = makeTable(tr("Density \nin kg/dm³"));
    m_densityTable->setObjectName(QStringLiteral("twDensity"));
    // The viscosity table is added first and the density table second; changeTable switches
    // between them.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_viscosityTable);
    m_stack->addWidget(m_densityTable);
    m_graph = new QPushButton(tr("Graph"), this);
    m_clear = new QPushButton(tr("Clear"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("leFluid"));
    m_activate = new QPushButton(tr("Activate"), this);
    // The active group hides it; keeping its room keeps all five groups equally wide.
    QSizePolicy keepRoom = m_activate->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_activate->setSizePolicy(keepRoom);

    auto *files = new QHBoxLayout;
    files->addWidget(m_load);
    files->addWidget(m_save);
    auto *toggle = new QHBoxLayout;
    toggle->addStretch(1);
    toggle->addWidget(new QLabel(tr("Viscosity"), this));
    toggle->addWidget(m_switch);
    toggle->addWidget(new QLabel(tr("Density"), this));
    toggle->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_graph);
    buttons->addWidget(m_clear);
    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(tr("Fluid:"), this));
    name->addWidget(m_name, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addLayout(toggle);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);
    layout->addLayout(name);
    layout->addWidget(m_activate);

    connect(m_load, &QPushButton::clicked, this, &GroupFluidData::openFluidFile);
    connect(m_save, &QPushButton::clicked, this, &GroupFluidData::writeToFile);
    // Qt calls both slots in connection order, so the record is sent before the activation request
    // for this index.
    connect(m_activate, &QPushButton::clicked, this, &GroupFluidData::writeToTargetSet);
    connect(m_activate, &QPushButton::clicked, this, &GroupFluidData::activateFluid);
    connect(m_clear, &QPushButton::clicked, this, &GroupFluidData::clearFluidData);
    connect(m_switch, &Switch::clicked, this, &GroupFluidData::changeTable);
    connect(m_graph, &QPushButton::clicked, this, &GroupFluidData::ShowGraphModal);
    connect(m_name, &QLineEdit::textChanged, this, &GroupFluidData::FluidTextChanged);
}

void GroupFluidData::attachTables()
{
    // Detaching first keeps a repeated attach from connecting each handler twice, which would run
    // every edit twice.
    detachTables();
    m_viscosityConnection = connect(m_viscosityTable, &QTableWidget::cellChanged, this,
                                    &GroupFluidData::ViscosityListChanged);
    m_densityConnection = connect(m_densityTable, &QTableWidget::cellChanged, this,
                                  &GroupFluidData::DensityListChanged);
}

void GroupFluidData::detachTables()
{
    // Disconnecting an empty handle does nothing, so this is harmless before the first attach.
    QObject::disconnect(m_viscosityConnection);
    QObject::disconnect(m_densityConnection);
}

int GroupFluidData::fluidIndexFromName() const
{
    const QString name = objectName();
    // "grFluidData_2" gives index 1; any other length, a non-digit or a number outside
    // 1..kTableSlotCount gives -1.
    if (!name.startsWith(kNamePrefix) || name.size() != kNamePrefix.size() + 1)
        return -1;
    const int number = name.at(kNamePrefix.size()).digitValue();
    return number >= 1 && number <= kTableSlotCount ? number - 1 : -1;
}

void GroupFluidData::openFluidFile()
{
    // The tables stay detached for the whole load, so filling them does not route each cell
    // through editCell while the lists are being replaced.
    detachTables();
    // Edits made after a cancelled or failed load still reach the lists.
    struct Reattach {
        GroupFluidData *group;
        ~Reattach() { group->attachTables(); }
    } reattach{this};

    const QString path = FileDialogs::getOpenFileName(this, tr("Open Fluid File"), QString(),
                                                      tr("Fluid-File (*.fcv)"));
    if (path.isEmpty())
        return;
    static const QRegularExpression nameParts(QStringLiteral("[. ]+"));
    // Splitting on runs of dots and spaces means only an exact, case-sensitive last part "fcv"
    // passes.
    const QStringList parts = path.split(nameParts, Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.last() != QLatin1String("fcv")) {
        refuseFluidFile(path, tr("File is not a fluid File"));
        return;
    }
    QByteArray bytes;
    // An empty result means the file was read within kTableFileLimitBytes; otherwise it holds the
    // reason.
    const QString unreadable = readRegularFile(path, kTableFileLimitBytes, bytes);
    if (!unreadable.isEmpty()) {
        refuseFluidFile(path, QFileInfo::exists(path) ? tr("cannot open File (%1)").arg(unreadable)
                                                      : tr("cannot open File"));
        return;
    }
    // The bytes already read are parsed from memory, so the parsed content is exactly what passed
    // the size check.
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    // A failed parse leaves lists, tables, name and record untouched.
    if (!importFromTextStream(&file)) {
        refuseFluidFile(path, tr("File is invalid"));
        return;
    }
    convertToFWStruct();
    qCInfo(lcTables).noquote() << "fluid file loaded from" << path;
}

void GroupFluidData::refuseFluidFile(const QString &path, const QString &text)
{
    qCWarning(lcTables).noquote() << "fluid file" << path << "refused:" << text;
    // Unlike the calibration group, a refusal here clears nothing, and the box has no parent
    // widget.
    MessageBoxes::critical(nullptr, tr("Error"), text);
}

bool GroupFluidData::importFromTextStream(QIODevice *file)
{
    QTextStream stream(file);
    FluidFileResult parsed = parseFluidFile(stream.readAll());
    if (!parsed.ok) {
        qCDebug(lcTables) << "fluid file not valid:" << parsed.reason;
        return false;
    }
    // The group is cleared only after a successful parse.
    clearTablesAndName();
    m_viscosity = std::move(parsed.content.viscosity);
    m_density = std::move(parsed.content.density);
    if (parsed.content.hasName)
        m_name->setText(parsed.content.name);
    // When called from openFluidFile the tables are detached, so these cells do not reach the edit
    // handlers.
    fillTables();
    convertToFWStruct();
    writeToTargetSet();
    return true;
}

void GroupFluidData::writeToFile()
{
    // The file has 20 slots a list; nothing is dropped without the user agreeing first.
    const int viscosityLeftOut = fluidPairsLeftOut(m_viscosity);
    const int densityLeftOut = fluidPairsLeftOut(m_density);
    if (viscosityLeftOut + densityLeftOut > 0) {
        MessageBoxes::Request question;
        question.parent = this;
        question.icon = QMessageBox::Question;
        question.title = tr("Save Fluid File");
        question.text = tr("A fluid file holds 20 points per list. %1 viscosity and %2 density points would be "
                           "left out of the file. Save anyway?")
                            .arg(viscosityLeftOut)
                            .arg(densityLeftOut);
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        // Anything but Yes, including closing the box, cancels before a path is asked for.
        if (MessageBoxes::show(question) != QMessageBox::Yes)
            return;
    }
    const QString path = FileDialogs::getSaveFileName(this, tr("Save Fluid File"), QString(),
                                                      tr("Fluid-File (*.fcv)"));
    if (path.isEmpty())
        return;
    // Written beside the old file and renamed over it, so a failed write leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcTables).noquote() << "fluid file not saved to" << path + QStringLiteral(":")
                                      << file.errorString();
        MessageBoxes::critical(this, tr("Failure"), tr("Unable to open File"));
        return;
    }
    QTextStream stream(&file);
    stream << writeFluidFile(m_viscosity, m_density, m_name->text());
    // Flushing before the status check lets a failed write of buffered text be caught before
    // commit.
    stream.flush();
    // The || stops at a failed stream, so commit is not attempted and the temporary file is
    // discarded when file goes out of scope.
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        qCWarning(lcTables).noquote() << "fluid file not saved to" << path + QStringLiteral(":")
                                      << file.errorString();
        MessageBoxes::critical(this, tr("Failure"), tr("Unable to write File"));
        return;
    }
    qCInfo(lcTables).noquote() << "fluid file saved to" << path;
}

void GroupFluidData::clearTablesAndName()
{
    m_viscosityTable->clearContents();
    m_densityTable->clearContents();
    // Blocked so that clearing the name does not rebuild and send a record while the lists are
    // about to be replaced.
    const QSignalBlocker quiet(m_name);
    m_name->clear();
}

void GroupFluidData::fillTables()
{
    const auto fill = [](QTableWidget *table, const FluidPointList &list) {
        // Pairs beyond kRowCount stay in the list but get no row.
        for (int row = 0; row < kRowCount && row < list.pairs.size(); ++row) {
            // Copied first: with the notifications attached, each cell passes the edit handler.
            const FluidPointList::Pair pair = list.pairs[row];
            table->setItem(row, FluidPointList::Temperature, new QTableWidgetItem(pair.temperature));
            table->setItem(row, FluidPointList::Value, new QTableWidgetItem(pair.value));
        }
    };
    fill(m_viscosityTable, m_viscosity);
    fill(m_densityTable, m_density);
}

void GroupFluidData::changeTable()
{
    // A checked switch shows density; unchecked shows viscosity.
    m_stack->setCurrentWidget(m_switch->isChecked() ? m_densityTable : m_viscosityTable);
}

void GroupFluidData::cellChanged(QTableWidget *table, FluidPointList &list, int row, int column)
{
    // A cleared cell may have no item; an empty text is passed then.
    const QTableWidgetItem *item = table->item(row, column);
    // The edit lands in the list first; the record is then rebuilt from both lists and the name
    // and sent.
    list.editCell(row, column, item ? item->text() : QString());
    convertToFWStruct();
    writeToTargetSet();
}

void GroupFluidData::ViscosityListChanged(int row, int column)
{
    cellChanged(m_viscosityTable, m_viscosity, row, column);
}

void GroupFluidData::DensityListChanged(int row, int column)
{
    cellChanged(m_densityTable, m_density, row, column);
}

void GroupFluidData::clearFluidData()
{
    // Tables are detached while cleared and reattached before the record is rebuilt.
    detachTables();
    clearTablesAndName();
    // The reset matters because fluidListsToRecord leaves fluidIndex and point slots beyond the
    // counts as they were. After it they are zero.
    m_record = qv__pc_link__fluid_table_t{};
    m_viscosity.pairs.clear();
    m_density.pairs.clear();
    attachTables();
    convertToFWStruct();
    writeToTargetSet();
}

void GroupFluidData::setFluidTable(qv__pc_link__fluid_table_t fluidTable)
{
    m_viscosity.pairs.clear();
    m_density.pairs.clear();
    clearTablesAndName();
    // Nothing is edited yet: the record stays as it came, every byte of it, until an edit; only
    // counts beyond the record (a confused target) are cut to what it holds.
    m_record = fluidTable;
    // For example, a viscosityCount of 500 from the target is kept as kViscosityPointCount.
    m_record.viscosityCount = std::min(fluidTable.viscosityCount, quint32(kViscosityPointCount));
    m_record.densityCount = std::min(fluidTable.densityCount, quint32(kDensityPointCount));
    // A record with tableState 0 is stored but neither shown nor sent; the lists, tables and name
    // stay empty.
    if (fluidTable.tableState == 0)
        return;
    // The count is passed as received; fromPoints caps it at the capacity itself.
    m_viscosity = FluidPointList::fromPoints(fluidTable.viscosityPoints, fluidTable.viscosityCount,
                                             kViscosityPointCount);
    m_density = FluidPointList::fromPoints(fluidTable.densityPoints, fluidTable.densityCount, kDensityPointCount);
    // The tables are detached and the name blocked, so filling them rebuilds m_record neither
    // through the cell handlers nor through FluidTextChanged. The record goes out as stored above.
    detachTables();
    {
        const QSignalBlocker quiet(m_name);
        m_name->setText(readRecordText(fluidTable.fluidName));
    }
    fillTables();
    attachTables();
    writeToTargetSet();
}

void GroupFluidData::setActivateButtonVisible(bool visible)
{
    m_activate->setVisible(visible);
}

void GroupFluidData::ShowGraphModal()
{
    MorvikGraph graph(this);
    graph.setFluidData(m_record);
    graph.buildFluidPlot();
    graph.runModal();
}

void GroupFluidData::convertToFWStruct()
{
    // The name is read from the edit at the moment of the call, which is why FluidTextChanged
    // ignores its argument.
    fluidListsToRecord(m_viscosity, m_density, m_name->text(), m_record);
}

// Every edit rebuilds the record itself; an unedited record goes out as it came.
void GroupFluidData::writeToTargetSet()
{
    emit sig_writeFluidTable(m_record, objectName());
}

void GroupFluidData::activateFluid()
{
    const int index = fluidIndexFromName();
    // A group whose name does not match the pattern emits nothing.
    if (index >= 0)
        emit sig_ActivateFluid(uint32_t(index));
}

void GroupFluidData::FluidTextChanged(QString)
{
    // The whole record is rebuilt from the lists and the current name, then sent, on every
    // keystroke in the name edit.
    convertToFWStruct();
    writeToTargetSet();
}
