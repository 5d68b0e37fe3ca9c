// "通信ログ": the communication trace in a window of its own, next to the main window and
// the dialogs: every frame sent and every reply received, as the link records them (the last
// 10,000 lines), one row each, with "保存" (to a text file) and "クリア". It opens at the
// newest line; Esc closes it.
#pragma once

#include <QWidget>

#include "core/link/link_trace.h"

class QListWidget;
class UserInterface;

class TraceWindow : public QWidget {
    Q_OBJECT
public:
    TraceWindow(tqz::LinkTrace& trace, UserInterface& ui, QWidget* parent = nullptr);
    ~TraceWindow() override;

    QListWidget* view() const { return view_; }
    // The rows as shown, one line each.
    QString shown_text() const;

    // "保存": the lines to a text file the operator chooses (UTF-8, one line each).
    void save();
    // "クリア": the trace starts again empty.
    void clear();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void append(const std::string& line);

    tqz::LinkTrace& trace_;
    UserInterface& ui_;
    QListWidget* view_ = nullptr;
};
