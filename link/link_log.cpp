/*
 * Defines the link's logging categories; the frame and search traces drop debug messages unless
 * enabled.
 */
#include "link/link_log.h"

Q_LOGGING_CATEGORY(lcLink, "pelmar.link")
Q_LOGGING_CATEGORY(lcFrames, "pelmar.link.frames", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSearchTrace, "pelmar.link.search", QtInfoMsg)
