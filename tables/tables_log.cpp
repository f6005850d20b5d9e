/*
 * Defines the tables' logging category, switched on or off under the name "pelmar.tables".
 */
#include "tables/tables_log.h"

Q_LOGGING_CATEGORY(lcTables, "pelmar.tables")
