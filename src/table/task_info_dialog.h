#pragma once

#include "table/task_info.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace torvix {

// Everything known about one task's file, as section cards, with buttons to copy it all as
// text, to show the file in the file manager and to close. Built anew for every opening from a
// copy of the task, so rows reordered or removed meanwhile change nothing here.
class TaskInfoDialog : public QDialog {
    Q_OBJECT
public:
    // `est`: the measured estimates, read once while the dialog is built (none: the formula's).
    TaskInfoDialog(Task task, const BatchOptions& options, const RunState& run,
                   QWidget* parent = nullptr, const SizeEstimates* est = nullptr);

    const InfoDump& dump() const { return info_dump_; }
    QString copy_text() const;
    void copy_to_clipboard();
    void open_folder();

    // Test seam: the two path fields, whose object name belongs to the style sheet (so a test
    // cannot find them by name). The labels and buttons answer to their names.
    struct TestSeam {
        QLineEdit* path_field;
        QLineEdit* output_field;  // only when the task has an output path
    };
    TestSeam test_seam() const { return {path_field_, output_field_}; }

signals:
    // Feedback for the user: in the status line and floating, or floating only.
    void message(const QString& text);
    void float_message(const QString& text);

private:
    QWidget* info_section(const InfoSection& section);
    QWidget* path_card(const QString& path);
    static QLabel* info_key(const QString& text);
    static QLabel* info_val(const QString& text);

    QLabel* name_label_ = nullptr;
    QLabel* status_badge_ = nullptr;
    QLabel* missing_badge_ = nullptr;  // only when the file is gone
    QLineEdit* path_field_ = nullptr;
    QLineEdit* output_field_ = nullptr;
    QPushButton* btn_copy_ = nullptr;
    QPushButton* btn_open_ = nullptr;
    QPushButton* btn_close_ = nullptr;
    Task task_;
    bool exists_ = false;
    InfoDump info_dump_;
};

}  // namespace torvix
