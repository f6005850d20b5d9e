/*
 * Builds one forcing row in its own group box: a name label, a value field sized for the widest
 * expected number, and a Simulate button, laid out horizontally. A click re-emits the field's
 * current text as ButtonSimulationClicked. The field's width is recomputed whenever the font or
 * style changes, and the parent group can widen the label so names line up across rows.
 */
#include "live/group_simulation_element.h"

#include "widgets/my_line_edit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
// The widest value a user types or a restore from the target fills in: six digits, sign, point.
const QString kWidestValue = QStringLiteral("-12.3456");
// QLineEdit's own horizontal text margin, on each side.
constexpr int kLineEditTextMarginPx = 2;
} // namespace

GroupSimulationElement::GroupSimulationElement(const QString &name, QWidget *parent)
    : QGroupBox(parent)
    , m_label(new QLabel(name, this))
    , m_value(new MyLineEdit(this))
    , m_button(new QPushButton(tr("Simulate"), this))
{
    // Fixed horizontal policies keep label and button at their own widths, so the layout does not
    // undo the label widening or the field's fixed width.
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fitValueField();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_value);
    layout->addWidget(m_button);

    connect(m_button, &QPushButton::clicked, this, &GroupSimulationElement::SimulationButtonClicked);
}

int GroupSimulationElement::labelWidthHint() const
{
    return m_label->sizeHint().width();
}

void GroupSimulationElement::setLabelWidth(int widthPx)
{
    // Never narrower than the label's own hint: a hint of 80 and a request of 60 give 80, so
    // asking for 0 still shows the full name.
    m_label->setFixedWidth(qMax(widthPx, labelWidthHint()));
}

void GroupSimulationElement::changeEvent(QEvent *event)
{
    // Base handling runs first, so the new font or style is already in effect when fitValueField()
    // measures.
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitValueField();
}

void GroupSimulationElement::fitValueField()
{
    QStyleOptionFrame option;
    option.initFrom(m_value);
    // The frame width comes from the current style, so the computed size includes the field's
    // border.
    option.lineWidth = m_value->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_value);
    const QFontMetrics metrics = m_value->fontMetrics();
    // One digit more leaves the cursor room without scrolling the first digit against the frame.
    const int textPx = metrics.horizontalAdvance(kWidestValue + QLatin1Char('0'));
    // Text width plus QLineEdit's 2 px margin on each side, one font line tall.
    const QSize text(textPx + 2 * kLineEditTextMarginPx, metrics.height());
    const QMargins margins = m_value->textMargins() + m_value->contentsMargins();
    // The style grows the content size into a full line-edit size with frame and padding; only the
    // width is fixed, and the height stays with the layout.
    const QSize field = m_value->style()->sizeFromContents(
        QStyle::CT_LineEdit, &option, text.grownBy(margins), m_value);
    m_value->setFixedWidth(field.width());
}

QString GroupSimulationElement::text() const
{
    return m_value->text();
}

void GroupSimulationElement::SimulationButtonClicked()
{
    emit ButtonSimulationClicked(m_value->text());
}

void GroupSimulationElement::clearLineEdit()
{
    m_value->clear();
}

void GroupSimulationElement::setText(QString text)
{
    m_value->setText(text);
}
