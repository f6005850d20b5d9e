#pragma once

#include <QLoggingCategory>

// Firmware update: HEX loading, page writes, activation, restart wait.
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)
