/*
 * Builds and asks yes/no questions, and words the two that come before encodes are ended.
 * ask_yes_no() makes the box, then either hands it to the installed answerer or runs it modally,
 * so both get the same box. The answerer is a single slot for the whole process and stays in place
 * until it is set again.
 */
#include "app/question_box.h"

#include "app/log_category.h"

#include <QCoreApplication>
#include <QPushButton>

namespace torvix {

namespace {

QuestionAnswerer& answerer() {
    static QuestionAnswerer a;
    return a;
}

}  // namespace

std::unique_ptr<QMessageBox> make_question_box(QWidget* parent, const QString& title,
                                               const QString& text) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(title);
    // With Qt's automatic detection a text that holds tags would be shown as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Only the labels change; the buttons keep their standard identity, by which ask_yes_no()
    // finds them.
    box->button(QMessageBox::Yes)->setText(QCoreApplication::translate("QuestionBox", "是"));
    box->button(QMessageBox::No)->setText(QCoreApplication::translate("QuestionBox", "否"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    const auto box = make_question_box(parent, title, text);
    // An empty std::function tests false. Whatever the answerer returns other than Yes counts as a
    // no.
    if (answerer()) {
        return answerer()(*box) == QMessageBox::Yes;
    }
    box->exec();
    const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
    qCInfo(log_app).noquote() << "asked:" << text << "-" << (yes ? "yes" : "no");
    return yes;
}

void set_question_answerer(QuestionAnswerer a) {
    answerer() = std::move(a);
}

QString stop_question_text(int encoding) {
    return QCoreApplication::translate("QuestionBox", "正在压缩 %n 个文件，确定停止吗？", nullptr,
                                       encoding);
}

// translate() fills %n and leaves %1 to arg(): with encoding 2 and rows 10, the text names 2 files
// being encoded and 10 leaving the list.
QString clear_question_text(int encoding, int rows) {
    // The clear takes every row, finished ones too: the question says so, not only the stop.
    return QCoreApplication::translate(
               "QuestionBox",
               "正在压缩 %n 个文件。清空会停止压缩，并移除列表中的全部 %1 个文件"
               "（不会删除磁盘上的文件），确定清空吗？",
               nullptr, encoding)
        .arg(rows);
}

}  // namespace torvix
