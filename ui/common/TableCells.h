#pragma once

#include "core/String.h"

class QTableWidget;

// Texts of the pages' and dialogs' tables. GUI thread only.
class TableCells {
public:
    // The text in the column of the table's current row; false, text
    // untouched, without a current row (or an item there). An empty text is a
    // text: a schedule may have an empty name.
    static bool currentText(const QTableWidget* table, int column, qk::core::String* text);
};
