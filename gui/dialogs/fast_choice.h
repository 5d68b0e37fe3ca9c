// "高速" of a dialog's run: a check box that paces the run by the replies (the next step goes
// once the reply to the one before has been handled; see tqz::paces_by_replies). The
// operator's choice is kept per kind of dialog in the preferences file under "fast_<Class>"
// ("fast_TitleDialog": "1" on, "0" off), read when the dialog opens and written when the box
// is ticked or cleared. A missing key or any other value is off.
#pragma once

#include <QString>

class PreferencesWriter;
class QCheckBox;
class QWidget;

// "fast_TitleDialog": the key of the choice of `dialog`'s kind.
QString fast_choice_key(const QWidget* dialog);

// The check box (object name "fast", accessible name "高速") of `dialog`, a child of it,
// showing the stored choice. Make it next to the button it changes, so that Tab reaches it
// there.
QCheckBox* make_fast_check_box(QWidget* dialog, const PreferencesWriter& preferences);
