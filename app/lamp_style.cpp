/*
 * Turns a LampState into a stylesheet that stretches a green, red or neutral image over a QLabel.
 * setLamp also stores the state as the integer dynamic property lampState.
 */
#include "app/lamp_style.h"

#include <QLabel>
#include <QVariant>

QString lampStyleSheet(LampState state)
{
    switch (state) {
    case LampState::Success:
        return QStringLiteral("QLabel { border-image: url(:/green.png) 0 0 0 0 stretch;}");
    case LampState::Failure:
        return QStringLiteral("QLabel { border-image: url(:/red.png) 0 0 0 0 stretch;}");
    case LampState::Undefined:
        break;
    }
    // Undefined, and any value outside the enum, gets the neutral image.
    return QStringLiteral("QLabel { border-image: url(:/undef.png) 0 0 0 0 stretch;}");
}

void setLamp(QLabel *lamp, LampState state)
{
    lamp->setStyleSheet(lampStyleSheet(state));
    lamp->setProperty("lampState", int(state));
}
