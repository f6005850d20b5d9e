/*
 * One table row with a voltage edit and a temperature edit, both limited to an optional sign,
 * digits and at most one point. Every text change stores the parsed number in the matching field
 * of m_entry and emits the whole entry along with the row's object name. fillElement sets both
 * texts under blockers, stores the exact values and emits once; clearElement empties both edits
 * and resets the entry.
 */
#include "settings/group_analog_temp_input_element.h"

#include "calc/flow_units.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {

constexpr int kVoltEditWidth = 50;
constexpr int kLabelWidth = 20;

// A lone sign or point is allowed while typing and counts as 0.
float numberOrZero(const QString &text)
{
    double value = 0;
    return parseDecimal(text, &value) ? float(value) : 0.0f;
}

} // namespace

GroupAnalogTempInputElement::GroupAnalogTempInputElement(const QString &objectName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    // The pattern accepts the empty string and partial input such as "-" or ".", and no exponent,
    // so the handlers must cope with text that does not parse.
    const QRegularExpression pattern(QStringLiteral("^[+-]?\\d*\\.?\\d*$"));
    m_volt = new QLineEdit(this);
    m_volt->setObjectName(QStringLiteral("leVolt"));
    m_volt->setFixedWidth(kVoltEditWidth);
    m_volt->setValidator(new QRegularExpressionValidator(pattern, m_volt));
    m_temp = new QLineEdit(this);
    m_temp->setObjectName(QStringLiteral("leTemp"));
    m_temp->setValidator(new QRegularExpressionValidator(pattern, m_temp));
    auto *label = new QLabel(QStringLiteral("V = "), this);
    label->setFixedWidth(kLabelWidth);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_volt);
    layout->addWidget(label);
    layout->addWidget(m_temp);

    connect(m_volt, &QLineEdit::textChanged, this, &GroupAnalogTempInputElement::voltChanged);
    connect(m_temp, &QLineEdit::textChanged, this, &GroupAnalogTempInputElement::tempChanged);
}

bool GroupAnalogTempInputElement::isFilled() const
{
    // A row with only one edit typed still updates m_entry, but the group leaves it out of the
    // table.
    return !m_volt->text().isEmpty() && !m_temp->text().isEmpty();
}

void GroupAnalogTempInputElement::tempChanged(QString text)
{
    // While the text is only "-" or ".", the stored temperature is 0 until a digit follows.
    m_entry.temperature = numberOrZero(text);
    emit sig_elementChanged(m_entry, objectName());
}

void GroupAnalogTempInputElement::voltChanged(QString text)
{
    m_entry.voltage = numberOrZero(text);
    emit sig_elementChanged(m_entry, objectName());
}

void GroupAnalogTempInputElement::fillElement(float voltage, float temperature)
{
    // The edits show six digits; the entry keeps the loaded values, so a load announces
    // exactly the table it received.
    {
        const QSignalBlocker blockVolt(m_volt);
        const QSignalBlocker blockTemp(m_temp);
        m_volt->setText(formatNumber(voltage));
        m_temp->setText(formatNumber(temperature));
    }
    // Stored after the texts and outside the blockers, so the values emitted below are the
    // received ones rather than the six-digit display.
    m_entry.voltage = voltage;
    m_entry.temperature = temperature;
    emit sig_elementChanged(m_entry, objectName());
}

void GroupAnalogTempInputElement::clearElement()
{
    // Not blocked: each clear emits textChanged and so sig_elementChanged; m_entry is reset
    // afterwards, whatever those handlers stored.
    m_volt->clear();
    m_temp->clear();
    m_entry = {};
}
