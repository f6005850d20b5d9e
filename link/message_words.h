#pragma once

#include <QString>

// A request or response in the words a support log reader knows ("answer to the calibration table
// read"); the catalogue's QV__PC_LINK__... names stay for the trace.
QString messageWords(quint32 id);
