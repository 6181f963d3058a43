#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A file name box with a button that opens a file dialog with a filter.
class FileNameEdit final : public QWidget {
    Q_OBJECT
public:
    explicit FileNameEdit(QWidget* parent = nullptr);

    QString fileName() const;
    void setFileName(const QString& name);
    // Filter in "Description|*.a;*.b|..." form.
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    QLineEdit* lineEdit() const { return m_edit; }

    // "Soportados (txt/html/pdf/doc)|*.txt;*.html" -> Qt's "Soportados (txt/html/pdf/doc) (*.txt *.html)" lines.
    static QString qtFilter(const QString& filter);

private:
    void browse();

    QLineEdit* m_edit;
    QToolButton* m_button;
    QString m_filter;
};
