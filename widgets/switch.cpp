/*
 * Draws a checkable toggle as a rounded track with a circular thumb whose horizontal centre is
 * m_offset, exposed as the Qt property "offset". Each toggled signal starts a QPropertyAnimation
 * that moves offset from its current value to the on or off end, and each write repaints.
 * resizeEvent recomputes the resting offset whenever no animation runs, because the on end depends
 * on the width.
 */
#include "widgets/switch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

constexpr int kPreferredWidthPx = 38;
constexpr int kPreferredHeightPx = 22;
constexpr qreal kTrackOnOpacity = 0.5;
constexpr qreal kTrackOffOpacity = 0.38;
constexpr qreal kTrackDisabledOpacity = 0.12;
const QColor kDisabledThumb(QStringLiteral("#BDBDBD"));
const QColor kOtherAccentThumbOff(QStringLiteral("#a1a1a1"));

} // namespace

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The unchecked resting centre is the margin of 3 plus half of 16, which gives 11 px.
    m_offset = offOffset();
    m_animation = new QPropertyAnimation(this, "offset", this);
    m_animation->setDuration(kAnimationMs);
    connect(this, &QAbstractButton::toggled, this, &Switch::slideTo);
}

Switch::Switch(const QBrush &accent, QWidget *parent) : Switch(parent)
{
    m_accent = accent;
    m_thumbOff = kOtherAccentThumbOff;
}

QSize Switch::sizeHint() const
{
    return {kPreferredWidthPx, kPreferredHeightPx};
}

void Switch::setOffset(int offset)
{
    m_offset = offset;
    update();
}

void Switch::setChecked(bool checked)
{
    QAbstractButton::setChecked(checked);
    // clicked is emitted even when the state was already the requested one, so listeners hear
    // every call.
    emit clicked(checked);
}

QColor Switch::thumbColor() const
{
    if (!isEnabled())
        return kDisabledThumb;
    return isChecked() ? m_accent.color() : m_thumbOff;
}

int Switch::offOffset() const
{
    return kMarginPx + kThumbDiameterPx / 2;
}

int Switch::onOffset() const
{
    // qMax keeps the on end from falling left of the off end on narrow widths. At the 38 px hint,
    // 38 − 3 − 8 gives 27.
    return qMax(offOffset(), width() - kMarginPx - kThumbDiameterPx / 2);
}

void Switch::slideTo(bool checked)
{
    // Stopping first lets a reversal in mid-slide start from the thumb's current position instead
    // of jumping.
    m_animation->stop();
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(checked ? onOffset() : offOffset());
    m_animation->start();
}

void Switch::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // While the animation runs, it sets offset on each frame, so a value assigned here would be
    // overwritten at once.
    if (m_animation->state() != QAbstractAnimation::Running)
        m_offset = isChecked() ? onOffset() : offOffset();
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    const QRectF track = QRectF(rect()).adjusted(kMarginPx, kMarginPx, -kMarginPx, -kMarginPx);
    if (!isEnabled()) {
        painter.setBrush(Qt::black);
        painter.setOpacity(kTrackDisabledOpacity);
    } else if (isChecked()) {
        painter.setBrush(m_accent);
        painter.setOpacity(kTrackOnOpacity);
    } else {
        painter.setBrush(Qt::black);
        painter.setOpacity(kTrackOffOpacity);
    }
    painter.drawRoundedRect(track, kTrackRadiusPx, kTrackRadiusPx);

    painter.setOpacity(1.0);
    painter.setBrush(isEnabled() && isChecked() ? m_accent : QBrush(thumbColor()));
    const qreal radius = kThumbDiameterPx / 2.0;
    painter.drawEllipse(QPointF(m_offset, height() / 2.0), radius, radius);
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    setDown(false);
    setChecked(!isChecked());
    event->accept();
}
