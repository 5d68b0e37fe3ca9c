// Grabs the main window and the date and time dialog into DIR/main-window.png and
// DIR/date-time-dialog.png. Run it under Xvfb (xvfb-run -a gui_screenshots docs) so that the
// pictures show the real platform with the program's font.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

#include "app/app_font.h"
#include "dialogs/device/date_time_dialog.h"
#include "app/main_window.h"
#include "test_environment.h"

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    apply_application_font();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    TestEnvironment env;
    env.use_tcp(0);
    auto app = env.start_application();
    if (!app)
        return 1;
    MainWindow* window = app->main_window();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(300);
    if (!window->grab().save(out + QStringLiteral("/main-window.png")))
        return 1;

    DateTimeDialog dialog(app->dialogs(), window, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 58)));
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    QTest::qWait(300);
    if (!dialog.grab().save(out + QStringLiteral("/date-time-dialog.png")))
        return 1;
    return 0;
}
