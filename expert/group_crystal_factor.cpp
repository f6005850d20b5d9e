/*
 * Runs three one-point input corrections, for PT100 resistance, frequency and analog temperature,
 * each on its own row with a reference edit, a Calculate button and a result label. Calculate
 * checks the link, queues a live-data request and connects the row's handler to
 * sig_LiveDataReceived. That handler disconnects itself and passes the live record to calculate.
 * calculate takes the measurement from the record, the reference from the edit and the stored
 * value from the shared hardware configuration, then computes the correction through
 * CrystalFactors. It asks before writing the result into that configuration and queueing it to the
 * target; what differs per row lives in kCorrections, indexed by Row.
 */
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
#include <iterator>

namespace {

constexpr int kNominalEditMaxWidthPx = 100;
// The reference edits accept -100000 to 100000 with at most four decimals.
constexpr double kNominalLimit = 100000;
constexpr int kNominalDecimals = 4;
// The result labels' column, the only one that stretches.
constexpr int kResultColumn = 4;

// Every number here is a float of the hardware configuration.
QString floatLabel(double value)
{
    // Narrowing first makes the label show the value as the configuration stores it, not the wider
    // double.
    return floatText(float(value));
}

// What differs among the three corrections; every step of the calculation is the same for each.
struct Correction {
    // The live-data field that holds this input's measurement.
    float qv__pc_link__live_data_t::*measured;
    // The hardware-config field the correction is read from and written back to.
    float qv__pc_link__hardware_config_t::*stored;
    // The frequency reference is read in double precision, the others as a float.
    bool nominalIsDouble;
    // Called as compute(nominal, measured, stored); it returns a status and, when Ok, the new
    // value.
    CrystalFactors::Result (*compute)(double nominal, double measured, double stored);
    // Decides whether the stored value can serve as the starting point; reset is the value offered
    // in its place.
    bool (*storedUsable)(double stored);
    double reset;
    // Shown both when the measurement is NaN and when compute reports NotMeasured.
    const char *notMeasured;
    // %1 receives the stored value; resetOffer's %1 receives reset.
    const char *storedUnusable;
    const char *resetOffer;
    // Printed before the new value in the confirmation question.
    const char *leadIn;
    // Prefix of the result label, both after a write and when loaded from a configuration.
    const char *resultCaption;
};

// In the order of GroupCrystalFactor::Row.
const Correction kCorrections[] = {
    {&qv__pc_link__live_data_t::pt100Resistance, &qv__pc_link__hardware_config_t::crystalFactorPt100, false,
     &CrystalFactors::factor, &CrystalFactors::storedFactorUsable, CrystalFactors::kResetFactor,
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "measured value is not a number. \nIs PT100 input active?)"),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "The converter holds a crystal factor of %1; no correction can be calculated from it."),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "Reset: calculate from %1 instead."),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "Crystal Factor for PT100 measurement is "), QT_TRANSLATE_NOOP("GroupCrystalFactor", "Crystal factor: ")},
    {&qv__pc_link__live_data_t::frequencyIn, &qv__pc_link__hardware_config_t::freqOffsetPpm, true,
     &CrystalFactors::frequencyOffsetPpm, &CrystalFactors::storedPpmUsable, CrystalFactors::kResetPpm,
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "input value from target is not a number"),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "The converter holds a frequency offset of %1 ppm; no correction can be calculated from it."),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "Reset: calculate from %1 ppm instead."),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "Crystal-Factor for frequency input measurement is "), QT_TRANSLATE_NOOP("GroupCrystalFactor", "Offset ppm: ")},
    {&qv__pc_link__live_data_t::analogTempIn, &qv__pc_link__hardware_config_t::crystalFactorAnalogTemp, false,
     &CrystalFactors::factor, &CrystalFactors::storedFactorUsable, CrystalFactors::kResetFactor,
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "measured value is not a number. \nIs analog temp input active?"),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "The converter holds a crystal factor of %1; no correction can be calculated from it."),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "Reset: calculate from %1 instead."),
     QT_TRANSLATE_NOOP("GroupCrystalFactor", "Crystal Factor for Analog Temp Input measurement is "), QT_TRANSLATE_NOOP("GroupCrystalFactor", "Crystal factor: ")},
};

} // namespace

GroupCrystalFactor::GroupCrystalFactor(const QString &title, TargetLink *link, TargetSet *targetSet,
                                       QWidget *parent)
    : QGroupBox(title, parent), m_link(link), m_targetSet(targetSet)
{
    // The table and the Row enum must grow together; adding a row needs an entry in both.
    static_assert(std::size(kCorrections) == RowCount, "one correction for each row");
    auto *grid = new QGridLayout(this);
    // Per-row names and captions; start is the slot the row's Calculate button connects to.
    struct RowSpec {
        const char *caption;
        const char *edit;
        const char *unit;
        const char *button;
        const char *result;
        const char *resultCaption;
        void (GroupCrystalFactor::*start)();
    };
    // Captions are only marked for translation here and translated by tr() where the widgets are
    // built.
    const RowSpec rows[RowCount] = {
        {QT_TR_NOOP("Ohm"), "leNominalOhm", QT_TR_NOOP("Ohm"), "btnCalculateOhm", "lblFactorOhm",
         QT_TR_NOOP("Crystal factor:"), &GroupCrystalFactor::StartCrystalOhm},
        {QT_TR_NOOP("Frequency"), "leNominalFrequency", QT_TR_NOOP("Hz"), "btnCalculateFrequency", "lblOffsetPpm",
         QT_TR_NOOP("Offset ppm:"), &GroupCrystalFactor::StartCrystalFreq},
        {QT_TR_NOOP("Analog Temp Input"), "leNominalAnalog", QT_TR_NOOP("V"), "btnCalculateAnalog", "lblFactorAnalog",
         QT_TR_NOOP("Crystal factor:"), &GroupCrystalFactor::StartCrystalAnalogTempInput},
    };
    // The edits first: they come first in the focus chain, before the buttons.
    for (int r = 0; r < RowCount; ++r)
        m_nominals[r] = makeNominalEdit(rows[r].edit);
    for (int r = 0; r < RowCount; ++r) {
        // Shows only the caption until a configuration arrives or a correction is written.
        m_results[r] = new QLabel(tr(rows[r].resultCaption), this);
        m_results[r]->setObjectName(QLatin1String(rows[r].result));
    }
    // Columns: 0 caption, 1 reference edit, 2 unit, 3 Calculate, 4 result.
    for (int r = 0; r < RowCount; ++r) {
        const RowSpec &row = rows[r];
        auto *button = new QPushButton(tr("Calculate"), this);
        button->setObjectName(QLatin1String(row.button));
        grid->addWidget(new QLabel(tr(row.caption), this), r, 0);
        grid->addWidget(m_nominals[r], r, 1);
        grid->addWidget(new QLabel(tr(row.unit), this), r, 2);
        grid->addWidget(button, r, 3);
        grid->addWidget(m_results[r], r, kResultColumn);
        connect(button, &QPushButton::clicked, this, row.start);
    }
    grid->setColumnStretch(kResultColumn, 1);
}

QLineEdit *GroupCrystalFactor::makeNominalEdit(const char *name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    // Bounded by kNominalLimit with kNominalDecimals decimals.
    edit->setValidator(new PlainDoubleValidator(-kNominalLimit, kNominalLimit, kNominalDecimals, edit));
    edit->setMaximumWidth(kNominalEditMaxWidthPx);
    return edit;
}

void GroupCrystalFactor::StartCrystalOhm() { start(&GroupCrystalFactor::CalculateCrystalOhm); }
void GroupCrystalFactor::StartCrystalFreq() { start(&GroupCrystalFactor::CalculateCrystalFreq); }
void GroupCrystalFactor::StartCrystalAnalogTempInput() { start(&GroupCrystalFactor::CalculateCrystalAnalogTempInput); }

// The handler is connected only once the request is queued; a negative return means it was
// refused. Qt::UniqueConnection makes a double click on one row connect its handler once. Clicking
// two different rows before a reply connects both handlers, so the next live data runs both
// calculations.
void GroupCrystalFactor::start(Handler handler)
{
    if (!m_link || !m_link->isConnected()) {
        MessageBoxes::noConnection(this);
        return;
    }
    if (m_link->queueRequest(MSG_GET_LIVE_DATA, nullptr) < 0) {
        reportRefusedRequest(this);
        return;
    }
    connect(this, &GroupCrystalFactor::sig_LiveDataReceived, this, handler, Qt::UniqueConnection);
}

// Disconnects first, so each click handles exactly one live record and later live data does not
// rerun the calculation.
void GroupCrystalFactor::CalculateCrystalOhm(qv__pc_link__live_data_t liveDataIN)
{
    disconnect(this, &GroupCrystalFactor::sig_LiveDataReceived, this, &GroupCrystalFactor::CalculateCrystalOhm);
    calculate(Pt100, liveDataIN);
}

void GroupCrystalFactor::CalculateCrystalFreq(qv__pc_link__live_data_t liveDataIN)
{
    disconnect(this, &GroupCrystalFactor::sig_LiveDataReceived, this, &GroupCrystalFactor::CalculateCrystalFreq);
    calculate(Frequency, liveDataIN);
}

void GroupCrystalFactor::CalculateCrystalAnalogTempInput(qv__pc_link__live_data_t liveDataIN)
{
    disconnect(this, &GroupCrystalFactor::sig_LiveDataReceived, this,
               &GroupCrystalFactor::CalculateCrystalAnalogTempInput);
    calculate(Analog, liveDataIN);
}

// Returns true at once when the stored value is usable; otherwise it asks. Only Reset continues,
// replacing stored with the reset value for this calculation alone. The configuration receives the
// computed result later, not the reset value.
bool GroupCrystalFactor::storedValueUsable(Row row, double *stored)
{
    const Correction &correction = kCorrections[row];
    if (correction.storedUsable(*stored))
        return true;
    // Every correction starts from the stored value: the input is not at fault, the stored value is.
    MessageBoxes::Request ask;
    ask.parent = this;
    ask.icon = QMessageBox::Warning;
    ask.title = tr("Failure");
    // Two lines: the stored value that cannot be used, then the reset value offered instead.
    ask.text = tr(correction.storedUnusable).arg(floatLabel(*stored)) + QLatin1Char('\n')
        + tr(correction.resetOffer).arg(floatLabel(correction.reset));
    ask.buttons = QMessageBox::Reset | QMessageBox::Cancel;
    if (MessageBoxes::show(ask) != QMessageBox::Reset)
        return false;
    *stored = correction.reset;
    return true;
}

// Widens the float field to double; NaN marks an input that gave no measurement. Only NaN is
// caught here, and other values go on to compute.
bool GroupCrystalFactor::measuredValue(Row row, const qv__pc_link__live_data_t &live, double *measured)
{
    *measured = double(live.*kCorrections[row].measured);
    // For example, a NaN PT100 resistance ends here with the hint to check that input.
    if (!std::isnan(*measured))
        return true;
    MessageBoxes::critical(this, tr("Failed"), tr(kCorrections[row].notMeasured));
    return false;
}

// Parsed with plainNumberLocale, not the user's locale, and an empty edit fails too. The frequency
// reference is kept as a double, while the others pass through float: "0.1" becomes
// 0.100000001490116 once widened back to double.
bool GroupCrystalFactor::nominalValue(Row row, double *nominal)
{
    bool parsed = false;
    const QLocale c = plainNumberLocale();
    const QString text = m_nominals[row]->text();
    *nominal = kCorrections[row].nominalIsDouble ? c.toDouble(text, &parsed) : double(c.toFloat(text, &parsed));
    if (parsed)
        return true;
    MessageBoxes::critical(this, tr("Failed"), tr("input value is not a valid number"));
    return false;
}

// Only Save writes; any other answer from the dialog counts as no.
bool GroupCrystalFactor::confirmWrite(Row row, double value)
{
    MessageBoxes::Request ask;
    ask.parent = this;
    ask.icon = QMessageBox::Question;
    // The lead-in, the value as the configuration will store it, and the question.
    ask.text = tr(kCorrections[row].leadIn) + floatLabel(value) + QStringLiteral(" \nwant to write to target?");
    ask.buttons = QMessageBox::Save | QMessageBox::Cancel;
    return MessageBoxes::show(ask) == QMessageBox::Save;
}

// The new value goes into the shared configuration and the label before the whole configuration is
// queued. If the queue refuses, both still hold the new value and only the refusal is reported.
void GroupCrystalFactor::writeCorrection(Row row, float value)
{
    qv__pc_link__hardware_config_t &hw = m_targetSet->hwConfig;
    // Only this row's field changes; the rest of the configuration is sent as it stands.
    hw.*kCorrections[row].stored = value;
    m_results[row]->setText(tr(kCorrections[row].resultCaption) + floatLabel(double(value)));
    qCDebug(lcExpert) << "crystal correction written:" << value;
    if (m_link->queueRequest(MSG_HW_CONFIG_SET, &hw) < 0)
        reportRefusedRequest(this);
}

// The steps run in order: configuration present, measurement, reference, stored value, compute,
// confirm, write. Because measurement is checked before reference, a user with both wrong sees
// only the measurement message.
void GroupCrystalFactor::calculate(Row row, const qv__pc_link__live_data_t &live)
{
    // The correction starts from the converter's own stored factors and is written with them.
    if (!m_link->hardwareConfigArrived()) {
        MessageBoxes::hardwareConfigMissing(this);
        return;
    }
    double measured = 0;
    double nominal = 0;
    if (!measuredValue(row, live, &measured) || !nominalValue(row, &nominal))
        return;
    const Correction &correction = kCorrections[row];
    // Read from the shared configuration, which is why its arrival is checked first.
    double stored = double(m_targetSet->hwConfig.*correction.stored);
    if (!storedValueUsable(row, &stored))
        return;
    const CrystalFactors::Result result = correction.compute(nominal, measured, stored);
    // NotMeasured gets the same message as a NaN measurement; every other non-Ok status gets the
    // invalid-number message.
    if (result.status == CrystalFactors::Status::NotMeasured) {
        MessageBoxes::critical(this, tr("Failed"), tr(correction.notMeasured));
        return;
    }
    if (result.status != CrystalFactors::Status::Ok) {
        MessageBoxes::critical(this, tr("Failed"), tr("input value is not a valid number"));
        return;
    }
    // The double result is narrowed to float for the write, and the question already shows it
    // narrowed, so the user confirms the value that is stored.
    if (confirmWrite(row, result.value))
        writeCorrection(row, float(result.value));
}

// Refreshes all three result labels from the given configuration without writing it into the
// shared one.
void GroupCrystalFactor::setCrystalFactorsFromHWConfig(qv__pc_link__hardware_config_t hwConfigIN)
{
    for (int r = 0; r < RowCount; ++r)
        m_results[r]->setText(tr(kCorrections[r].resultCaption) + floatLabel(double(hwConfigIN.*kCorrections[r].stored)));
}
