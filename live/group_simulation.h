/*
 * Declares the input-simulation group: four GroupSimulationElement rows, a stop button and a
 * TargetLink pointer, with one slot per input that receives that row's typed value as text. The
 * m_force record lives for the whole life of the group, is readable through forceRecord(), and two
 * slots take a complete record coming from the target.
 */
#pragma once

#include "link/device_records.h"

#include <QGroupBox>
#include <QString>

class GroupSimulationElement;
class TargetLink;
class QPushButton;

// The "Input Simulation" group: forces the target's four measured inputs. One forcing record
// accumulates every input forced so far and is sent whole after each change.
class GroupSimulation : public QGroupBox
{
    Q_OBJECT
public:
    GroupSimulation(const QString &title, TargetLink *link, QWidget *parent = nullptr);

    const qv__pc_link__force_measurement_data_t &forceRecord() const { return m_force; }

signals:
    void sig_StartSimulation();
    void sig_StopSimulation();

public slots:
    void FreqSimulation(QString simValue);
    void TempSimulation(QString simValue);
    void ViscoSimulation(QString simValue);
    void DensitySimulation(QString simValue);
    void stopSimulation();
    void simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t forceData);
    void setForceSettingsFromTarget(qv__pc_link__force_measurement_data_t force_settings);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Selects which of the four inputs simulate() forces; its order matches the four row pointers
    // declared below.
    enum class Input { Frequency, Temperature, Viscosity, Density };

    void alignLabels();
    void simulate(Input input, const QString &simValue);
    void sendForceRecord();
    void clearInputForcing();

    TargetLink *m_link = nullptr;
    QPushButton *m_stopButton = nullptr;
    GroupSimulationElement *m_frequency = nullptr;
    GroupSimulationElement *m_temperature = nullptr;
    GroupSimulationElement *m_viscosity = nullptr;
    GroupSimulationElement *m_density = nullptr;
    // The single forcing record kept between calls; forceRecord() returns it by const reference,
    // so a caller holding it sees every later change.
    qv__pc_link__force_measurement_data_t m_force;
};
