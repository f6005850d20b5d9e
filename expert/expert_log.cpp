/*
 * Defines the logging category that the expert widgets write their debug output under.
 */
#include "expert/expert_log.h"

Q_LOGGING_CATEGORY(lcExpert, "pelmar.expert")
