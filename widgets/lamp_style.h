#pragma once

#include <QString>

class QLabel;

// The three looks of a status lamp: undefined before any result, green success, red failure.
enum class LampState { Undefined = 0, Success = 1, Failure = 2 };

QString lampStyleSheet(LampState state);
void setLamp(QLabel *lamp, LampState state);
