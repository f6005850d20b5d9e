/*
 * Turns a message id into plain words for log readers. A response is folded back onto its request,
 * the request picks a phrase, and the phrase is prefixed with "answer to the" for a response or
 * "the" for a request.
 */
#include "link/message_words.h"

#include "link/message_catalogue.h"

QString messageWords(quint32 id)
{
    // Folding uses the 0x80 bit. For example, 0x88 becomes 8 and reads "answer to the calibration
    // table read".
    const quint32 request = isResponseId(id) ? id - kResponseBit : id;
    const char *words = nullptr;
    switch (request) {
    case MSG_GET_LIVE_DATA: words = "live data request"; break;
    case MSG_FORCE_MEASUREMENT_SET: words = "input forcing"; break;
    case MSG_GET_ID: words = "identification"; break;
    case MSG_HW_CONFIG_GET: words = "hardware configuration read"; break;
    case MSG_HW_CONFIG_SET: words = "hardware configuration write"; break;
    case MSG_CALIB_TABLE_GET: words = "calibration table read"; break;
    case MSG_CALIB_TABLE_SET: words = "calibration table write"; break;
    case MSG_FLUID_TABLE_GET: words = "fluid table read"; break;
    case MSG_FLUID_TABLE_SET: words = "fluid table write"; break;
    case MSG_CALIB_FLUID_DATA_TO_EEPROM: words = "store into the external memory"; break;
    case MSG_CALIB_FLUID_DATA_FROM_EEPROM: words = "copy from the external memory"; break;
    case MSG_CALIB_FLUID_DATA_TO_FLASH: words = "store into the internal memory"; break;
    case MSG_CALIB_FLUID_DATA_FROM_FLASH: words = "copy from the internal memory"; break;
    case MSG_CALIB_CONFIG_GET: words = "calibration configuration read"; break;
    case MSG_CALIB_CONFIG_SET: words = "calibration configuration write"; break;
    case MSG_FIRMWARE_UPDATE_WRITE_PAGE: words = "firmware page"; break;
    case MSG_FIRMWARE_UPDATE_ACTIVATE: words = "firmware activation"; break;
    // Unassigned ids, including 6 and 7 and their responses, print the id as given. For example,
    // 0x86 yields "unknown message 134".
    default: return QStringLiteral("unknown message %1").arg(id);
    }
    return isResponseId(id) ? QStringLiteral("answer to the %1").arg(QLatin1String(words))
                            : QStringLiteral("the %1").arg(QLatin1String(words));
}
