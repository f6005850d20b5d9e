#include "app/application_entry.h"
#include "app/launch_options.h"
#include "app/support_log.h"
#include "app/translations.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Nothing here draws with OpenGL; on X11 the platform would still load a GL driver (with Mesa,
    // all of LLVM: about half of the resident memory). A user's own setting is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmar+"));

    Translations::install(&app);

    const LaunchOptions options = LaunchOptions::parse(QApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "pelmar: %s\nTry 'pelmar --help'.\n", qPrintable(options.error));
        return 2;
    }
    if (options.showHelp) {
        std::fputs(qPrintable(LaunchOptions::helpText()), stdout);
        return 0;
    }
    // A missing log folder must not keep the tool from starting; the lines still reach stderr.
    if (!SupportLog::install(SupportLog::defaultDirectory()))
        std::fprintf(stderr, "pelmar: cannot write the log file in %s\n", qPrintable(SupportLog::defaultDirectory()));
    if (options.trace)
        SupportLog::enableFrameTrace();
    const int status = runPelmar(options);
    SupportLog::uninstall();
    return status;
}
