/*
 * Neither function looks at its window; the status always reads as closed.
 */
#include "gui/ui/input_method.h"

bool input_method_open(QWidget*)
{
    return false;
}

void set_input_method_open(QWidget*, bool) {}
