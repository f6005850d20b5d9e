/*
 * A group box whose two radio buttons choose normal or black LED mode, with a button that writes
 * the choice to the target. Clicking a radio button only updates the mode word. Writing merges
 * that word into the hardware configuration shared through the target set, then queues a
 * configuration set followed by a flash store. setLEDModefromTarget works the other way: it reads
 * the black-mode bit from a received configuration into the mode word and the buttons.
 */
#include "expert/group_led_mode.h"

#include "calc/master_code.h"
#include "expert/expert_log.h"
#include "link/message_catalogue.h"
#include "link/target_link.h"
#include "link/target_set.h"
#include "widgets/message_boxes.h"
#include "widgets/request_refused.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

GroupLEDMode::GroupLEDMode(const QString &title, TargetLink *link, TargetSet *targetSet, QWidget *parent)
    : QGroupBox(title, parent), m_link(link), m_targetSet(targetSet)
{
    m_normal = new QRadioButton(tr("Normal Mode"), this);
    m_normal->setObjectName(QStringLiteral("rbNormalMode"));
    m_black = new QRadioButton(tr("Black Mode"), this);
    m_black->setObjectName(QStringLiteral("rbBlackMode"));
    // Normal starts checked, which matches m_mode's initial 0.
    m_normal->setChecked(true);
    auto *write = new QPushButton(tr("Write LED mode"), this);
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_normal);
    row->addWidget(m_black);
    row->addWidget(write);
    row->addStretch();
    row->setAlignment(Qt::AlignTop);
    // released comes only from user interaction, not from setChecked. So loading from the target
    // never runs this slot, and setLEDModefromTarget sets m_mode itself.
    connect(m_normal, &QRadioButton::released, this, &GroupLEDMode::LEDModechanged);
    connect(m_black, &QRadioButton::released, this, &GroupLEDMode::LEDModechanged);
    connect(write, &QPushButton::clicked, this, &GroupLEDMode::writeLEDMode);
}

void GroupLEDMode::LEDModechanged()
{
    m_mode = m_black->isChecked() ? MasterCode::kLedBlackMode : 0;
}

void GroupLEDMode::writeLEDMode()
{
    if (!m_link || !m_link->isConnected()) {
        MessageBoxes::noConnection(this);
        return;
    }
    if (!m_link->hardwareConfigArrived()) {
        MessageBoxes::hardwareConfigMissing(this);
        return;
    }
    // This is a reference, so the merged master code also stays in the target set's copy that
    // later writes send.
    qv__pc_link__hardware_config_t &hw = m_targetSet->hwConfig;
    hw.masterCode = MasterCode::storeLedMode(hw.masterCode, m_mode);
    qCDebug(lcExpert) << "LED mode written, masterCode" << Qt::hex << hw.masterCode;
    // No store without the configuration before it; a refused store is said as well.
    if (m_link->queueRequest(MSG_HW_CONFIG_SET, &hw) < 0
        || m_link->queueRequest(MSG_CALIB_FLUID_DATA_TO_FLASH, nullptr) < 0)
        reportRefusedRequest(this);
}

void GroupLEDMode::setLEDModefromTarget(qv__pc_link__hardware_config_t hwConfigIN)
{
    const bool black = (hwConfigIN.masterCode & MasterCode::kLedBlackMode) != 0;
    m_mode = black ? MasterCode::kLedBlackMode : 0;
    (black ? m_black : m_normal)->setChecked(true);
}
