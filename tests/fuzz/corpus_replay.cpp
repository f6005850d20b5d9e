// Replays a fuzz target's seed corpus as an ordinary test, without libFuzzer.
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

// Each corpus file is handed to this entry point. It is linked in from the fuzz target, so the
// replay runs the same code that libFuzzer would.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: corpus_replay CORPUS_DIR\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Files only, sorted by name, so every run replays the corpus in the same order.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // An empty or missing corpus counts as a failure, not as zero passes.
    if (files.isEmpty()) {
        out << "no corpus files in " << dir.path() << "\n";
        return 1;
    }
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            out << "cannot read " << file.fileName() << "\n";
            return 1;
        }
        const QByteArray bytes = file.readAll();
        // The result is ignored. An input that crashes or aborts ends the process, so the count
        // below is printed only once every input has run.
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    }
    out << files.size() << " passed, 0 failed\n";
    return 0;
}
