// The simulator listening on loopback and the program started in the TCP/IP client role with
// it as its one host, connected through the client dialog. Dialog tests open their dialogs
// on app->dialogs(); an open dialog takes the device's answers, as in the program.
#pragma once

#include <memory>

#include <QString>

#include "gui/app/application.h"
#include "sim_runner.h"
#include "test_environment.h"

struct SimClient {
    // False (with the reason in `error`) when the simulator or the connection did not come up.
    bool start(const QStringList& sim_arguments = {});

    // Waits until the simulator has logged `count` frames in all; the last of them, or a text
    // saying what is missing.
    QString frame(int count) const;

    TestEnvironment env;
    std::unique_ptr<SimRunner> sim;
    std::unique_ptr<Application> app;
    QString error;
};
