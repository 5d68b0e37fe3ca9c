// The size of a small dialog: that of its contents, at least as wide as its caption needs
// (the window manager draws the caption beside the window's icon and buttons), and fixed, so
// that the dialog does not stretch into odd layouts.
#pragma once

class QDialog;

// Called once the dialog's controls are laid out.
void fix_dialog_size(QDialog* dialog);
