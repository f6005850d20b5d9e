// A stand-in checksum library that accepts every file and leaves a mark when it is loaded.
// The tests plant it where an attacker could: the working directory and the library search path.
#include "files/checksum/morvik_checksum.h"

#include <cstdio>
#include <cstdlib>


int MorvikChecksum::InsertChecksumIntoFile(char *) { return 0; }
int MorvikChecksum::LIN_InsertChecksumIntoFile(char *) { return 0; }
int MorvikChecksum::InsertChecksumIntoNewFile(char *, char *) { return 0; }
int MorvikChecksum::CalcChecksum(char *, unsigned int *) { return 0; }
int MorvikChecksum::CheckChecksum(char *) { return 0; }
int MorvikChecksum::LIN_CheckChecksum(char *) { return 0; }
int MorvikChecksum::GetErrorText(int, char *) { return 0; }

__attribute__((constructor)) static void leaveMark()
{
    if (const char *marker = std::getenv("PELMAR_PLANTED_MARKER")) {
        if (FILE *file = std::fopen(marker, "w"))
            std::fclose(file);
    }
}
