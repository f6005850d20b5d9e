// Feeds arbitrary text to the firmware HEX loader and checks what it hands back.
#include "firmware/hex_loader.h"

#include <QBuffer>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("pelmar.firmware.debug=false"));
        return true;
    }();
    (void)quiet;

    QByteArray text(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QByteArray image;
    const HexLoadResult result = loadFirmwareHex(buffer, image);
    if (result.code > HexOk || result.code < HexNoMemory || result.text.isEmpty())
        std::abort();
    if (image.size() != kFirmwareImageBytes)
        std::abort();
    // Each accepted record has at least 11 characters, and only data records can drop bytes.
    if (result.code == HexOk && result.droppedBytes > quint64(size))
        std::abort();
    return 0;
}
