#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QPropertyAnimation>

// An on/off toggle drawn as a track with a circular thumb that slides between the two states.
class Switch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset)
public:
    explicit Switch(QWidget *parent = nullptr);
    Switch(const QBrush &accent, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    int offset() const { return m_offset; }
    void setOffset(int offset);
    // Sets the state from code: the thumb slides as on a click and `clicked` is emitted.
    void setChecked(bool checked);
    QColor thumbColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kThumbDiameterPx = 16;
    static constexpr int kMarginPx = 3;
    static constexpr int kTrackRadiusPx = 8;
    static constexpr int kAnimationMs = 120;

    int offFor() const;
    int onFor() const;
    void slideTo(bool checked);

    QBrush m_accent{QColor(QStringLiteral("#cd5533"))};
    QBrush m_thumbOff{QColor(QStringLiteral("#d5d5d5"))};
    int m_offset = 0;
    QPropertyAnimation *m_animation = nullptr;
};
