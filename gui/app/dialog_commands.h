// The dialogs that menu items and toolbar buttons open: one table from command id to the
// function that opens the dialog (gui/app/dialog_commands.cpp). A command without an entry
// opens nothing.
#pragma once

struct DialogContext;
class QWidget;

// Opens a dialog modally over `parent` and returns when it has ended.
using DialogOpener = void (*)(const DialogContext& context, QWidget* parent);

// The opener of command `id` (a menu item or a toolbar button), or null.
DialogOpener dialog_opener(int id);
