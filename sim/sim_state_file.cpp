/*
 * Converts SimNonVolatile to and from a fixed-size little-endian image: an 8-byte magic, a 32-bit
 * format version, the flash and EEPROM records, 68 bytes of NUL-padded firmware text, and a CRC-32
 * over all of the preceding bytes. deserialise checks the size and magic, then the version, then
 * the checksum, before it copies anything into the state. load reads one byte more than the fixed
 * size so that a longer file fails the size check, and save writes through QSaveFile, whose
 * temporary file is renamed into place only on commit.
 */
#include "sim/sim_state_file.h"

#include "link/frame_codec.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

constexpr char kMagic[8] = {'P', 'E', 'L', 'M', 'S', 'I', 'M', '1'};
constexpr quint32 kFormatVersion = 1;
constexpr int kFirmwareTextBytes = 68;
// For a record of S bytes the file is 84 + 2S bytes, so the assertion holds only for an even S.
constexpr int kFileBytes = 8 + 4 + 2 * int(sizeof(SimConfiguration)) + kFirmwareTextBytes + 4;
static_assert(kFileBytes % 4 == 0, "the checksum runs over whole words");

void appendLe32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

quint32 readLe32(const char *p)
{
    const auto *b = reinterpret_cast<const quint8 *>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

} // namespace

namespace SimStateFile {

QByteArray serialise(const SimNonVolatile &state)
{
    QByteArray out(kMagic, sizeof(kMagic));
    appendLe32(out, kFormatVersion);
    out += recordToBytes(state.flash);
    out += recordToBytes(state.eeprom);
    // At most 67 bytes are kept, so at least one NUL always follows; a 10-byte text gets 58 NULs.
    QByteArray text = state.firmwareText.left(kFirmwareTextBytes - 1);
    text.append(kFirmwareTextBytes - text.size(), '\0');
    out += text;
    appendLe32(out, linkCrc32(out));
    return out;
}

bool deserialise(const QByteArray &bytes, SimNonVolatile &state, QString &error)
{
    // The size is checked first, so memcmp never reads past the end of a short buffer.
    if (bytes.size() != kFileBytes || std::memcmp(bytes.constData(), kMagic, sizeof(kMagic)) != 0) {
        error = QStringLiteral("not a pelmar-sim state file");
        return false;
    }
    if (readLe32(bytes.constData() + 8) != kFormatVersion) {
        error = QStringLiteral("state file format %1 is not supported").arg(readLe32(bytes.constData() + 8));
        return false;
    }
    // The checksum covers the magic, the version, both records and the text.
    if (linkCrc32(bytes.left(kFileBytes - 4)) != readLe32(bytes.constData() + kFileBytes - 4)) {
        error = QStringLiteral("state file is damaged (checksum mismatch)");
        return false;
    }
    const char *p = bytes.constData() + 12;
    state.flash = recordFromBytes<SimConfiguration>(p);
    p += sizeof(SimConfiguration);
    state.eeprom = recordFromBytes<SimConfiguration>(p);
    p += sizeof(SimConfiguration);
    // The text ends at its first NUL, or after 68 bytes if there is none.
    state.firmwareText = QByteArray(p, int(qstrnlen(p, kFirmwareTextBytes)));
    return true;
}

bool load(const QString &path, SimNonVolatile &state, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Reading kFileBytes + 1 bytes lets a file that is too long fail the size check in
    // deserialise.
    if (!deserialise(file.read(kFileBytes + 1), state, error)) {
        error = QStringLiteral("%1: %2").arg(path, error);
        return false;
    }
    return true;
}

bool save(const QString &path, const SimNonVolatile &state, QString &error)
{
    QSaveFile file(path);
    // A short write or a failed commit leaves any existing file unchanged, since QSaveFile
    // discards its temporary file unless commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(serialise(state)) != kFileBytes || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace SimStateFile
