#pragma once

#include <QLoggingCategory>

// Debug lines of the application shell: sequences, responses, connection changes.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
