#include "app/application_entry.h"
#include "app/launch_options.h"
#include "app/translations.h"
#include "services/support_log.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Help, version and a wrong command line are answered before the application object exists:
    // they must work over SSH and in a plain shell, where no display can be opened.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "pelmar: %s\nTry 'pelmar --help'.\n", qPrintable(options.error));
        return 2;
    }
    if (options.showHelp) {
        // The parser's help text needs an application object; a core one opens no display.
        QCoreApplication core(argc, argv);
        std::fputs(qPrintable(LaunchOptions::helpText()), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::fputs(qPrintable(LaunchOptions::versionText()), stdout);
        return 0;
    }

    // Nothing here draws with OpenGL; on X11 the platform would still load a GL driver (with Mesa,
    // all of LLVM: about half of the resident memory). A user's own setting is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmar+"));
    QApplication::setApplicationVersion(QStringLiteral(PELMAR_VERSION));

    Translations::install(&app);

    // A missing log folder must not keep the tool from starting; the lines still reach stderr.
    if (!SupportLog::install(SupportLog::defaultDirectory()))
        std::fprintf(stderr, "pelmar: cannot write the log file in %s\n", qPrintable(SupportLog::defaultDirectory()));
    SupportLog::logStart(arguments);
    if (options.trace)
        SupportLog::enableFrameTrace();
    const int status = runPelmar(options);
    SupportLog::uninstall();
    return status;
}
