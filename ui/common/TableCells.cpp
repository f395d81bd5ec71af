#include "ui/common/TableCells.h"

#include <QTableWidget>

#include "ui/common/QtText.h"

bool TableCells::currentText(const QTableWidget* table, int column, qk::core::String* text) {
    const int row = table->currentRow();
    const QTableWidgetItem* item = row >= 0 && row < table->rowCount() ? table->item(row, column) : nullptr;
    if (item == nullptr) {
        return false;
    }
    *text = fromQString(item->text());
    return true;
}
