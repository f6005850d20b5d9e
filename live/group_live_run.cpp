/*
 * Builds the live-run panel: a start/stop button over a one-column table of fifteen labelled
 * readings. Pressing the button while connected starts a 200 ms poll timer that queues a live-data
 * request on each tick. Records arriving through sig_LiveData are written into the cells with
 * their units until the run is stopped, which blanks the table. The analog output unit and the
 * volume flow unit come from the last hardware and calibration configuration passed in, and the
 * table's minimum width is recomputed from the font so that the widest value and its unit fit.
 */
#include "live/group_live_run.h"

#include "calc/live_flow_display.h"
#include "link/message_catalogue.h"
#include "link/target_link.h"
#include "live/live_log.h"
#include "widgets/message_boxes.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Row order matches the vertical header labels set in the constructor; each value is the row index
// of its cell.
enum Row {
    RowFrequency,
    RowTemperature,
    RowViscosity,
    RowDensity,
    RowAnalogTempIn,
    RowVolumeFlow,
    RowMassFlow,
    RowFv,
    RowKFactor,
    RowPt100,
    RowPcbTemperature,
    RowCalibSource,
    RowAnalogFlowOut,
    RowAnalogTempOut,
    RowFreqFlowOut,
};

// Rows whose unit never changes; the volume flow and the analog outputs follow the configuration.
struct FixedUnitRow {
    Row row;
    // The live-record field this row shows, read as liveData.*word.
    float qv__pc_link__live_data_t::*word;
    const char *unit; // UTF-8
};

// setLiveData walks this table in one loop and allValueUnits takes its units for the column width,
// so an entry here feeds both the cell text and the column sizing.
const FixedUnitRow kFixedUnitRows[] = {
    {RowFrequency, &qv__pc_link__live_data_t::frequencyIn, " Hz"},
    {RowTemperature, &qv__pc_link__live_data_t::temperatureIn, " °C"},
    {RowViscosity, &qv__pc_link__live_data_t::viscosity, " mm²/s"},
    {RowDensity, &qv__pc_link__live_data_t::density, " kg/dm³"},
    {RowAnalogTempIn, &qv__pc_link__live_data_t::analogTempIn, " V"},
    {RowMassFlow, &qv__pc_link__live_data_t::massFlow, " kg/min"},
    {RowFv, &qv__pc_link__live_data_t::fv, " Hz/mm²/s"},
    {RowKFactor, &qv__pc_link__live_data_t::kFactor, " p/l"},
    {RowPt100, &qv__pc_link__live_data_t::pt100Resistance, " Ohm"},
    {RowPcbTemperature, &qv__pc_link__live_data_t::pcbTemperature, " °C"},
    {RowFreqFlowOut, &qv__pc_link__live_data_t::freqFlowOut, " Hz"},
};

const QString kVoltUnit = QStringLiteral(" V");
const QString kMilliampUnit = QStringLiteral(" mA");

// The widest number the table realistically shows: six significant digits with sign and point.
const QString kWidestNumber = QStringLiteral("-123.456");
// The volume and time unit codes that allValueUnits combines; 6 by 3 gives 18 volume flow units.
constexpr int kVolumeUnitCount = 6;
constexpr int kTimeUnitCount = 3;

// Every unit a value cell can end in, for sizing the value column.
QStringList allValueUnits()
{
    QStringList units{kVoltUnit, kMilliampUnit, QStringLiteral(" l/min")};
    for (const FixedUnitRow &row : kFixedUnitRows)
        units << QString::fromUtf8(row.unit);
    for (int volume = 0; volume < kVolumeUnitCount; ++volume) {
        for (int time = 0; time < kTimeUnitCount; ++time)
            units << liveVolumeFlow(0, quint32(volume << 4 | time)).unit;
    }
    return units;
}

// This bit of the hardware configuration's masterCode switches the analog output unit from volts
// to milliamps.
constexpr quint32 kCurrentOutputBit = 0x40;
// The liveCalibSource values the table names; setLiveData writes nothing into that cell for any
// other value.
constexpr quint32 kCalibSourceInternal = 0;
constexpr quint32 kCalibSourceExternal = 1;

} // namespace

GroupLiveRun::GroupLiveRun(const QString &title, TargetLink *link, QWidget *parent)
    : QGroupBox(title, parent)
    , m_link(link)
    , m_button(new QPushButton(tr("RUN \n LIVE"), this))
    , m_table(new QTableWidget(kRowCount, 1, this))
{
    m_button->setObjectName(QStringLiteral("liveRunButton"));
    m_table->setObjectName(QStringLiteral("liveRunTable"));
    m_table->setVerticalHeaderLabels({
        tr("Frequency IN:"), tr("Temperature IN:"), tr("Viscosity:"), tr("Density:"),
        tr("Analog Temp IN:"), tr("Volflow:"), tr("Massflow:"), tr("F/V:"), tr("k-Factor:"),
        tr("PT100:"), tr("Local PCB temperautre:"), tr("Calibration Source:"),
        tr("Analog Flow OUT:"), tr("Analog Temp OUT:"), tr("Freq Flow OUT:"),
    });
    m_table->setHorizontalHeaderLabels({tr("Value:")});
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setShowGrid(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setEnabled(false);
    // Sized once the header labels exist, since the vertical header's width enters the minimum
    // width.
    fitValueColumn();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_button);
    layout->addWidget(m_table);

    m_pollTimer.setInterval(kPollPeriodMs);

    connect(m_button, &QPushButton::clicked, this, &GroupLiveRun::ButtonClicked);
    connect(this, &GroupLiveRun::start, this, &GroupLiveRun::StartLiveRun);
    connect(this, &GroupLiveRun::stop, this, &GroupLiveRun::StopLiveRun);
}

void GroupLiveRun::ButtonClicked()
{
    // The button's text tells the state, because it reads Stop only while a run is shown. A click
    // while disconnected reports it and unchecks the button instead of starting a run.
    if (m_button->text() == tr("Stop")) {
        m_running = false;
        emit stop();
    } else if (linkConnected()) {
        m_running = true;
        emit start();
    } else {
        reportNoConnection();
        m_button->setChecked(false);
    }
}

void GroupLiveRun::StartLiveRun()
{
    if (!m_link)
        return;
    if (!linkConnected()) {
        reportNoConnection();
        return;
    }
    m_table->setEnabled(true);
    m_button->setText(tr("Stop"));
    // Unique: a restart must not poll twice per period or show each record twice.
    connect(&m_pollTimer, &QTimer::timeout, this, &GroupLiveRun::processLiveRun, Qt::UniqueConnection);
    connect(this, &GroupLiveRun::sig_LiveData, this, &GroupLiveRun::setLiveData, Qt::UniqueConnection);
    m_pollTimer.start(kPollPeriodMs);
    emit sig_LiveRunStart();
}

void GroupLiveRun::StopLiveRun()
{
    // Disconnecting first means a record that still arrives after the stop cannot refill the
    // blanked cells.
    disconnect(this, &GroupLiveRun::sig_LiveData, this, &GroupLiveRun::setLiveData);
    m_table->setEnabled(false);
    for (int row = 0; row < kRowCount; ++row)
        cell(row)->setText(QString());
    m_button->setText(tr("RUN \nLIVE"));
    m_pollTimer.stop();
    emit sig_LiveRunStop();
}

void GroupLiveRun::processLiveRun()
{
    if (!m_running)
        return;
    if (linkConnected()) {
        // The return value is ignored: a refused request just leaves this tick without a record.
        m_link->queueRequest(MSG_GET_LIVE_DATA, nullptr);
    } else {
        reportNoConnection();
        // Emitting the button's clicked signal runs ButtonClicked. Its text is Stop during a run,
        // so this clears m_running and emits stop, which ends the run through StopLiveRun.
        emit m_button->clicked(false);
    }
}

void GroupLiveRun::setLiveData(qv__pc_link__live_data_t liveData)
{
    for (const FixedUnitRow &row : kFixedUnitRows)
        cell(row.row)->setText(liveNumber(liveData.*row.word) + QString::fromUtf8(row.unit));
    // The volume flow is converted to the configured display unit, which is code 1 until a
    // calibration configuration arrives.
    cell(RowVolumeFlow)->setText(liveVolumeFlowText(liveData.volumeFlow, m_flowDisplayUnit));
    if (liveData.liveCalibSource == kCalibSourceExternal)
        cell(RowCalibSource)->setText(tr("External"));
    else if (liveData.liveCalibSource == kCalibSourceInternal)
        cell(RowCalibSource)->setText(tr("Internal"));
    // Both analog outputs take the unit chosen by the last setHWConfig, which is volts until then.
    cell(RowAnalogFlowOut)->setText(liveNumber(liveData.analogFlowOut) + m_analogOutputUnit);
    cell(RowAnalogTempOut)->setText(liveNumber(liveData.analogTempOut) + m_analogOutputUnit);
}

void GroupLiveRun::setHWConfig(qv__pc_link__hardware_config_t hwConfig)
{
    // E.g. masterCode 0x45 has bit 0x40 set and gives mA, while 0x05 gives V; the new unit shows
    // from the next record on.
    m_analogOutputUnit = (hwConfig.masterCode & kCurrentOutputBit) ? kMilliampUnit : kVoltUnit;
}

void GroupLiveRun::setCalibConfig(qv__pc_link__calib_config_t calibConfig)
{
    m_flowDisplayUnit = calibConfig.displaySettings;
}

void GroupLiveRun::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    // Font and style changes alter text widths and margins, so the minimum width is recomputed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitValueColumn();
}

void GroupLiveRun::fitValueColumn()
{
    // The value column stretches, so the table's minimum width decides whether a value and its
    // unit show in full; the row labels and a scroll bar (short windows) take their share first.
    const QFontMetrics metrics = m_table->fontMetrics();
    // Starts from the header text so the column is never narrower than its heading.
    int widestValuePx = metrics.horizontalAdvance(m_table->horizontalHeaderItem(0)->text());
    for (const QString &unit : allValueUnits())
        widestValuePx = qMax(widestValuePx, metrics.horizontalAdvance(kWidestNumber + unit));
    QStyle *style = m_table->style();
    // The item delegate keeps this margin on both sides of the text; the grid line takes one pixel.
    const int textMarginPx = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1;
    // E.g. a widest text of 90 px and a focus-frame margin of 2 give a 3 px text margin on each
    // side and a 97 px column.
    const int valueColumnPx = widestValuePx + 2 * textMarginPx + 1;
    // Frame on both sides, row labels, value column and room for a vertical scroll bar, which
    // appears when the window is too short for all rows.
    m_table->setMinimumWidth(2 * m_table->frameWidth() + m_table->verticalHeader()->sizeHint().width()
                             + valueColumnPx + m_table->verticalScrollBar()->sizeHint().width());
}

bool GroupLiveRun::linkConnected() const
{
    // A null link counts as disconnected, so every caller can test this alone.
    return m_link && m_link->isConnected();
}

void GroupLiveRun::reportNoConnection()
{
    MessageBoxes::critical(this, tr("No connection"),
                             tr("Connection to target failed, please reconnect and try again"));
}

QTableWidgetItem *GroupLiveRun::cell(int row)
{
    // Cells are created on first use; the table starts with none, so every write goes through
    // here.
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(row, 0, item);
    }
    return item;
}
