/*
 * Builds the CAN page: an on/off switch, the identifier as twin decimal and hexadecimal edits, and
 * a bit-rate list. Typing in either edit parses the text and mirrors it into the other edit under
 * the m_rewriting guard. It then colours both edits and, when the value is valid, encodes
 * identifier and bit-rate index into the target set's calibration configuration. The switch sets
 * the enable flag and the edits' enabled state. Two signals bring received configurations back in:
 * the calibration one loads the values in green, and the hardware one enables the page only if the
 * master code has the CAN bit.
 */
#include "expert/tab_can.h"

#include "calc/can_settings.h"
#include "calc/master_code.h"
#include "link/target_set.h"
#include "widgets/switch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const char *const kRed = "QLineEdit {background-color: red;}";
const char *const kYellow = "QLineEdit {background-color: yellow;}";
const char *const kGreen = "QLineEdit {background-color: lightgreen;}";
constexpr int kEditWidthPx = 80;
constexpr int kHexDigits = 3;

// Three digits, as the hexadecimal edit takes them.
QString hexText(quint32 value)
{
    // Pads to three digits, so 5 gives "005" and 2047 gives "7ff"; only the typed-decimal path
    // upper-cases the result.
    return QStringLiteral("%1").arg(value, kHexDigits, 16, QLatin1Char('0'));
}

} // namespace

TabCAN::TabCAN(TargetLink *link, TargetSet *targetSet, QWidget *parent)
    : QWidget(parent), m_link(link), m_targetSet(targetSet)
{
    setObjectName(QStringLiteral("TabCAN"));
    auto *group = new QGroupBox(this);
    m_switch = new Switch(group);
    m_switch->setObjectName(QStringLiteral("switchCan"));
    m_switch->setText(tr("CAN Output"));
    m_decimal = new QLineEdit(QStringLiteral("0"), group);
    m_decimal->setObjectName(QStringLiteral("leCanIdDec"));
    // The pattern limits input to four decimal digits, not to 2047, so larger values still reach
    // identifierTyped and range is judged by parseIdentifier's inRange.
    m_decimal->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{4}$")), m_decimal));
    m_decimal->setPlaceholderText(tr("DEC (0 ... 2047)"));
    m_decimal->setToolTip(tr("DEC (0 ... 2047)"));
    m_decimal->setMaximumWidth(kEditWidthPx);
    m_hex = new QLineEdit(QStringLiteral("000"), group);
    m_hex->setObjectName(QStringLiteral("leCanIdHex"));
    // Three hex digits go up to 0xFFF, beyond the range the placeholder names, so here too
    // parseIdentifier decides the range.
    m_hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{3}$")), m_hex));
    m_hex->setPlaceholderText(tr("HEX (0x000 ... 0x7FF)"));
    m_hex->setToolTip(tr("HEX (0x000 ... 0x7FF)"));
    m_hex->setMaximumWidth(kEditWidthPx);
    m_baud = new QComboBox(group);
    m_baud->setObjectName(QStringLiteral("cbBaudrate"));
    m_baud->addItems(CanSettings::baudRateItems());

    auto *grid = new QGridLayout(group);
    grid->addWidget(m_switch, 0, 0);
    grid->addWidget(new QLabel(tr("CAN Output"), group), 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("CAN ID:"), group), 1, 0);
    grid->addWidget(m_decimal, 1, 1);
    grid->addWidget(new QLabel(tr("0x"), group), 1, 2, Qt::AlignRight);
    grid->addWidget(m_hex, 1, 3);
    grid->addWidget(new QLabel(tr("Baudrate:"), group), 2, 0);
    grid->addWidget(m_baud, 2, 1, 1, 3);
    grid->setColumnStretch(4, 1);

    auto *column = new QVBoxLayout(this);
    column->addWidget(group);
    column->addStretch();

    connect(m_switch, &Switch::clicked, this, &TabCAN::switchClicked);
    connect(m_decimal, &QLineEdit::textChanged, this, &TabCAN::onCanIdDecimalTextChanged);
    connect(m_hex, &QLineEdit::textChanged, this, &TabCAN::onCanIdHeximalTextChanged);
    // Uses the index-only overload; the -1 that loading may set also arrives here and the slot
    // ignores it.
    connect(m_baud, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TabCAN::onBaudrateChanged);
    connect(this, &TabCAN::sig_CalibConfig, this, &TabCAN::setCANConfigFromTarget);
    connect(this, &TabCAN::sig_HWConfig, this, &TabCAN::setUpGUIforMasterCode);
    // Off until the target says otherwise; the target set is not touched before that.
    for (QWidget *w : std::initializer_list<QWidget *>{m_decimal, m_hex, m_baud})
        w->setEnabled(false);
}

int TabCAN::baudIndex() const
{
    const int index = m_baud->currentIndex();
    // A current index of -1 means no item is shown, as after loading an index outside the list;
    // the loaded index is then used so encoding keeps the target's value.
    return index >= 0 ? index : m_loadedBaudIndex;
}

void TabCAN::colourEdits(const char *styleSheet)
{
    m_decimal->setStyleSheet(QLatin1String(styleSheet));
    m_hex->setStyleSheet(QLatin1String(styleSheet));
}

void TabCAN::identifierTyped(const QString &text, int base, QLineEdit *other)
{
    // Set while this class writes an edit itself, so the mirrored text does not bounce back and
    // run the parse again.
    if (m_rewriting)
        return;
    quint32 value = 0;
    bool inRange = false;
    const bool parsed = CanSettings::parseIdentifier(text, base, &value, &inRange);
    if (parsed) {
        m_rewriting = true;
        // A decimal edit mirrors into hex and a hex edit into decimal. Mirroring happens before
        // the range check, so both edits show the same number even when both then turn red.
        other->setText(base == 16 ? QString::number(value) : hexText(value).toUpper());
        m_rewriting = false;
    }
    m_identifierValid = parsed && inRange;
    if (!m_identifierValid) {
        colourEdits(kRed);
        return;
    }
    colourEdits(kYellow);
    // Yellow marks an identifier held in the target set but not yet written to the target.
    m_targetSet->calibConfig.canSettings = CanSettings::encode(value, baudIndex());
}

void TabCAN::onCanIdDecimalTextChanged(const QString &text)
{
    identifierTyped(text, 10, m_hex);
}

void TabCAN::onCanIdHeximalTextChanged(const QString &text)
{
    identifierTyped(text, 16, m_decimal);
}

void TabCAN::onBaudrateChanged(int index)
{
    if (m_rewriting || index < 0)
        return;
    // Remembered even when nothing is stored, so baudIndex falls back to the latest choice if the
    // list shows no item.
    m_loadedBaudIndex = index;
    quint32 identifier = 0;
    bool inRange = false;
    // A red identifier is never stored, whether as typed or as a made-up one beside the new bit rate;
    // the bit rate follows once the identifier is valid again.
    if (!m_identifierValid || !CanSettings::parseIdentifier(m_decimal->text(), 10, &identifier, &inRange)
        || !inRange)
        return;
    m_targetSet->calibConfig.canSettings = CanSettings::encode(identifier, index);
}

void TabCAN::switchClicked()
{
    const bool on = m_switch->isChecked();
    m_decimal->setEnabled(on);
    m_hex->setEnabled(on);
    m_baud->setEnabled(on);
    m_targetSet->calibConfig.canEnable = on ? 1 : 0;
}

void TabCAN::setCANConfigFromTarget(qv__pc_link__calib_config_t calibConfigIN)
{
    m_switch->setChecked(calibConfigIN.canEnable == 1);
    const quint32 identifier = CanSettings::identifier(calibConfigIN.canSettings);
    m_loadedBaudIndex = CanSettings::baudIndex(calibConfigIN.canSettings);
    // The guard is held across all three updates, so neither textChanged nor the index change
    // writes canSettings back while values are loading.
    m_rewriting = true;
    m_decimal->setText(QString::number(identifier));
    m_hex->setText(hexText(identifier));
    // A stored index beyond the list shows no item, and m_loadedBaudIndex keeps the target's value
    // for baudIndex.
    m_baud->setCurrentIndex(m_loadedBaudIndex < m_baud->count() ? m_loadedBaudIndex : -1);
    m_rewriting = false;
    // The loaded identifier counts as valid without being parsed, so a later bit-rate change can
    // be stored with it.
    m_identifierValid = true;
    colourEdits(kGreen);
}

void TabCAN::setUpGUIforMasterCode(qv__pc_link__hardware_config_t hwConfigIN)
{
    // Disables the whole page, switch included, when the master code lacks the CAN bit.
    setEnabled((hwConfigIN.masterCode & MasterCode::kCan) != 0);
}
