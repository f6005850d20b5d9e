#pragma once

#include "link/target_set.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

// The requests that move the whole configuration between the target and a target set, in the order
// the target expects them. Every front end queues these lists; none builds its own.

struct SequenceRequest {
    quint32 id = 0;
    QByteArray body; // bodyLength(id) bytes
};

// Memory ids as SequenceProgress numbers them: 1 RAM, 2 external, 3 internal.

// All tables, then the hardware and the calibration configuration, from RAM.
QVector<SequenceRequest> ramReadRequests();
// The hardware and calibration configuration, then all tables, into RAM.
QVector<SequenceRequest> ramWriteRequests(const TargetSet &targetSet);
// The target-side copy into RAM from `memory` (0 for RAM or an unknown memory: nothing to copy).
quint32 loadRequestId(int memory);
// The target-side copy of RAM into `memory` (0 for RAM or an unknown memory).
quint32 storeRequestId(int memory);

// Read RAM, INT or EXT: the copy into RAM (if any) first, then the RAM read.
QVector<SequenceRequest> readSequence(int memory);
// Write RAM, INT or EXT: the RAM write, then the store (if any).
QVector<SequenceRequest> writeSequence(const TargetSet &targetSet, int memory);
