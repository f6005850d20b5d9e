/*
 * Defines the lcFiles logging category under the name "pelmar.files".
 */
#include "files/files_log.h"

Q_LOGGING_CATEGORY(lcFiles, "pelmar.files")
