/*
 * Runs the checksum command line. It answers help, rejects a bad command or an empty file list,
 * and loads the checksum library once. It then stamps or checks each file in turn, choosing the
 * project or calibration call by the ".lin" ending. Results go to out, failures to err, and the
 * exit status becomes 1 once any file fails.
 */
#include "files/checksum_command.h"

#include "files/checksum_library.h"
#include "files/input_file.h"

#include <QTextStream>

namespace {

const char *const kUsage =
    "Usage: pelmar-checksum stamp|check FILE...\n"
    "       pelmar-checksum --help|--version\n"
    "  stamp  insert the checksum into each file (in place)\n"
    "  check  verify each file's checksum\n"
    "Files ending in .lin are project files; all others are calibration files.\n"
    "Only regular files of at most 16 MiB are read; a folder, device or pipe is a failed file.\n"
    "Exit status: 0 all files succeeded, 1 a file failed, 2 usage, 3 checksum library missing.\n";

// Far above any project or calibration file; the library reads the whole file into memory.
constexpr qint64 kChecksumInputLimitBytes = 16 * 1024 * 1024;

bool isProject(const QString &path)
{
    // The comparison ignores case, so "A.LIN" counts as a project file.
    return path.endsWith(QStringLiteral(".lin"), Qt::CaseInsensitive);
}

} // namespace

int ChecksumCommand::run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Help is given only when it is the sole argument.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return Success;
    }
    // A command word and at least one file are required.
    if (arguments.size() < 2 || (arguments[0] != "stamp" && arguments[0] != "check")) {
        err << kUsage;
        return Usage;
    }
    // The library is loaded before any file is touched, so a missing library fails the run with no
    // file changed.
    ChecksumLibrary library;
    if (!library.loaded) {
        err << "pelmar-checksum: checksum library missing (" << ChecksumLibrary::kLibraryFileName
            << " not found in " << ChecksumLibrary::installDirs().join(", ") << ")\n";
        return LibraryMissing;
    }
    const bool stamp = arguments[0] == "stamp";
    int status = Success;
    for (const QString &path : arguments.mid(1)) {
        // A non-empty text names why the file is refused before the library sees it.
        const QString unreadable = checkRegularFile(path, kChecksumInputLimitBytes);
        if (!unreadable.isEmpty()) {
            err << path << ": " << unreadable << '\n';
            status = FileFailed;
            // The remaining files are still processed; status stays at 1.
            continue;
        }
        int result;
        if (stamp)
            result = isProject(path) ? library.LIN_InsertChecksumIntoFile(path) : library.InsertChecksumIntoFile(path);
        else
            result = isProject(path) ? library.LIN_CheckChecksum(path) : library.CheckChecksum(path);
        // The library reports success as 0.
        if (result == 0) {
            out << path << ": " << (stamp ? "stamped" : "OK") << '\n';
        } else {
            err << path << ": " << library.errorText(result) << '\n';
            status = FileFailed;
        }
    }
    return status;
}
