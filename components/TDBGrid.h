#pragma once

#include <QTableView>

// A data grid over a table model. The model is its data set, open while it
// holds rows; the current row is the record and the current column the
// selected field.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    bool dataSetOpen() const;
    int fieldCount() const;
    int currentRecord() const;

    int selectedIndex() const;
    // Ignores a column outside the model.
    void setSelectedIndex(int column);

    // Move one record within the data set; at either end nothing moves.
    // Throw EDatabaseError while the data set is closed.
    void priorRecord();
    void nextRecord();

private:
    void moveToRecord(int row);
};
