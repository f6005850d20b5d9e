#pragma once

#include "link/device_records.h"
#include "link/target_set.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

class CentralWidget;
class DialogReonnect;
class MorvikComm;
class QLabel;
class QScrollArea;
class QStatusBar;

// The top-level window: owns the link, the target set and the central widget, turns the link's
// raw responses into typed notifications and shows the connection in the status bar.
class myMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // `extraPorts` are probed before the system's serial ports (command line, simulator).
    explicit myMainWindow(QWidget *parent = nullptr, const QStringList &extraPorts = {});
    ~myMainWindow() override;

    static QString versionText();

    MorvikComm *link() const { return m_link; }
    CentralWidget *centralPanel() const { return m_centralWidget; }
    DialogReonnect *reconnectDialog() const { return m_reconnectDialog; }
    const TargetSet &targetSet() const { return m_targetSet; }
    TargetSet &targetSet() { return m_targetSet; }
    uint sequenceState() const { return m_sequenceState; }
    bool masterCodeOnly() const { return m_masterCodeOnly; }
    quint32 deviceId() const { return m_deviceId; }
    // Lamp state (0 undefined, 1 green, 2 red) of the status-bar lamps.
    int connectionLampState() const;
    int liveRunLampState() const;
    int simulationLampState() const;

signals:
    void sig_LiveData(qv__pc_link__live_data_t liveDataIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void sig_CalibData(qv__pc_link__calib_table_t calibTableIN);
    void sig_FluidData(qv__pc_link__fluid_table_t fluidTableIN);
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_forceRead();
    void sig_forceDataAck(qv__pc_link__force_measurement_data_t forceDataIN);
    void sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t forceDataIN);
    void sig_FWUpdateResponse(qv__pc_link__result_t *result);

public slots:
    void setState(uint stateIN);
    void setLEDLiveRun(bool on);
    void setLEDSimulation(bool on);
    // Kept by their interface names, though no timer runs: peers connect to them by these names.
    void startTimerLiveRunLED();
    void stopTimerLiveRunLED();
    void startTimerSimulationLED();
    void stopTimerSimulationLED();
    void communicationChanged(int connected);
    void DataReceived(unsigned int id, unsigned char *body);
    void clearTargetSet();
    void setTargetCalibTable(qv__pc_link__calib_table_t calibTableIN);
    void setTargetFluidTable(qv__pc_link__fluid_table_t fluidTableIN);
    void setTargetCalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void setTargetHwConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void setIDData(qv__pc_link__get_id_data_t idDataIN);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static constexpr int kSuccessMessageMs = 2000;
    static constexpr int kFailureMessageMs = 3000;

    // One answer as the dispatch sees it: the id and the copied body.
    struct Response {
        quint32 id = 0;
        const unsigned char *body = nullptr;
        int length = 0;
    };
    using ResponseHandler = void (myMainWindow::*)(const Response &);

    void buildStatusBar();
    void wire();

    // The handler of a response id; null for an id the window ignores.
    static ResponseHandler handlerFor(quint32 id);
    // False for an answer a read-back or the firmware update's backup takes instead.
    bool belongsToWorkingCopy(const Response &response);
    void handleLiveData(const Response &response);
    void handleForcingEcho(const Response &response);
    void handleIdentification(const Response &response);
    void handleHardwareConfig(const Response &response);
    void handleCalibTable(const Response &response);
    void handleFluidTable(const Response &response);
    void handleCalibConfig(const Response &response);
    void handleFirmwareResult(const Response &response);
    void handleWriteAck(const Response &response);
    // The result of a copy between RAM and a memory; true for success.
    bool copySucceeded(const Response &response);
    void handleStoreToExternal(const Response &response);
    void handleLoadFromExternal(const Response &response);
    void handleStoreToInternal(const Response &response);
    void handleLoadFromInternal(const Response &response);
    // A store to a memory follows the RAM write that runs.
    bool storePending() const;
    void enableCentral();
    void showStatus(const QString &text, int ms);
    static void setArrowCursor();

    DialogReonnect *m_reconnectDialog = nullptr;
    MorvikComm *m_link = nullptr;
    TargetSet m_targetSet;
    QStatusBar *m_statusBar = nullptr;
    // The message shown with a time-out (a failure), while it shows; empty otherwise.
    QString m_timedMessage;
    CentralWidget *m_centralWidget = nullptr;
    QLabel *m_simulationLamp = nullptr;
    QLabel *m_connectionLamp = nullptr;
    QLabel *m_liveRunLamp = nullptr;
    quint32 m_deviceId = 0;
    QString m_firmwareText;
    QString m_hardwareText;
    // Logged when it changes, so the support log tells when a target was first shown.
    QString m_shownIdentity;
    uint m_sequenceState = 0;
    bool m_masterCodeOnly = false;
    // The window waits for the forcing stop to go out before it really closes.
    bool m_closing = false;
    QScrollArea *m_scrollArea = nullptr;

    qv__pc_link__live_data_t m_liveData;
    qv__pc_link__force_measurement_data_t m_forceData;
    qv__pc_link__get_id_data_t m_idData;
    qv__pc_link__result_t m_lastResult;
};
