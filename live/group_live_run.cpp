#include "live/group_live_run.h"

#include "app/message_boxes.h"
#include "link/message_catalogue.h"
#include "link/morvik_comm.h"
#include "live/live_flow_display.h"
#include "live/live_log.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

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

constexpr quint32 kCurrentOutputBit = 0x40;
constexpr quint32 kCalibSourceInternal = 0;
constexpr quint32 kCalibSourceExternal = 1;

} // namespace

GroupLiveRun::GroupLiveRun(const QString &title, MorvikComm *link, QWidget *parent)
    : QGroupBox(title, parent)
    , m_link(link)
    , m_button(new QPushButton(QStringLiteral("RUN \n LIVE"), this))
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
    m_table->setEnabled(false);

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
        m_link->queueRequest(MSG_GET_LIVE_DATA, nullptr);
    } else {
        reportNoConnection();
        emit m_button->clicked(false);
    }
}

void GroupLiveRun::setLiveData(qv__pc_link__live_data_t liveData)
{
    const auto show = [this](int row, float value, const QString &unit) {
        cell(row)->setText(liveNumber(value) + unit);
    };
    show(RowFrequency, liveData.frequencyIn, QStringLiteral(" Hz"));
    show(RowTemperature, liveData.temperatureIn, QStringLiteral(" °C"));
    show(RowViscosity, liveData.viscosity, QStringLiteral(" mm²/s"));
    show(RowDensity, liveData.density, QStringLiteral(" kg/dm³"));
    show(RowAnalogTempIn, liveData.analogTempIn, QStringLiteral(" V"));
    cell(RowVolumeFlow)->setText(liveVolumeFlowText(liveData.volumeFlow, m_flowDisplayUnit));
    show(RowMassFlow, liveData.massFlow, QStringLiteral(" kg/min"));
    show(RowFv, liveData.fv, QStringLiteral(" Hz/mm²/s"));
    show(RowKFactor, liveData.kFactor, QStringLiteral(" p/l"));
    show(RowPt100, liveData.pt100Resistance, QStringLiteral(" Ohm"));
    show(RowPcbTemperature, liveData.pcbTemperature, QStringLiteral(" °C"));
    if (liveData.liveCalibSource == kCalibSourceExternal)
        cell(RowCalibSource)->setText(tr("External"));
    else if (liveData.liveCalibSource == kCalibSourceInternal)
        cell(RowCalibSource)->setText(tr("Internal"));
    show(RowAnalogFlowOut, liveData.analogFlowOut, m_analogOutputUnit);
    show(RowAnalogTempOut, liveData.analogTempOut, m_analogOutputUnit);
    show(RowFreqFlowOut, liveData.freqFlowOut, QStringLiteral(" Hz"));
}

void GroupLiveRun::setHWConfig(qv__pc_link__hardware_config_t hwConfig)
{
    m_analogOutputUnit = (hwConfig.masterCode & kCurrentOutputBit) ? QStringLiteral(" mA")
                                                                   : QStringLiteral(" V");
}

void GroupLiveRun::setCalibConfig(qv__pc_link__calib_config_t calibConfig)
{
    m_flowDisplayUnit = calibConfig.displaySettings;
}

bool GroupLiveRun::linkConnected() const
{
    return m_link && m_link->connected() == 1;
}

void GroupLiveRun::reportNoConnection()
{
    MessageBoxes::critical(this, tr("No connection"),
                             tr("Connection to target failed, please reconnect and try again"));
}

QTableWidgetItem *GroupLiveRun::cell(int row)
{
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(row, 0, item);
    }
    return item;
}
