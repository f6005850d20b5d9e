/*
 * Draws and animates a two-state toggle. The thumb's centre x is the `offset` property. A
 * QPropertyAnimation drives it between offFor() and onFor(), and setOffset turns each new value
 * into a repaint. Clicks go through QAbstractButton's own toggling, and then mouseReleaseEvent
 * starts the slide; setChecked does the same from code and also emits clicked. resizeEvent snaps
 * the thumb without animation, because the on position depends on the width.
 */
#include "tables/switch.h"

#include <QMouseEvent>
#include <QPainter>

Switch::Switch(QWidget *parent)
    : QAbstractButton(parent), m_animation(new QPropertyAnimation(this, "offset", this))
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(kAnimationMs);
    m_offset = offFor();
}

Switch::Switch(const QBrush &accent, QWidget *parent) : Switch(parent)
{
    m_accent = accent;
    m_thumbOff = QBrush(QColor(QStringLiteral("#a1a1a1")));
}

QSize Switch::sizeHint() const
{
    // At the constants this is 38 by 22 px: two thumbs plus margins wide, one thumb plus margins
    // high.
    return QSize(2 * (kThumbDiameterPx + kMarginPx), kThumbDiameterPx + 2 * kMarginPx);
}

void Switch::setOffset(int offset)
{
    m_offset = offset;
    update();
}

int Switch::offFor() const
{
    return kThumbDiameterPx / 2 + kMarginPx;
}

int Switch::onFor() const
{
    // At the hint width of 38, the thumb centre travels from 11 to 27 px.
    return width() - kThumbDiameterPx / 2 - kMarginPx;
}

void Switch::slideTo(bool checked)
{
    // Stopping first and starting from the current offset lets a reversal mid-slide turn back from
    // where the thumb is.
    m_animation->stop();
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(checked ? onFor() : offFor());
    m_animation->start();
}

void Switch::setChecked(bool checked)
{
    QAbstractButton::setChecked(checked);
    slideTo(checked);
    // clicked is emitted even when the state did not change.
    emit clicked(checked);
}

QColor Switch::thumbColor() const
{
    if (!isEnabled())
        return QColor(QStringLiteral("#BDBDBD"));
    return isChecked() ? m_accent.color() : m_thumbOff.color();
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect()).adjusted(kMarginPx, kMarginPx, -kMarginPx, -kMarginPx);
    if (isEnabled()) {
        painter.setBrush(isChecked() ? m_accent : QBrush(Qt::black));
        painter.setOpacity(isChecked() ? 0.5 : 0.38);
    } else {
        painter.setBrush(Qt::black);
        painter.setOpacity(0.12);
    }
    painter.drawRoundedRect(track, kTrackRadiusPx, kTrackRadiusPx);
    painter.setOpacity(1.0);
    painter.setBrush(thumbColor());
    const qreal top = (height() - kThumbDiameterPx) / 2.0;
    painter.drawEllipse(QRectF(m_offset - kThumbDiameterPx / 2.0, top, kThumbDiameterPx, kThumbDiameterPx));
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    // The base class toggles and emits clicked; the thumb follows.
    QAbstractButton::mouseReleaseEvent(event);
    slideTo(isChecked());
}

void Switch::enterEvent(QEvent *event)
{
    setCursor(Qt::PointingHandCursor);
    QAbstractButton::enterEvent(event);
}

void Switch::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_offset = isChecked() ? onFor() : offFor();
}
