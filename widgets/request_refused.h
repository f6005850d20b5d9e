#pragma once

#include "widgets/message_boxes.h"

#include <QCoreApplication>

// A request the link's full queue turned away: said once, so the user knows nothing was sent.
inline void reportRefusedRequest(QWidget *parent)
{
    MessageBoxes::critical(parent, QCoreApplication::translate("Expert", "Failure"),
                           QCoreApplication::translate("Expert", "The link to the converter is busy: nothing was "
                                                                 "sent. Please try again."));
}
