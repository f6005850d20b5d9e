/*
 * Shows one calibration curve in a group box. A *.sav file or a target record fills m_curve, and
 * showCurve puts it into the table and the read-only fields. m_record is the device record sent
 * upward by sig_writeCalibTable. A file must pass a name check, a size-limited read, a checksum
 * check and parsing, and any refusal shows a message and clears the group. Each edit to a cell or
 * to the curve name rebuilds m_record from m_curve and sends it.
 */
#include "tables/group_calib_data.h"

#include "files/input_file.h"

#include "files/calibration_file.h"
#include "files/checksum_library.h"
#include "link/float_text.h"
#include "tables/delegate_calib.h"
#include "tables/morvik_graph.h"
#include "tables/tables_log.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/outcome_box.h"

#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumnCount = CalibrationPointText::ColumnCount;
constexpr int kModelEditMinWidthPx = 120;
// The three two-line captions fit a fifth of the page.
constexpr qreal kHeaderFontScale = 0.85;
// Object names are this prefix plus one digit; curveIndexFromName derives the slot index from that
// digit.
const QString kNamePrefix = QStringLiteral("grCalibData_");

// The displayed form of a point text: the shortest text of its float, or "-".
QString displayText(const QString &text)
{
    float value = 0;
    // "2.50" becomes the shortest text of 2.5, while a text parseFloatText refuses, such as "abc",
    // becomes "-".
    return parseFloatText(text, &value) ? floatText(value) : QStringLiteral("-");
}

} // namespace

GroupCalibData::GroupCalibData(const QString &objectName, QWidget *parent) : QGroupBox(parent)
{
    setObjectName(objectName);
    buildWidgets();
}

void GroupCalibData::buildWidgets()
{
    m_load = new QPushButton(tr("Load *.sav"), this);
    // kRowCount equals kCalibPointCount, so each row stands for one point slot of the device
    // record.
    m_table = new QTableWidget(kRowCount, kColumnCount, this);
    m_table->setObjectName(QStringLiteral("twCalibData"));
    m_table->setHorizontalHeaderLabels(
        {tr("Frequency \nin Hz"), tr("K-Factor \nin p/l"), tr("F/V \n in Hz/mm²/s")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    QFont headerFont = m_table->horizontalHeader()->font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * kHeaderFontScale);
    m_table->horizontalHeader()->setFont(headerFont);
    m_table->setItemDelegate(new DelegateCalib(m_table));

    const auto readOnlyEdit = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        // The rig fields are filled only from a file or the target and are never read back into
        // m_curve, so the user cannot alter them.
        edit->setEnabled(false);
        return edit;
    };
    m_serialNumber = readOnlyEdit("leSerialNumber");
    m_jobNumber = readOnlyEdit("leJobNumber");
    m_modelNumber = readOnlyEdit("leModelNumber");
    m_modelNumber->setMinimumWidth(kModelEditMinWidthPx);
    m_calibrationDate = readOnlyEdit("leCalibrationDate");
    m_averageTemperature = readOnlyEdit("leAverageTemp");
    // The curve name is the one editable field. Each change passes through CalibrationTextChanged
    // into the record.
    m_calibrationName = new QLineEdit(this);
    m_calibrationName->setObjectName(QStringLiteral("leCalibration"));

    auto *form = new QFormLayout;
    // A caption too long for the group's width puts its edit below it, so five groups fit side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(tr("Serialnumber:"), m_serialNumber);
    form->addRow(tr("Job - Number:"), m_jobNumber);
    form->addRow(tr("Modell Number Flowmeter:"), m_modelNumber);
    form->addRow(tr("Calibration date:"), m_calibrationDate);
    form->addRow(tr("Average Temp"), m_averageTemperature);
    form->addRow(tr("Calibration:"), m_calibrationName);

    m_graph = new QPushButton(tr("Graph"), this);
    m_clear = new QPushButton(tr("Clear"), this);
    m_activate = new QPushButton(tr("Activate"), this);
    // The active group hides it; keeping its room keeps all five groups equally wide.
    QSizePolicy keepRoom = m_activate->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_activate->setSizePolicy(keepRoom);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_graph);
    buttons->addWidget(m_clear);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_load);
    layout->addWidget(m_table, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_activate);

    connect(m_load, &QPushButton::clicked, this, &GroupCalibData::openCalibFile);
    connect(m_clear, &QPushButton::clicked, this, &GroupCalibData::clearCalibData);
    // Both slots hang on the same click, and Qt calls them in connection order. The rebuilt record
    // is therefore sent before the activation request for this index.
    connect(m_activate, &QPushButton::clicked, this, &GroupCalibData::convertWidgetsToFWStruct);
    connect(m_activate, &QPushButton::clicked, this, &GroupCalibData::activateCalib);
    connect(m_calibrationName, &QLineEdit::textChanged, this, &GroupCalibData::CalibrationTextChanged);
    connect(m_table, &QTableWidget::cellChanged, this, &GroupCalibData::CalibDataTableChanged);
    connect(m_graph, &QPushButton::clicked, this, &GroupCalibData::ShowGraphModal);
}

int GroupCalibData::curveIndexFromName() const
{
    const QString name = objectName();
    // Only the prefix plus exactly one character qualifies. "grCalibData_3" gives digit 3 and
    // index 2, while "grCalibData_12" and "grCalibData_0" give -1.
    if (!name.startsWith(kNamePrefix) || name.size() != kNamePrefix.size() + 1)
        return -1;
    const int number = name.at(kNamePrefix.size()).digitValue();
    return number >= 1 && number <= kTableSlotCount ? number - 1 : -1;
}

void GroupCalibData::fail(const QString &path, const QString &text)
{
    // Every refusal is logged and shown, then ends with the group cleared. This sends a record
    // with tableState 0 and pointCount 0 upward.
    qCWarning(lcTables).noquote() << "calibration file" << path << "refused:" << text;
    MessageBoxes::critical(this, tr("Failure"), text);
    clearCalibData();
}

bool GroupCalibData::checksumValid(const QString &path)
{
    // An empty directory means the library's default location; otherwise the library is looked for
    // in m_checksumDir.
    ChecksumLibrary library = m_checksumDir.isEmpty() ? ChecksumLibrary() : ChecksumLibrary(m_checksumDir);
    if (!library.loaded) {
        fail(path, tr("dll missing"));
        return false;
    }
    unsigned int value = 0;
    library.CalcChecksum(path, &value);
    // Only a zero result counts as valid; any other value refuses the file.
    if (library.CheckChecksum(path) != 0) {
        fail(path, tr("Checksum of calibration-file not valid"));
        return false;
    }
    return true;
}

void GroupCalibData::openCalibFile()
{
    const QString path = FileDialogs::getOpenFileName(this, tr("Open Calibration File"), QString(),
                                                      tr("sav-File (*.sav)"));
    if (path.isEmpty())
        return;
    static const QRegularExpression nameParts(QStringLiteral("[. ]+"));
    // The path is split on runs of dots and spaces, so "C:/rig/curve.sav " yields a last part of
    // "sav" and passes. "curve.SAV" fails, because the comparison is case-sensitive.
    const QStringList parts = path.split(nameParts, Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.last() != QLatin1String("sav")) {
        fail(path, tr("File is not a calibration file"));
        return;
    }
    QByteArray bytes;
    // An empty result means the file was read within kTableFileLimitBytes; otherwise it holds the
    // reason, which is shown only when the file exists.
    const QString unreadable = readRegularFile(path, kTableFileLimitBytes, bytes);
    if (!unreadable.isEmpty()) {
        fail(path, QFileInfo::exists(path) ? tr("cannot open file (%1)").arg(unreadable) : tr("cannot open file"));
        return;
    }
    if (!checksumValid(path))
        return;

    // Clearing also sends an empty record upward before the parsed one follows.
    clearCalibData();
    QTextStream stream(&bytes, QIODevice::ReadOnly);
    const CalibrationFileResult parsed = parseCalibrationFile(stream.readAll());
    if (!parsed.ok) {
        qCDebug(lcTables) << "calibration file not valid:" << path << parsed.reason;
        fail(path, OutcomeBox::text(parsed));
        return;
    }
    m_curve = parsed.curve;
    // showCurve runs first because it rewrites the point texts in m_curve into their display form.
    // The record is then built from the same texts the table shows.
    showCurve();
    convertSAVFileToFWStruct();
    writeToTargetSet();
    // The edit trigger is set only after a successful file load; clearing does not reset it.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked);
    qCInfo(lcTables).noquote() << "calibration file loaded from" << path;
}

void GroupCalibData::showCurve()
{
    // The points take over the displayed text. The edit handler stays out of this: a shown point of three
    // zeros would otherwise be removed halfway through and shift every row below it.
    const int count = std::min({m_curve.pointCount, int(m_curve.points.size()), kRowCount});
    {
        const QSignalBlocker quiet(m_table);
        for (int row = 0; row < count; ++row) {
            for (int column = 0; column < kColumnCount; ++column) {
                // The text is rewritten in m_curve itself, not only in the cell, so later records
                // use the displayed form.
                QString &text = m_curve.points[row].text[size_t(column)];
                text = displayText(text);
                m_table->setItem(row, column, new QTableWidgetItem(text));
            }
        }
    }
    m_table->viewport()->update();
    m_serialNumber->setText(m_curve.serialNumber);
    m_jobNumber->setText(m_curve.jobNumber);
    m_modelNumber->setText(m_curve.modelNumber);
    m_calibrationDate->setText(m_curve.calibrationDate);
    // This call is not signal-blocked. When the name differs from the edit's current text,
    // CalibrationTextChanged rebuilds and sends the record from here.
    m_calibrationName->setText(m_curve.calibrationName);
    m_averageTemperature->setText(floatText(m_curve.averageTemperature));
}

void GroupCalibData::clearCalibData()
{
    m_table->clearContents();
    {
        // Only the name edit carries a handler. Blocking it keeps the clear from rebuilding the
        // record through CalibrationTextChanged.
        const QSignalBlocker quiet(m_calibrationName);
        for (QLineEdit *edit : {m_serialNumber, m_jobNumber, m_modelNumber, m_calibrationDate,
                                m_averageTemperature, m_calibrationName})
            edit->clear();
    }
    m_curve.clear();
    // Only state and count are zeroed; the point slots and the other bytes of the record keep what
    // they held.
    m_record.tableState = 0;
    m_record.pointCount = 0;
    writeToTargetSet();
}

void GroupCalibData::setCalibDataFromTarget(qv__pc_link__calib_table_t calibTableIN)
{
    qCDebug(lcTables) << "setCalibDataFromTarget";
    clearCalibData();
    m_curve = CalibrationCurveData::fromRecord(calibTableIN);
    showCurve();
    // Nothing is edited yet: the target set gets the record as it came, every byte of it; only a
    // count beyond the record (a confused target) is cut to what it holds.
    m_record = calibTableIN;
    // For example, a pointCount of 1000 from the target goes out as kCalibPointCount.
    m_record.pointCount = std::min(calibTableIN.pointCount, quint32(kCalibPointCount));
    writeToTargetSet();
}

void GroupCalibData::writeToTargetSet()
{
    // The object name travels with the record so the receiver knows which of the groups sent it.
    emit sig_writeCalibTable(m_record, objectName());
}

void GroupCalibData::convertSAVFileToFWStruct()
{
    // Overwrites m_record from m_curve; called after a load and after every edit.
    m_curve.toRecord(m_record);
}

void GroupCalibData::convertWidgetsToFWStruct()
{
    convertSAVFileToFWStruct();
    writeToTargetSet();
}

void GroupCalibData::activateCalib()
{
    const int index = curveIndexFromName();
    // A group whose name does not match the pattern emits nothing.
    if (index >= 0)
        emit sig_ActivateCalib(uint32_t(index));
}

void GroupCalibData::setActivateButtonVisible(bool visible)
{
    m_activate->setVisible(visible);
}

void GroupCalibData::CalibrationTextChanged(QString text)
{
    // The name is stored in the curve first, because the record is built from m_curve and not from
    // the edit.
    m_curve.calibrationName = text;
    convertSAVFileToFWStruct();
    writeToTargetSet();
}

void GroupCalibData::CalibDataTableChanged(int row, int column)
{
    // The cell may have no item; an empty text is passed then.
    const QTableWidgetItem *item = m_table->item(row, column);
    m_curve.editCell(row, column, item ? item->text() : QString());
    convertSAVFileToFWStruct();
    writeToTargetSet();
}

void GroupCalibData::ShowGraphModal()
{
    // The graph lives on the stack for the modal run only. It is drawn from m_record, the record
    // as last built or received, not from the table text.
    MorvikGraph graph(this);
    graph.setCalibData(m_record);
    graph.buildCalibPlot();
    graph.runModal();
}
