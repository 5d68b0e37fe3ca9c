// The version box: the icon, "TQZ470NRV Version 1.32" and OK.
#pragma once

#include <QDialog>

class VersionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit VersionDialog(QWidget* parent = nullptr);

    static QString version_line();

    void reject() override;
};
