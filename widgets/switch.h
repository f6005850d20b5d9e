#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QColor>

class QPropertyAnimation;

// An on/off toggle drawn as a track with a round thumb; the thumb slides when the state changes.
class Switch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset)
public:
    static constexpr int kThumbDiameterPx = 16;
    static constexpr int kMarginPx = 3;
    static constexpr int kTrackRadiusPx = 8;
    static constexpr int kAnimationMs = 120;

    explicit Switch(QWidget *parent = nullptr);
    // A switch in another accent colour.
    Switch(const QBrush &accent, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    int offset() const { return m_offset; }
    void setOffset(int offset);

    // Slides the thumb and announces the change with clicked(), as a click would.
    void setChecked(bool checked);

    QBrush accent() const { return m_accent; }
    // The thumb's colour in the current state (enabled, on or off), as painted.
    QColor thumbColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int offOffset() const;
    int onOffset() const;
    void slideTo(bool checked);

    QBrush m_accent{QColor(QStringLiteral("#cd5533"))};
    QColor m_thumbOff{QStringLiteral("#d5d5d5")};
    int m_offset = 0;
    QPropertyAnimation *m_animation = nullptr;
};
