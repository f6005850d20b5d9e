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
    if (result.code > HexOk || result.code < HexNoFlashData || result.text.isEmpty())
        std::abort();
    // A refusal always says what is wrong.
    if (result.code != HexOk && result.code != HexNoMemory && result.detail.isEmpty())
        std::abort();
    if (image.size() != kFirmwareImageBytes)
        std::abort();
    // An accepted file put something other than erased flash into the image.
    if (result.code == HexOk && image.count(char(0xFF)) == image.size())
        std::abort();
    return 0;
}
