/*
 * Lets the user force the target's frequency, temperature, viscosity and density inputs to typed
 * values. Each row's simulate button fills its enable flag and value in one force record, disables
 * the rows that a forced input decides, and sends the whole record with queueLatest; the stop
 * button sends the record with every input cleared. When the target reports that forcing stopped,
 * the panel resets its rows. Settings read back from the target are re-applied row by row so the
 * panel matches what the target forces.
 */
#include "live/group_simulation.h"

#include "calc/live_flow_display.h"
#include "link/message_catalogue.h"
#include "link/target_link.h"
#include "live/group_simulation_element.h"
#include "live/live_log.h"
#include "widgets/message_boxes.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

GroupSimulation::GroupSimulation(const QString &title, TargetLink *link, QWidget *parent)
    : QGroupBox(title, parent)
    , m_link(link)
    , m_stopButton(new QPushButton(tr("Stop simulation"), this))
    , m_frequency(new GroupSimulationElement(tr("Frequency:"), this))
    , m_temperature(new GroupSimulationElement(tr("Temperature:"), this))
    , m_viscosity(new GroupSimulationElement(tr("Viscosity:"), this))
    , m_density(new GroupSimulationElement(tr("Density:"), this))
{
    // As wide as its rows need, no wider: the live table next to it gets the rest.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_stopButton->setObjectName(QStringLiteral("stopSimulationButton"));
    m_frequency->setObjectName(QStringLiteral("frequencyElement"));
    m_temperature->setObjectName(QStringLiteral("temperatureElement"));
    m_viscosity->setObjectName(QStringLiteral("viscosityElement"));
    m_density->setObjectName(QStringLiteral("densityElement"));
    m_stopButton->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stopButton);
    layout->addWidget(m_frequency);
    layout->addWidget(m_temperature);
    layout->addWidget(m_viscosity);
    layout->addWidget(m_density);
    // Run after the rows are laid out; changeEvent repeats it when a font or style change alters
    // the labels' widths.
    alignLabels();

    connect(m_frequency, &GroupSimulationElement::ButtonSimulationClicked, this, &GroupSimulation::FreqSimulation);
    connect(m_temperature, &GroupSimulationElement::ButtonSimulationClicked, this, &GroupSimulation::TempSimulation);
    connect(m_viscosity, &GroupSimulationElement::ButtonSimulationClicked, this, &GroupSimulation::ViscoSimulation);
    connect(m_density, &GroupSimulationElement::ButtonSimulationClicked, this, &GroupSimulation::DensitySimulation);
    connect(m_stopButton, &QPushButton::clicked, this, &GroupSimulation::stopSimulation);
}

void GroupSimulation::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        alignLabels();
}

void GroupSimulation::alignLabels()
{
    const GroupSimulationElement *const elements[] = {m_frequency, m_temperature, m_viscosity, m_density};
    int widestPx = 0;
    for (const GroupSimulationElement *element : elements)
        widestPx = qMax(widestPx, element->labelWidthHint());
    for (GroupSimulationElement *element : {m_frequency, m_temperature, m_viscosity, m_density})
        element->setLabelWidth(widestPx);
}

void GroupSimulation::FreqSimulation(QString simValue)
{
    simulate(Input::Frequency, simValue);
}

void GroupSimulation::TempSimulation(QString simValue)
{
    simulate(Input::Temperature, simValue);
}

void GroupSimulation::ViscoSimulation(QString simValue)
{
    simulate(Input::Viscosity, simValue);
}

void GroupSimulation::DensitySimulation(QString simValue)
{
    simulate(Input::Density, simValue);
}

void GroupSimulation::simulate(Input input, const QString &simValue)
{
    // An empty entry sends nothing and shows no message.
    if (simValue.isEmpty())
        return;
    if (!m_link || !m_link->isConnected()) {
        MessageBoxes::critical(this, tr("No connection"),
                                 tr("Connection to target failed, please reconnect and try again"));
        return;
    }
    // The stop button appears as soon as any forcing is sent, and it is hidden again only in
    // simulationStoppedOnTarget.
    m_stopButton->show();

    bool ok = false;
    float value = simValue.toFloat(&ok);
    // "nan" and "inf" parse, but a target forced to them measures nothing sensible.
    ok = ok && std::isfinite(value);
    if (!ok)
        value = 0;
    // An unparsable entry clears that input's flag and value, e.g. "abc" for frequency gives
    // freqForceEnable 0, and the record still goes out carrying the other inputs unchanged.
    const quint32 flag = ok ? 1 : 0;
    switch (input) {
    case Input::Frequency:
        m_force.freqForceEnable = flag;
        m_force.freqForceValue = value;
        break;
    case Input::Temperature:
        m_force.tempForceEnable = flag;
        m_force.tempForceValue = value;
        break;
    case Input::Viscosity:
        m_force.viscForceEnable = flag;
        m_force.viscForceValue = value;
        break;
    case Input::Density:
        m_force.densForceEnable = flag;
        m_force.densForceValue = value;
        break;
    }
    if (!ok)
        MessageBoxes::critical(this, tr("Invalid input"), tr("Input is not a valid number"));

    // A forced temperature decides viscosity and density, a forced viscosity the temperature.
    if (input == Input::Temperature) {
        m_viscosity->setEnabled(false);
        m_density->setEnabled(false);
    } else if (input == Input::Viscosity) {
        m_temperature->setEnabled(false);
    }

    // The whole record goes out, so inputs forced earlier stay forced alongside this one.
    sendForceRecord();
    emit sig_StartSimulation();
}

void GroupSimulation::stopSimulation()
{
    // Clearing before sending makes the record tell the target to force nothing; the rows are
    // reset later, by simulationStoppedOnTarget.
    clearInputForcing();
    sendForceRecord();
    emit sig_StopSimulation();
}

void GroupSimulation::simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t forceData)
{
    Q_UNUSED(forceData)
    qCDebug(lcLive) << "GroupSimulation::simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t forceData)";
    m_stopButton->hide();
    // Re-enables the rows that a forced temperature or viscosity disabled in simulate.
    m_temperature->setEnabled(true);
    m_density->setEnabled(true);
    m_viscosity->setEnabled(true);
    m_frequency->clearLineEdit();
    m_temperature->clearLineEdit();
    m_viscosity->clearLineEdit();
    m_density->clearLineEdit();
    // The target forces nothing now; a later forcing must not silently bring back the old ones.
    clearInputForcing();
}

void GroupSimulation::setForceSettingsFromTarget(qv__pc_link__force_measurement_data_t force_settings)
{
    qCDebug(lcLive) << "GroupSimulation::setForceSettingsFromTarget()";
    const qv__pc_link__force_measurement_data_t &f = force_settings;
    // A target that forces nothing is answered with stopSimulation, which sends an all-cleared
    // record and emits sig_StopSimulation.
    if (f.freqForceEnable == 0 && f.tempForceEnable == 0 && f.viscForceEnable == 0 && f.densForceEnable == 0) {
        stopSimulation();
        return;
    }

    struct Restore {
        GroupSimulationElement *element;
        quint32 targetFlag;
        float targetValue;
        // References into m_force, so clearing a row through its Restore entry changes the record
        // that later sends carry.
        quint32 &panelFlag;
        float &panelValue;
    };
    // Viscosity before temperature: each re-application disables rows as a user's click would.
    const Restore inputs[] = {
        {m_frequency, f.freqForceEnable, f.freqForceValue, m_force.freqForceEnable, m_force.freqForceValue},
        {m_viscosity, f.viscForceEnable, f.viscForceValue, m_force.viscForceEnable, m_force.viscForceValue},
        {m_density, f.densForceEnable, f.densForceValue, m_force.densForceEnable, m_force.densForceValue},
        {m_temperature, f.tempForceEnable, f.tempForceValue, m_force.tempForceEnable, m_force.tempForceValue},
    };
    // Inputs the target does not force leave the record first, so no re-application sends them.
    for (const Restore &input : inputs) {
        // E.g. for a target forcing only temperature at 25, frequency, viscosity and density are
        // cleared here, then the second loop writes 25 into the temperature row and clicks it.
        if (input.targetFlag == 0) {
            input.element->clearLineEdit();
            input.panelFlag = 0;
            input.panelValue = 0;
        }
    }
    for (const Restore &input : inputs) {
        if (input.targetFlag != 0) {
            // The value is written into the row's entry text before the row's click handler runs.
            input.element->setText(liveNumber(input.targetValue));
            input.element->SimulationButtonClicked();
        }
    }
}

void GroupSimulation::sendForceRecord()
{
    // Only the newest record matters, and it waits for room rather than being refused.
    if (m_link)
        m_link->queueLatest(MSG_FORCE_MEASUREMENT_SET, &m_force);
}

void GroupSimulation::clearInputForcing()
{
    m_force.freqForceEnable = 0;
    m_force.freqForceValue = 0;
    m_force.tempForceEnable = 0;
    m_force.tempForceValue = 0;
    m_force.viscForceEnable = 0;
    m_force.viscForceValue = 0;
    m_force.densForceEnable = 0;
    // Only the input fields are zeroed; any other fields of the record keep their values.
    m_force.densForceValue = 0;
}
