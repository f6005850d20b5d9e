#pragma once

#include "link/device_records.h"

#include <QWidget>

class MorvikComm;

// The firmware update page; the updater itself comes with the firmware tools.
class TabFirmwareUpdate : public QWidget
{
    Q_OBJECT
public:
    explicit TabFirmwareUpdate(MorvikComm *link, QWidget *parent = nullptr);

    MorvikComm *link() const { return m_link; }

signals:
    // true while an update runs: the central widget locks the tabs and buttons meanwhile.
    void sig_updateStart(bool running);
    void sig_ForceStopLiveRun();
    void sig_FWUpdateResponse(qv__pc_link__result_t *result);

private:
    MorvikComm *m_link = nullptr;
};
