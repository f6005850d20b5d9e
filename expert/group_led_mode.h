#pragma once

#include "link/device_records.h"

#include <QGroupBox>

class TargetLink;
class QRadioButton;
struct TargetSet;

// "LED Mode Settings": how the target drives its status LEDs, written to the target at once.
class GroupLEDMode : public QGroupBox
{
    Q_OBJECT
public:
    GroupLEDMode(const QString &title, TargetLink *link, TargetSet *targetSet, QWidget *parent = nullptr);

    quint32 modeWord() const { return m_mode; }

public slots:
    // Spellings kept as the page's peers know these slots ("changed", "from"), not slips.
    void LEDModechanged();
    void writeLEDMode();
    void setLEDModefromTarget(qv__pc_link__hardware_config_t hwConfigIN);

private:
    TargetLink *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
    QRadioButton *m_normal = nullptr;
    QRadioButton *m_black = nullptr;
    quint32 m_mode = 0;
};
