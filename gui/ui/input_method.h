// The title editor turns the input method on while it is open and back to what it was when it
// closes. Qt has no portable call for an input method's open status (it belongs to the
// platform's input method, which the operator switches), so both operations do nothing here,
// in this one place.
#pragma once

class QWidget;

// The open status of the input method of `window`'s input context; false where it cannot be
// read.
bool input_method_open(QWidget* window);

// Sets that open status (does nothing where it cannot be set).
void set_input_method_open(QWidget* window, bool open);
