#include "expert/group_crystal_factor.h"

#include "calc/crystal_factors.h"
#include "expert/expert_log.h"
#include "link/float_text.h"
#include "link/message_catalogue.h"
#include "link/target_link.h"
#include "link/target_set.h"
#include "widgets/message_boxes.h"
#include "widgets/number_validators.h"
#include "widgets/request_refused.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kNominalEditMaxWidthPx = 100;
constexpr double kNominalLimit = 100000;
constexpr int kNominalDecimals = 4;

// Every number here is a float of the hardware configuration.
QString floatLabel(double value)
{
    return floatText(float(value));
}

} // namespace

GroupCrystalFactor::GroupCrystalFactor(const QString &title, TargetLink *link, TargetSet *targetSet,
                                       QWidget *parent)
    : QGroupBox(title, parent), m_link(link), m_targetSet(targetSet)
{
    auto *grid = new QGridLayout(this);
    m_ohm = makeNominalEdit("leNominalOhm");
    m_frequency = makeNominalEdit("leNominalFrequency");
    m_analog = makeNominalEdit("leNominalAnalog");
    m_ohmFactor = new QLabel(tr("Crystal factor:"), this);
    m_frequencyPpm = new QLabel(tr("Offset ppm:"), this);
    m_analogFactor = new QLabel(tr("Crystal factor:"), this);
    m_ohmFactor->setObjectName(QStringLiteral("lblFactorOhm"));
    m_frequencyPpm->setObjectName(QStringLiteral("lblOffsetPpm"));
    m_analogFactor->setObjectName(QStringLiteral("lblFactorAnalog"));

    struct RowSpec {
        const char *caption;
        QLineEdit *edit;
        const char *unit;
        const char *button;
        QLabel *result;
        void (GroupCrystalFactor::*start)();
    };
    const RowSpec rows[] = {
        {QT_TR_NOOP("Ohm"), m_ohm, QT_TR_NOOP("Ohm"), "btnCalculateOhm", m_ohmFactor,
         &GroupCrystalFactor::StartCrystalOhm},
        {QT_TR_NOOP("Frequency"), m_frequency, QT_TR_NOOP("Hz"), "btnCalculateFrequency", m_frequencyPpm,
         &GroupCrystalFactor::StartCrystalFreq},
        {QT_TR_NOOP("Analog Temp Input"), m_analog, QT_TR_NOOP("V"), "btnCalculateAnalog", m_analogFactor,
         &GroupCrystalFactor::StartCrystalAnalogTempInput},
    };
    int r = 0;
    for (const RowSpec &row : rows) {
        auto *button = new QPushButton(tr("Calculate"), this);
        button->setObjectName(QLatin1String(row.button));
        grid->addWidget(new QLabel(tr(row.caption), this), r, 0);
        grid->addWidget(row.edit, r, 1);
        grid->addWidget(new QLabel(tr(row.unit), this), r, 2);
        grid->addWidget(button, r, 3);
        grid->addWidget(row.result, r, 4);
        connect(button, &QPushButton::clicked, this, row.start);
        ++r;
    }
    grid->setColumnStretch(4, 1);
}

QLineEdit *GroupCrystalFactor::makeNominalEdit(const char *name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new PlainDoubleValidator(-kNominalLimit, kNominalLimit, kNominalDecimals, edit));
    edit->setMaximumWidth(kNominalEditMaxWidthPx);
    return edit;
}

void GroupCrystalFactor::StartCrystalOhm() { start(&GroupCrystalFactor::CalculateCrystalOhm); }
void GroupCrystalFactor::StartCrystalFreq() { start(&GroupCrystalFactor::CalculateCrystalFreq); }
void GroupCrystalFactor::StartCrystalAnalogTempInput() { start(&GroupCrystalFactor::CalculateCrystalAnalogTempInput); }

void GroupCrystalFactor::start(Handler handler)
{
    if (!m_link || m_link->connected() != 1) {
        MessageBoxes::noConnection(this);
        return;
    }
    if (m_link->queueRequest(MSG_GET_LIVE_DATA, nullptr) < 0) {
        reportRefusedRequest(this);
        return;
    }
    connect(this, &GroupCrystalFactor::sig_LiveDataReceived, this, handler, Qt::UniqueConnection);
}

void GroupCrystalFactor::CalculateCrystalOhm(qv__pc_link__live_data_t liveDataIN)
{
    disconnect(this, &GroupCrystalFactor::sig_LiveDataReceived, this, &GroupCrystalFactor::CalculateCrystalOhm);
    calculate(Row::Pt100, liveDataIN);
}

void GroupCrystalFactor::CalculateCrystalFreq(qv__pc_link__live_data_t liveDataIN)
{
    disconnect(this, &GroupCrystalFactor::sig_LiveDataReceived, this, &GroupCrystalFactor::CalculateCrystalFreq);
    calculate(Row::Frequency, liveDataIN);
}

void GroupCrystalFactor::CalculateCrystalAnalogTempInput(qv__pc_link__live_data_t liveDataIN)
{
    disconnect(this, &GroupCrystalFactor::sig_LiveDataReceived, this,
               &GroupCrystalFactor::CalculateCrystalAnalogTempInput);
    calculate(Row::Analog, liveDataIN);
}

bool GroupCrystalFactor::storedValueUsable(Row row, double *stored)
{
    const bool ppm = row == Row::Frequency;
    if (ppm ? CrystalFactors::storedPpmUsable(*stored) : CrystalFactors::storedFactorUsable(*stored))
        return true;
    // Every correction starts from the stored value: the input is not at fault, the stored value is.
    const double reset = ppm ? CrystalFactors::kResetPpm : CrystalFactors::kResetFactor;
    MessageBoxes::Request ask;
    ask.parent = this;
    ask.icon = QMessageBox::Warning;
    ask.title = tr("Failure");
    ask.text = (ppm ? tr("The converter holds a frequency offset of %1 ppm; no correction can be calculated from it.")
                    : tr("The converter holds a crystal factor of %1; no correction can be calculated from it."))
                   .arg(floatLabel(*stored))
        + QLatin1Char('\n')
        + (ppm ? tr("Reset: calculate from %1 ppm instead.") : tr("Reset: calculate from %1 instead."))
              .arg(floatLabel(reset));
    ask.buttons = QMessageBox::Reset | QMessageBox::Cancel;
    if (MessageBoxes::show(ask) != QMessageBox::Reset)
        return false;
    *stored = reset;
    return true;
}

void GroupCrystalFactor::calculate(Row row, const qv__pc_link__live_data_t &live)
{
    // The correction starts from the converter's own stored factors and is written with them.
    if (!m_link->hardwareConfigArrived()) {
        MessageBoxes::hardwareConfigMissing(this);
        return;
    }
    const QString failed = tr("Failed");
    QString notNumber;
    double measured = 0;
    QLineEdit *edit = nullptr;
    switch (row) {
    case Row::Pt100:
        notNumber = tr("measured value is not a number. \nIs PT100 input active?)");
        measured = live.pt100Resistance;
        edit = m_ohm;
        break;
    case Row::Frequency:
        notNumber = tr("input value from target is not a number");
        measured = live.frequencyIn;
        edit = m_frequency;
        break;
    case Row::Analog:
        notNumber = tr("measured value is not a number. \nIs analog temp input active?");
        measured = live.analogTempIn;
        edit = m_analog;
        break;
    }
    if (std::isnan(measured)) {
        MessageBoxes::critical(this, failed, notNumber);
        return;
    }
    bool parsed = false;
    const QLocale c = plainNumberLocale();
    const double nominal = row == Row::Frequency ? c.toDouble(edit->text(), &parsed)
                                                 : double(c.toFloat(edit->text(), &parsed));
    if (!parsed) {
        MessageBoxes::critical(this, failed, tr("input value is not a valid number"));
        return;
    }

    qv__pc_link__hardware_config_t &hw = m_targetSet->hwConfig;
    double stored = double(row == Row::Pt100 ? hw.crystalFactorPt100
                           : row == Row::Frequency ? hw.freqOffsetPpm : hw.crystalFactorAnalogTemp);
    if (!storedValueUsable(row, &stored))
        return;
    CrystalFactors::Result result;
    QString leadIn;
    switch (row) {
    case Row::Pt100:
        result = CrystalFactors::factor(nominal, measured, stored);
        leadIn = tr("Crystal Factor for PT100 measurement is ");
        break;
    case Row::Frequency:
        result = CrystalFactors::frequencyOffsetPpm(nominal, measured, stored);
        leadIn = tr("Crystal-Factor for frequency input measurement is ");
        break;
    case Row::Analog:
        result = CrystalFactors::factor(nominal, measured, stored);
        leadIn = tr("Crystal Factor for Analog Temp Input measurement is ");
        break;
    }
    if (result.status == CrystalFactors::Status::NotMeasured) {
        MessageBoxes::critical(this, failed, notNumber);
        return;
    }
    if (result.status != CrystalFactors::Status::Ok) {
        MessageBoxes::critical(this, failed, tr("input value is not a valid number"));
        return;
    }

    MessageBoxes::Request ask;
    ask.parent = this;
    ask.icon = QMessageBox::Question;
    ask.text = leadIn + floatLabel(result.value) + QStringLiteral(" \nwant to write to target?");
    ask.buttons = QMessageBox::Save | QMessageBox::Cancel;
    if (MessageBoxes::show(ask) != QMessageBox::Save)
        return;
    const float value = float(result.value);
    switch (row) {
    case Row::Pt100:
        hw.crystalFactorPt100 = value;
        m_ohmFactor->setText(tr("Crystal factor: ") + floatLabel(double(value)));
        break;
    case Row::Frequency:
        hw.freqOffsetPpm = value;
        m_frequencyPpm->setText(tr("Offset ppm: ") + floatLabel(double(value)));
        break;
    case Row::Analog:
        hw.crystalFactorAnalogTemp = value;
        m_analogFactor->setText(tr("Crystal factor: ") + floatLabel(double(value)));
        break;
    }
    qCDebug(lcExpert) << "crystal correction written:" << value;
    if (m_link->queueRequest(MSG_HW_CONFIG_SET, &hw) < 0)
        reportRefusedRequest(this);
}

void GroupCrystalFactor::setCrystalFactorsFromHWConfig(qv__pc_link__hardware_config_t hwConfigIN)
{
    m_ohmFactor->setText(tr("Crystal factor: ") + floatLabel(double(hwConfigIN.crystalFactorPt100)));
    m_frequencyPpm->setText(tr("Offset ppm: ") + floatLabel(double(hwConfigIN.freqOffsetPpm)));
    m_analogFactor->setText(tr("Crystal factor: ") + floatLabel(double(hwConfigIN.crystalFactorAnalogTemp)));
}
