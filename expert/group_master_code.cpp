/*
 * Shows the master code both as seven check boxes and as a hexadecimal edit, keeps the two in
 * step, and writes the code to the target. Each box's toggled signal goes through its own slot,
 * which emits SelectionChanged with that box's bit. calcCode then folds the bit into m_code and
 * rewrites the edit. Every change of the edit's text is parsed again, re-checks the boxes and
 * colours the edit. Writing merges m_code into the shared hardware configuration and queues the
 * set and a flash store.
 */
#include "expert/group_master_code.h"

#include "calc/master_code.h"
#include "expert/expert_log.h"
#include "link/message_catalogue.h"
#include "link/target_link.h"
#include "link/target_set.h"
#include "widgets/message_boxes.h"
#include "widgets/request_refused.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kCodeEditMaxWidthPx = 30;
constexpr int kWriteButtonMaxWidthPx = 300;
constexpr int kBoxFontPt = 10;
// Edit colours: red means the text cannot be parsed, yellow means not yet written, green means
// written to or loaded from the target.
const char *const kRed = "QLineEdit {background-color: red;}";
const char *const kYellow = "QLineEdit {background-color: yellow;}";
const char *const kGreen = "QLineEdit {background-color: lightgreen;}";

} // namespace

GroupMasterCode::GroupMasterCode(const QString &title, TargetLink *link, TargetSet *targetSet, QWidget *parent)
    : QGroupBox(title, parent), m_link(link), m_targetSet(targetSet)
{
    QFont bold(QStringLiteral("Arial"), kBoxFontPt);
    bold.setBold(true);
    const auto makeBox = [&](const QString &text, const char *name) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(name));
        box->setFont(bold);
        return box;
    };
    QCheckBox *smart = makeBox(tr("Smart Function"), "chkSmartFunction");
    QCheckBox *five = makeBox(tr("5 Curves"), "chkFiveCurves");
    QCheckBox *pt100 = makeBox(tr("PT 100"), "chkPt100");
    QCheckBox *analog = makeBox(tr("Analog Input"), "chkAnalogInput");
    QCheckBox *hybrid = makeBox(tr("Tellarc"), "chkTellarc");
    QCheckBox *can = makeBox(tr("CAN"), "chkCan");
    QCheckBox *current = makeBox(tr("4-20mA"), "chkCurrentOutput");
    // Pairs each bit value with its box; lECodeTipped walks this array to check the boxes from a
    // typed code.
    m_bits = {{{MasterCode::kSmartFunction, smart},
               {MasterCode::kFiveCurves, five},
               {MasterCode::kAnalogInput, analog},
               {MasterCode::kHybrid, hybrid},
               {MasterCode::kPt100, pt100},
               {MasterCode::kCan, can},
               {MasterCode::kCurrentOutput, current}}};

    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName(QStringLiteral("leCode"));
    m_codeEdit->setMaximumWidth(kCodeEditMaxWidthPx);
    m_writeButton = new QPushButton(tr("Write Master-Code"), this);
    m_writeButton->setFont(bold);
    m_writeButton->setMaximumWidth(kWriteButtonMaxWidthPx);

    auto *column = new QVBoxLayout(this);
    // Only the display uses this order; it differs from the order in m_bits.
    for (QCheckBox *box : {smart, five, pt100, analog, hybrid, can, current})
        column->addWidget(box);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("CODE:"), this));
    row->addWidget(m_codeEdit);
    row->addWidget(m_writeButton);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();

    connect(hybrid, &QCheckBox::toggled, this, &GroupMasterCode::HybridChanged);
    connect(analog, &QCheckBox::toggled, this, &GroupMasterCode::AnalogInputChanged);
    connect(pt100, &QCheckBox::toggled, this, &GroupMasterCode::PT100Changed);
    connect(five, &QCheckBox::toggled, this, &GroupMasterCode::FiveCurvesChanged);
    connect(smart, &QCheckBox::toggled, this, &GroupMasterCode::SmartFunctionChanged);
    connect(can, &QCheckBox::toggled, this, &GroupMasterCode::CANChanged);
    connect(current, &QCheckBox::toggled, this, &GroupMasterCode::CurrentOutputChanged);
    // The signal and the slot live on the same object in one thread, so calcCode runs before the
    // box's toggle returns.
    connect(this, &GroupMasterCode::SelectionChanged, this, &GroupMasterCode::calcCode);
    // Every change of the text, typed or from a box, re-colours the edit: a code not yet written is yellow.
    connect(m_codeEdit, &QLineEdit::textChanged, this, &GroupMasterCode::lECodeTipped);
    connect(m_writeButton, &QPushButton::clicked, this, &GroupMasterCode::writeMasterSettings);
}

void GroupMasterCode::HybridChanged(bool enabled) { emit SelectionChanged(int(MasterCode::kHybrid), enabled); }
void GroupMasterCode::AnalogInputChanged(bool enabled) { emit SelectionChanged(int(MasterCode::kAnalogInput), enabled); }
void GroupMasterCode::PT100Changed(bool enabled) { emit SelectionChanged(int(MasterCode::kPt100), enabled); }
void GroupMasterCode::FiveCurvesChanged(bool enabled) { emit SelectionChanged(int(MasterCode::kFiveCurves), enabled); }
void GroupMasterCode::SmartFunctionChanged(bool enabled) { emit SelectionChanged(int(MasterCode::kSmartFunction), enabled); }
void GroupMasterCode::CANChanged(bool enabled) { emit SelectionChanged(int(MasterCode::kCan), enabled); }
void GroupMasterCode::CurrentOutputChanged(bool enabled) { emit SelectionChanged(int(MasterCode::kCurrentOutput), enabled); }

void GroupMasterCode::calcCode(int bit, bool enabled)
{
    m_code = MasterCode::withBit(m_code, quint32(bit), enabled);
    // setText emits textChanged, so lECodeTipped runs next and re-checks the boxes. Boxes already
    // in the right state emit no toggled, which ends the round.
    m_codeEdit->setText(MasterCode::formatCode(m_code));
}

void GroupMasterCode::setEditColour(const char *styleSheet)
{
    m_codeEdit->setStyleSheet(QLatin1String(styleSheet));
}

void GroupMasterCode::lECodeTipped(const QString &text)
{
    quint32 typed = 0;
    // Text that parseCode rejects leaves m_code and the boxes as they were; only the colour shows
    // the problem.
    if (!MasterCode::parseCode(text, &typed)) {
        setEditColour(kRed);
        return;
    }
    // Each box that changes runs calcCode, so the code and the edit follow the typed value.
    for (const Bit &bit : m_bits)
        bit.box->setChecked((typed & bit.value) != 0);
    // Yellow is set last because each box toggled above rewrites the edit and re-enters this slot.
    setEditColour(kYellow);
}

void GroupMasterCode::writeMasterSettings()
{
    if (!m_link || !m_link->isConnected()) {
        MessageBoxes::noConnection(this);
        qCDebug(lcExpert) << "no connection to target";
        return;
    }
    if (!m_link->hardwareConfigArrived()) {
        MessageBoxes::hardwareConfigMissing(this);
        return;
    }
    qv__pc_link__hardware_config_t &hw = m_targetSet->hwConfig;
    // storeCode takes the master code already held as well as m_code, so the stored word is built
    // from both.
    hw.masterCode = MasterCode::storeCode(hw.masterCode, m_code);
    // No store without the configuration before it; a refused store is said as well.
    if (m_link->queueRequest(MSG_HW_CONFIG_SET, &hw) < 0
        || m_link->queueRequest(MSG_CALIB_FLUID_DATA_TO_FLASH, nullptr) < 0) {
        reportRefusedRequest(this);
        return;
    }
    // Green and the signal follow only once both requests are queued; the page uses the signal to
    // switch its volt/ampere labels.
    setEditColour(kGreen);
    emit masterSettingsChanged(m_code);
}

void GroupMasterCode::setCodeFromTarget(qv__pc_link__hardware_config_t hwConfigIN)
{
    // Only the low byte of the master code is shown and edited here.
    const quint32 code = hwConfigIN.masterCode & 0xFFu;
    // Going through lECodeTipped first checks the boxes from the loaded value. Their toggles run
    // calcCode and rewrite the edit, and the lines below then overwrite that text.
    lECodeTipped(QString::number(code, 16));
    // The blocker stops the final setText from re-entering lECodeTipped, which would turn the edit
    // yellow again.
    const QSignalBlocker blocker(m_codeEdit);
    // A low byte above 0x7F sets no boxes; the edit still shows what the target holds.
    m_code = code;
    m_codeEdit->setText(MasterCode::formatCode(code));
    setEditColour(kGreen);
    // Ends one level of override cursor if one is active; with none active, nothing is restored.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
