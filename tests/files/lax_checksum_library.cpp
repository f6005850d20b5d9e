// A checksum library that stamps nothing and accepts every file: it lets tests reach what lies
// behind the checksum (the parser's own refusals) and a failing stamp.
#include "files/checksum/morvik_checksum.h"

namespace {
constexpr int kCannotStamp = 7;
}

int MorvikChecksum::InsertChecksumIntoFile(char *) { return kCannotStamp; }
int MorvikChecksum::LIN_InsertChecksumIntoFile(char *) { return kCannotStamp; }
int MorvikChecksum::InsertChecksumIntoNewFile(char *, char *) { return kCannotStamp; }
int MorvikChecksum::CalcChecksum(char *, unsigned int *) { return 0; }
int MorvikChecksum::CheckChecksum(char *) { return 0; }
int MorvikChecksum::LIN_CheckChecksum(char *) { return 0; }
int MorvikChecksum::GetErrorText(int, char *text)
{
    if (text)
        text[0] = '\0';
    return 0;
}
