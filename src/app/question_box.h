#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace torvix {

// A yes/no question: the question icon, the title, the text as plain text, "是" and "否" with
// "否" as the default (Enter and Esc both leave things as they are), above other windows.
std::unique_ptr<QMessageBox> make_question_box(QWidget* parent, const QString& title,
                                               const QString& text);

// Shows the question and waits for the answer; true only for "是". A closed box is a no.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);

// Tests answer the question through this instead of the user: it gets the box as it would be
// shown and returns the button to press. Empty (the default): the box is shown.
using QuestionAnswerer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void set_question_answerer(QuestionAnswerer answerer);

// The question before a close ends `encoding` encodes.
QString stop_question_text(int encoding);
// The question before a clear ends `encoding` encodes and empties the list of its `rows`.
QString clear_question_text(int encoding, int rows);

}  // namespace torvix
