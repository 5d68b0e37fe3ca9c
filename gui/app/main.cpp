// tqz470nrv: the configuration program of the TQZ-470NRV video character superimposer.
#include <memory>

#include <QApplication>

#include "app/app_font.h"
#include "app/app_images.h"
#include "app/application.h"
#include "app/main_window.h"
#include "app/qt_translation.h"
#include "ui/qt_user_interface.h"

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tqz470nrv"));
    QApplication::setDesktopFileName(QStringLiteral("tqz470nrv"));  // the installed desktop entry
    QApplication::setWindowIcon(program_icon());
    // The program ends through its exit path only, never because a box was the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    apply_application_font();
    install_qt_translation(qt);

    auto application = std::make_unique<Application>(std::make_unique<QtUserInterface>());
    if (!application->start())
        return 0;
    QObject::connect(application->main_window(), &MainWindow::exit_accepted, &qt, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return QApplication::exec();
}
