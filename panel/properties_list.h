// The two-column properties list: the decoder's secondary readings in eleven fixed rows.
#pragma once

#include "panel_sinks.h"

#include <QTableWidget>

namespace orvane {

class PropertiesList final : public QTableWidget, public PropertySink {
  public:
    explicit PropertiesList(QWidget* parent = nullptr);

    // "Object" 110 pixels and "Value" 200 pixels; then the rows with their placeholders.
    void InsertColumns();
    // Adds the eleven rows; true if it stopped on a failure.
    bool FillPropertyRows();

    void SetPropertyValue(int row, std::string_view text) override;
    QString Value(int row) const;
};

}  // namespace orvane
