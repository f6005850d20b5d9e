/*
 * Defines the live view's logging category, pelmar.live.
 */
#include "live/live_log.h"

Q_LOGGING_CATEGORY(lcLive, "pelmar.live")
