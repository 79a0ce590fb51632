#include "properties_list.h"

#include <QHeaderView>

#include <array>

namespace orvane {

namespace {
struct Row {
    const char* object;
    const char* placeholder;
};
// The row order is the interface: values are addressed by row index.
constexpr std::array<Row, 13> kRows = {{
    {"Bit10(Dropframe)", "-"},
    {"Bit11(Colorframe)", "-"},
    {"Bit27", "-"},
    {"Bit43", "-"},
    {"Bit58", "-"},
    {"Bit59", "-"},
    {"Frame Rate", "-fps"},
    {"Threshold", "-Bits"},
    {"Audio Device", "-"},
    {"Sampling Rate", "-Hz"},
    {"Direction", "-"},
    {"Outputs", "-"},
    {"Signal", "-"},
}};
}  // namespace

PropertiesList::PropertiesList(QWidget* parent) : QTableWidget(parent) {
    setObjectName("PropertiesList");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting would move the rows away from the indexes that callers use.
    setSortingEnabled(false);
    setShowGrid(false);  // grid lines come with the rows
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultSectionSize(18);
}

void PropertiesList::InsertColumns() {
    // The columns must exist before their labels and widths are set.
    setColumnCount(2);
    setHorizontalHeaderLabels({"Object", "Value"});
    setColumnWidth(0, 110);
    setColumnWidth(1, 200);
    FillPropertyRows();
}

bool PropertiesList::FillPropertyRows() {
    // setItem needs existing rows. The table owns the items and deletes those it replaces, so a
    // second fill puts the placeholders back.
    setRowCount(static_cast<int>(kRows.size()));
    for (int i = 0; i < static_cast<int>(kRows.size()); ++i) {
        setItem(
            i, 0,
            new QTableWidgetItem(QString::fromLatin1(kRows[static_cast<std::size_t>(i)].object)));
        setItem(i, 1,
                new QTableWidgetItem(
                    QString::fromLatin1(kRows[static_cast<std::size_t>(i)].placeholder)));
    }
    setShowGrid(true);
    return false;
}

void PropertiesList::SetPropertyValue(int row, std::string_view text) {
    // A value for an unknown row, or one sent before the rows exist, is dropped.
    if (QTableWidgetItem* cell = item(row, 1)) {
        cell->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

QString PropertiesList::Value(int row) const {
    const QTableWidgetItem* cell = item(row, 1);
    return cell != nullptr ? cell->text() : QString();
}

}  // namespace orvane
