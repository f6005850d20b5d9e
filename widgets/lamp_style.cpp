#include "widgets/lamp_style.h"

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
    return QStringLiteral("QLabel { border-image: url(:/undef.png) 0 0 0 0 stretch;}");
}

void setLamp(QLabel *lamp, LampState state)
{
    // Setting a style sheet restyles the label even when it is the same; a READ lights each lamp often.
    const QString style = lampStyleSheet(state);
    if (lamp->styleSheet() != style)
        lamp->setStyleSheet(style);
    lamp->setProperty("lampState", int(state));
}
