#pragma once

#include "link/device_records.h"

#include <QGroupBox>

#include <array>

class TargetLink;
class QCheckBox;
class QLineEdit;
class QPushButton;
struct TargetSet;

// "Master Code": the function code as seven check boxes and as a hexadecimal number, written to the
// target (RAM, then internal flash) on request.
class GroupMasterCode : public QGroupBox
{
    Q_OBJECT
public:
    GroupMasterCode(const QString &title, TargetLink *link, TargetSet *targetSet, QWidget *parent = nullptr);

    unsigned int code() const { return m_code; }

signals:
    void SelectionChanged(int sender, bool enabled);
    void masterSettingsChanged(unsigned int code);

public slots:
    void HybridChanged(bool enabled);
    void AnalogInputChanged(bool enabled);
    void PT100Changed(bool enabled);
    void FiveCurvesChanged(bool enabled);
    void SmartFunctionChanged(bool enabled);
    void CANChanged(bool enabled);
    void CurrentOutputChanged(bool enabled);
    void calcCode(int bit, bool enabled);
    // Kept as the page's peers know it ("lE" for line edit, "tipped" for typed).
    void lECodeTipped(const QString &text);
    void writeMasterSettings();
    void setCodeFromTarget(qv__pc_link__hardware_config_t hwConfigIN);

private:
    struct Bit {
        quint32 value;
        QCheckBox *box;
    };

    void setEditColour(const char *styleSheet);

    TargetLink *m_link = nullptr;
    TargetSet *m_targetSet = nullptr;
    unsigned int m_code = 0;
    // In the order the typed code sets them.
    std::array<Bit, 7> m_bits{};
    QLineEdit *m_codeEdit = nullptr;
    QPushButton *m_writeButton = nullptr;
};
