/*
 * Defines both shell categories; the response trace suppresses debug messages by default.
 */
#include "services/app_log.h"

Q_LOGGING_CATEGORY(lcApp, "pelmar.app")
Q_LOGGING_CATEGORY(lcResponseTrace, "pelmar.app.responses", QtInfoMsg)
