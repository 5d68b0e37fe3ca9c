// A small table that shows all its rows and columns without scrolling: its columns take the
// width of their contents and its height that of its rows, up to `max_rows` rows (a longer
// table scrolls from there on). The window it is in grows to hold it.
#pragma once

class QTableWidget;

void fit_table_to_contents(QTableWidget* table, int max_rows = 16);
