#pragma once

#include "link/answer_silence.h"
#include "link/config_diff.h"
#include "link/device_records.h"
#include "link/link_reply.h"
#include "link/read_back.h"
#include "link/sequence_progress.h"
#include "link/target_set.h"

#include <QMetaObject>
#include <QWidget>

#include <array>
#include <cstdint>

class CompareDialog;
enum class LampState;
class MorvikComm;
struct SequenceRequest;
class QLabel;
class QPushButton;
class QTabWidget;
class TabCAN;
class TabCalibrationData;
class TabFirmwareUpdate;
class TabFluidData;
class TabMasterSettings;
class TabSettings;

// The main window's content: the pages, the column of read/write buttons with their lamps,
// the sequences that move the configuration between target and target set, and the relays
// between the main window and the pages.
class CentralWidget : public QWidget
{
    Q_OBJECT
public:
    // Memory ids of the lamps and of the store/load requests.
    enum Memory { MemoryRam = 1, MemoryExternal = 2, MemoryInternal = 3 };
    // Sequence states handed to the main window: a store follows the RAM write.
    enum SequenceState : uint { StoreExternalPending = 1, StoreInternalPending = 2 };

    CentralWidget(TargetSet *targetSet, QWidget *parent, MorvikComm *link);
    ~CentralWidget() override;

    // Lamp state (0 undefined, 1 green, 2 red) of memory `id`; -1 for an unknown id.
    int readLampState(int id) const;
    int writeLampState(int id) const;
    // The lamps themselves, for what they show; null for an unknown id.
    const QLabel *readLamp(int id) const;
    const QLabel *writeLamp(int id) const;

    QTabWidget *tabWidget() const { return m_tabs; }
    TabSettings *settingsPage() const { return m_settings; }
    TabCalibrationData *calibrationPage() const { return m_calibration; }
    TabFluidData *fluidPage() const { return m_fluid; }
    TabCAN *canPage() const { return m_can; }
    TabFirmwareUpdate *firmwarePage() const { return m_firmware; }
    TabMasterSettings *masterSettingsPage() const { return m_masterSettings; }
    // True when the last connection loss cut off a write sequence (its lamps have turned red).
    bool writeCutOffByLoss() const { return m_writeCutOffByLoss; }

    // The tag of a project file line ("$1000:" gives 1000), -1 for a line without one.
    static int getFileIDfromLine(QString line);

    // An answer the running read-back (a verification or a comparison) uses; true when used up here.
    bool takeReadBack(unsigned int id, const unsigned char *body);
    // A store into `memory` was acknowledged: its lamp waits for the read-back. False when none
    // could start (no connection); the caller then reports the store as before.
    bool verifyStore(int memory);
    // A plain "Write RAM" waits for its read-back before the RAM lamp turns green.
    bool holdsRamLamp() const { return m_verifyRamWrite; }
    // The last RAM write acknowledgement of "Write RAM" is in: true when its read-back has started.
    bool verifyRamWrite();
    bool readBackRunning() const { return m_readBack.active(); }
    // The view of the last comparison; null before the first.
    CompareDialog *compareDialog() const { return m_compareDialog; }

signals:
    // A read-back after a write has ended; `ok` when the memory holds what was written.
    void sig_writeVerified(int memory, bool ok, const QString &message);
    void sig_LiveRunStart();
    void sig_LiveRunStop();
    void sig_StartSimulation();
    void sig_StopSimulation();
    void sig_simulationStoppedOnTarget(qv__pc_link__force_measurement_data_t forceDataIN);
    void sig_LiveData(qv__pc_link__live_data_t liveDataIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);
    void sig_CalibData(qv__pc_link__calib_table_t calibTableIN);
    void sig_FluidData(qv__pc_link__fluid_table_t fluidTableIN);
    // Lower-case c on purpose: the name the window's wiring and the pages' peers know.
    void sig_Calibconfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_fillTargetSetWithFluidData(qv__pc_link__fluid_table_t fluidTable);
    void sig_fillTargetSetWithCalibData(qv__pc_link__calib_table_t calibTable);
    void sig_fillTargetSetWithCalibConfig(qv__pc_link__calib_config_t calibConfig);
    void sig_fillTargetSetWithHwConfig(qv__pc_link__hardware_config_t hwConfig);
    void sig_FWUpdateResponse(qv__pc_link__result_t *result);
    void sig_setState(uint state);
    // A target has connected: restore the simulation panel from the forcing active on it.
    void sig_SetForceData();
    // A page's message for the status bar (time 0: until replaced).
    void sig_showStatus(const QString &text, int ms);

public slots:
    void readTarget();
    void WriteAllToTarget();
    void WriteToPickoff();
    void internalWrite();
    void externalWrite();
    void RamWrite();
    void internalRead();
    void externalRead();
    void RamRead();

    void setStateRead(int ID, int state);
    void setStateWrite(int ID, int state);
    void catchReleaseTabs(bool enable);
    void ConnectionLost();
    void activateSigForce();

    void setMethod(uint32_t methodIN);
    void setSelectionActiveFluid(uint32_t activeIndex);
    void setSelectionActiveCalib(uint32_t activeIndex);
    void setAlpha(float alphaIN);
    void setFlowtypeSelection(uint32_t flowTypeIN);
    void setTempOffset(float tempOffsetIN);
    void setUpdateRate(float updateRateIN);
    void setMinFreq(float minFreqIN);
    void setMinFlow(float minFlowLimitIN);
    void setFlowFreqScaling(float freqmin, float freqmax, float flowmin, float flowmax);
    void setFlowVoltScaling(float Voltmin, float Voltmax, float flowmin, float flowmax);
    void setTempVoltScaling(float voltmin, float voltmax, float tempmin, float tempmax);
    void setCalibSource(uint32_t calibSourceIN);
    void setAIVList(qv__pc_link__ain_t_table_entry_t *aivTable, uint32_t nrEntriesIN);

    void writeToProjectFile(QString fileName);
    void readFromProjectFile(QString fileName);
    void openHelpFile();
    void printPDF();
    // The factory pages are no tabs of the everyday page set; experts open them by key.
    void openMasterSettingsPage();
    void openFirmwarePage();
    // Reads the converter's RAM afresh and shows where it differs from the working copy.
    void compareWithTarget();

private:
    enum Button {
        ButtonRead, ButtonWrite, ButtonWritePickoff, ButtonReadRam, ButtonReadInt, ButtonReadExt,
        ButtonWriteRam, ButtonWriteInt, ButtonWriteExt, ButtonHelp, ButtonPrint, ButtonCount
    };

    void createPages();
    void createButtons();
    void buildLayout();
    void wireButtons();
    void wirePages();
    void wireSettingsPage();

    bool isConnected() const;
    void reportNoConnection(bool withDebugLine);
    // False (with a message and a red lamp) while the connected converter's hardware
    // configuration has not arrived: a write would send device fields that are not its own.
    bool hardwareConfigReady();
    void stopLiveRun();
    // Queues one request of a sequence; its own answer comes back to sequenceAnswered.
    int queue(quint32 id, const void *body = nullptr);
    void sequenceAnswered(const LinkReply &reply);
    // Bytes of all requests the link took.
    int queueAll(const QVector<SequenceRequest> &requests);
    void setBusy(bool waitCursor);
    // The buttons that start a sequence are off while one runs or the firmware page holds them.
    void updateSequenceButtons();
    // Stores a lamp look; false for an unknown memory id or state.
    bool setLamp(std::array<QLabel *, 4> &lamps, int id, int state);
    void showRead(int memory, LampState state);
    void showWrite(int memory, LampState state);
    bool startReadBack(int memory);
    void finishReadBack();
    void finishVerification();

    MorvikComm *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
    QTabWidget *m_tabs = nullptr;
    TabSettings *m_settings = nullptr;
    TabCalibrationData *m_calibration = nullptr;
    TabFluidData *m_fluid = nullptr;
    TabCAN *m_can = nullptr;
    TabFirmwareUpdate *m_firmware = nullptr;
    TabMasterSettings *m_masterSettings = nullptr;
    std::array<QPushButton *, ButtonCount> m_buttons{};
    // Indexed by memory id 1..3; slot 0 unused.
    std::array<QLabel *, 4> m_readLamps{};
    std::array<QLabel *, 4> m_writeLamps{};
    // What the running sequence still waits for; a loss tells from it what was cut off.
    SequenceProgress m_progress;
    bool m_writeCutOffByLoss = false;
    bool m_firmwareHoldsButtons = false;
    // The fluid page is held disabled while the compensation is "Basic", not only during a read.
    bool m_fluidHeldByCompensation = false;
    QMetaObject::Connection m_forceRestore;
    QMetaObject::Connection m_forceRestoreOnce;

    QPushButton *m_compareButton = nullptr;
    CompareDialog *m_compareDialog = nullptr;
    ReadBack m_readBack;
    bool m_comparing = false;
    // What the last RAM write sent, compared with what is read back after it.
    TargetSet m_sent;
    bool m_storeFromSequence = false;
    bool m_verifyRamWrite = false;
    // Pauses among the RAM write acknowledgements: a converter that restarted meanwhile.
    AnswerSilence m_writeSilence;
};
