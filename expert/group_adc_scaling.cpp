/*
 * Builds a group of two rows, lower and upper, each with a wanted-value edit, a unit label, a code
 * spin box, a code slider and a checkable Start button. Pressing one row's button enables only
 * that row's spin box and slider, locks the rest and emits startClickedLow or startClickedUp.
 * Releasing it, or calling resetStartButtons, returns both rows to idle through stopAll and emits
 * stopClicked. A row's slider and spin box mirror each other with signals blocked so neither
 * echoes back. A code goes out through lowerValueChanged or upperValueChanged only when it differs
 * from the last one sent for that row.
 */
#include "expert/group_adc_scaling.h"

#include "calc/dac_adjustment.h"
#include "link/float_text.h"
#include "widgets/number_validators.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace {

// Wide enough for the wanted value, which the validator limits to two digits.
constexpr int kValueEditMaxWidthPx = 100;
// Each slider spans the whole code range, so a wide one moves in finer steps per pixel; exact
// codes go through the spin box.
constexpr int kSliderMinWidthPx = 500;
// The DAC has 16 bits: no code above its last one can be chosen.
constexpr int kInitialRangeTop = int(DacAdjustment::kMaxCode);
constexpr int kValueMax = 20;
// The unit index that switches both rows' unit label to mA; every other index shows V.
constexpr int kUnitIndexCurrent = 2;

} // namespace

// The grid must exist before makeRow runs, because makeRow places its widgets through layout().
// Rows 1 and 2 hold lower and upper, row 0 the column heading, and rows 3 and 4 the gain and
// offset readout.
GroupADCScaling::GroupADCScaling(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
    auto *grid = new QGridLayout(this);
    // Heading over column 2, where each row's spin box sits.
    grid->addWidget(new QLabel(tr("bit Offset"), this), 0, 2);
    m_lower = makeRow(1, "Low");
    m_upper = makeRow(2, "Up");
    m_gain = new QLabel(tr("Gain: "), this);
    m_gain->setObjectName(QStringLiteral("lblGain"));
    m_offset = new QLabel(tr("Offset: "), this);
    m_offset->setObjectName(QStringLiteral("lblOffset"));
    // Gain and offset each span columns 0 to 3 on their own row.
    grid->addWidget(m_gain, 3, 0, 1, 4);
    grid->addWidget(m_offset, 4, 0, 1, 4);
    // Column 4 holds the sliders and is the only one that stretches, so they take any spare width;
    // column 3 stays empty.
    grid->setColumnStretch(4, 1);

    // One checkable button per row both starts and ends an adjustment; the checked state picks
    // which.
    connect(m_lower.button, &QPushButton::toggled, this, &GroupADCScaling::startStopClickedLow);
    connect(m_upper.button, &QPushButton::toggled, this, &GroupADCScaling::startStopClickedUp);
    // Slider moves send the code at once. Spin box changes only move the slider silently and are
    // sent on editingFinished, so typing a multi-digit code sends just its final value.
    connect(m_lower.slider, &QSlider::valueChanged, this, &GroupADCScaling::onSliderLowerValueChanged);
    connect(m_upper.slider, &QSlider::valueChanged, this, &GroupADCScaling::onSliderUpperValueChanged);
    connect(m_lower.spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &GroupADCScaling::onSpinBoxLowerValueChanged);
    connect(m_upper.spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &GroupADCScaling::onSpinBoxUpperValueChanged);
    connect(m_lower.spin, &QSpinBox::editingFinished, this, &GroupADCScaling::sendlowerValueChanged);
    connect(m_upper.spin, &QSpinBox::editingFinished, this, &GroupADCScaling::sendUpperValueChanged);
}

// Needs the grid the constructor set. The columns are 0 value edit, 1 unit, 2 spin box, 4 slider
// and 5 button. The suffix keeps the two rows' object names apart, e.g. spinCodeLow and
// spinCodeUp.
GroupADCScaling::Row GroupADCScaling::makeRow(int gridRow, const char *suffix)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    Row row;
    row.value = new QLineEdit(this);
    row.value->setObjectName(QStringLiteral("leValue") + QLatin1String(suffix));
    // Whole numbers 0..20 only; an integer validator would still let 21..99 stand as "intermediate".
    row.value->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(%1|1?[0-9])$").arg(kValueMax)), row.value));
    row.value->setMaximumWidth(kValueEditMaxWidthPx);
    // Room for two digits and the cursor, whatever the font.
    row.value->setMinimumWidth(row.value->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    row.unit = new QLabel(QStringLiteral("V"), this);
    row.unit->setObjectName(QStringLiteral("lblUnit") + QLatin1String(suffix));
    row.spin = new QSpinBox(this);
    row.spin->setObjectName(QStringLiteral("spinCode") + QLatin1String(suffix));
    row.slider = new QSlider(Qt::Horizontal, this);
    row.slider->setObjectName(QStringLiteral("sliderCode") + QLatin1String(suffix));
    row.slider->setSingleStep(1);
    row.slider->setMinimumWidth(kSliderMinWidthPx);
    // The range is set before the size hint is read, so the spin box gets wide enough for the
    // largest code.
    row.spin->setRange(0, kInitialRangeTop);
    row.spin->setMinimumWidth(row.spin->sizeHint().width());
    row.slider->setRange(0, kInitialRangeTop);
    // Codes can change only while this row's adjustment runs.
    row.spin->setEnabled(false);
    row.slider->setEnabled(false);
    row.button = new QPushButton(tr("Start"), this);
    row.button->setObjectName(QStringLiteral("btnStart") + QLatin1String(suffix));
    // Checkable, so one click starts and the next stops through toggled.
    row.button->setCheckable(true);
    grid->addWidget(row.value, gridRow, 0);
    grid->addWidget(row.unit, gridRow, 1);
    grid->addWidget(row.spin, gridRow, 2);
    grid->addWidget(row.slider, gridRow, 4);
    grid->addWidget(row.button, gridRow, 5);
    return row;
}

QString GroupADCScaling::getLineEditTextUp() const { return m_upper.value->text(); }
QString GroupADCScaling::getLineEditTextLow() const { return m_lower.value->text(); }
int GroupADCScaling::getSpinBoxValueUp() const { return m_upper.spin->value(); }
int GroupADCScaling::getSpinBoxValueLow() const { return m_lower.spin->value(); }
// setLabelVoltAmpere sets both rows alike, so the lower row's unit stands for the group.
QString GroupADCScaling::unitText() const { return m_lower.unit->text(); }

// Both widgets clamp their value into the new range. The spin box goes first, and its clamped
// value reaches the slider with signals blocked. When both ranges matched before, the slider then
// already lies inside the new range, so the clamp sends no upperValueChanged.
void GroupADCScaling::setRangeUp(int low, int high)
{
    m_upper.spin->setRange(low, high);
    m_upper.slider->setRange(low, high);
}

void GroupADCScaling::setRangeLow(int low, int high)
{
    m_lower.spin->setRange(low, high);
    m_lower.slider->setRange(low, high);
}

// Goes through the slider's valueChanged, so the spin box follows. Codes outside the range are
// clamped, and a repeated code is sent only once: setCodeUp(5) twice announces 5 a single time.
void GroupADCScaling::setCodeUp(int code) { m_upper.slider->setValue(code); }
void GroupADCScaling::setCodeLow(int code) { m_lower.slider->setValue(code); }

// Unchecking leads to stopAll. Checking locks the whole lower row and the upper value edit, so the
// wanted value and the other point stay fixed while the upper code is adjusted.
void GroupADCScaling::startStopClickedUp(bool checked)
{
    if (!checked) {
        stopAll();
        return;
    }
    m_upper.button->setText(tr("Stop"));
    for (QWidget *w : {static_cast<QWidget *>(m_lower.button), static_cast<QWidget *>(m_lower.value),
                       static_cast<QWidget *>(m_lower.spin), static_cast<QWidget *>(m_lower.slider),
                       static_cast<QWidget *>(m_upper.value)})
        w->setEnabled(false);
    m_upper.spin->setEnabled(true);
    m_upper.slider->setEnabled(true);
    emit startClickedUp();
}

// Mirror of startStopClickedUp for the lower row.
void GroupADCScaling::startStopClickedLow(bool checked)
{
    if (!checked) {
        stopAll();
        return;
    }
    m_lower.button->setText(tr("Stop"));
    for (QWidget *w : {static_cast<QWidget *>(m_upper.button), static_cast<QWidget *>(m_upper.value),
                       static_cast<QWidget *>(m_upper.spin), static_cast<QWidget *>(m_upper.slider),
                       static_cast<QWidget *>(m_lower.value)})
        w->setEnabled(false);
    m_lower.spin->setEnabled(true);
    m_lower.slider->setEnabled(true);
    emit startClickedLow();
}

// Returns both rows to idle, whichever one was running, and emits stopClicked once.
void GroupADCScaling::stopAll()
{
    for (const Row *row : {&m_lower, &m_upper}) {
        {
            // Blocked so that unchecking does not fire toggled and re-enter stopAll through
            // startStopClicked.
            const QSignalBlocker blocker(row->button);
            row->button->setChecked(false);
        }
        row->button->setText(tr("Start"));
        row->button->setEnabled(true);
        row->value->setEnabled(true);
        row->spin->setEnabled(false);
        row->slider->setEnabled(false);
    }
    emit stopClicked();
}

// Stops only while an adjustment runs, so no stopClicked is emitted when both buttons are already
// up.
void GroupADCScaling::resetStartButtons()
{
    if (m_lower.button->isChecked() || m_upper.button->isChecked())
        stopAll();
}

// Keeps the spin box in step without its valueChanged echoing back to the slider.
void GroupADCScaling::onSliderLowerValueChanged(int value)
{
    {
        const QSignalBlocker blocker(m_lower.spin);
        m_lower.spin->setValue(value);
    }
    // m_lastLower is shared with sendlowerValueChanged, so a code set by the slider and then
    // confirmed in the spin box is not sent twice. It starts at 0, so a first move to code 0 is
    // not sent.
    if (value != m_lastLower) {
        m_lastLower = value;
        emit lowerValueChanged(value);
    }
}

void GroupADCScaling::onSliderUpperValueChanged(int value)
{
    {
        const QSignalBlocker blocker(m_upper.spin);
        m_upper.spin->setValue(value);
    }
    if (value != m_lastUpper) {
        m_lastUpper = value;
        emit upperValueChanged(value);
    }
}

// Blocked so the slider does not announce every value typed on the way; sendlowerValueChanged
// announces once editing finishes.
void GroupADCScaling::onSpinBoxLowerValueChanged(int value)
{
    const QSignalBlocker blocker(m_lower.slider);
    m_lower.slider->setValue(value);
}

void GroupADCScaling::onSpinBoxUpperValueChanged(int value)
{
    const QSignalBlocker blocker(m_upper.slider);
    m_upper.slider->setValue(value);
}

// Reads the slider, which the spin box has already set silently.
void GroupADCScaling::sendlowerValueChanged()
{
    const int value = m_lower.slider->value();
    if (value != m_lastLower) {
        m_lastLower = value;
        emit lowerValueChanged(value);
    }
}

void GroupADCScaling::sendUpperValueChanged()
{
    const int value = m_upper.slider->value();
    if (value != m_lastUpper) {
        m_lastUpper = value;
        emit upperValueChanged(value);
    }
}

// Index 2 shows mA on both rows; any other index, e.g. 0 or 1, shows V.
void GroupADCScaling::setLabelVoltAmpere(int index)
{
    const QString unit = index == kUnitIndexCurrent ? QStringLiteral("mA") : QStringLiteral("V");
    m_lower.unit->setText(unit);
    m_upper.unit->setText(unit);
}

// Both numbers go through floatText, the same formatting the crystal factor labels use.
void GroupADCScaling::setGainOffsetLabel(float gain, float offset)
{
    m_gain->setText(tr("Gain: ") + floatText(gain));
    m_offset->setText(tr("Offset: ") + floatText(offset));
}
