#pragma once

#include "link/device_records.h"

#include <QWidget>

class TargetLink;
class QComboBox;
class QLineEdit;
class Switch;
struct TargetSet;

// The "CAN" page: CAN output on or off, its 11-bit identifier and its bit rate. Edits land in the
// target set's calibration configuration and reach the target with the next write.
class TabCAN : public QWidget
{
    Q_OBJECT
public:
    TabCAN(TargetLink *link, TargetSet *targetSet, QWidget *parent = nullptr);

    TargetLink *link() const { return m_link; }
    TargetSet *targetSet() const { return m_targetSet; }
    Switch *canSwitch() const { return m_switch; }

signals:
    void sig_CalibConfig(qv__pc_link__calib_config_t calibConfigIN);
    void sig_HWConfig(qv__pc_link__hardware_config_t hwConfigIN);

public slots:
    void switchClicked();
    void onCanIdDecimalTextChanged(const QString &text);
    // "Heximal" is kept as the page's peers know the slot, not a slip to fix.
    void onCanIdHeximalTextChanged(const QString &text);
    void onBaudrateChanged(int index);
    void setCANConfigFromTarget(qv__pc_link__calib_config_t calibConfigIN);
    void setUpGUIforMasterCode(qv__pc_link__hardware_config_t hwConfigIN);

private:
    void identifierTyped(const QString &text, int base, QLineEdit *other);
    void colourEdits(const char *styleSheet);
    int baudIndex() const;

    TargetLink *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
    Switch *m_switch = nullptr;
    QLineEdit *m_decimal = nullptr;
    QLineEdit *m_hex = nullptr;
    QComboBox *m_baud = nullptr;
    bool m_rewriting = false;
    // False while the edits are red: nothing of canSettings changes then, not even the bit rate.
    bool m_identifierValid = true;
    // A loaded bit-rate index outside the list is kept as the target holds it.
    int m_loadedBaudIndex = 0;
};
