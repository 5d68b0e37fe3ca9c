// tqz470nrv: the configuration program of the TQZ-470NRV video character superimposer.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "gui/app/app_font.h"
#include "gui/app/app_images.h"
#include "gui/app/application.h"
#include "gui/app/main_window.h"
#include "gui/app/program_arguments.h"
#include "gui/app/qt_translation.h"
#include "gui/ui/qt_user_interface.h"

namespace {

std::vector<std::string> arguments_after_the_name(int argc, char* argv[])
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// --help and --version: printed, and the program ends (0); a wrong argument: said, 2.
int answer(const ProgramArguments& parsed)
{
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tqz470nrv: %s\nTry 'tqz470nrv --help'.\n", parsed.error.c_str());
        return 2;
    }
    std::fputs(parsed.help ? program_help_text().c_str() : program_version_text().c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Answered before Qt looks for a display.
    const std::vector<std::string> raw = arguments_after_the_name(argc, argv);
    if (asks_help_or_version(raw))
        return answer(parse_program_arguments(raw));

    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tqz470nrv"));
    QApplication::setApplicationVersion(QStringLiteral(TQZ_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("tqz470nrv"));  // the installed desktop entry
    // QApplication has taken its own options out of argc and argv.
    const ProgramArguments parsed = parse_program_arguments(arguments_after_the_name(argc, argv));
    if (!parsed.error.empty() || parsed.help || parsed.version)
        return answer(parsed);

    QApplication::setWindowIcon(program_icon());
    // The program ends through its exit path only, never because a box was the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    apply_application_font();
    install_qt_translation(qt);

    auto application = std::make_unique<Application>(std::make_unique<QtUserInterface>());
    if (!application->start(parsed.file))
        return 0;
    QObject::connect(application->main_window(), &MainWindow::exit_accepted, &qt, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return QApplication::exec();
}
