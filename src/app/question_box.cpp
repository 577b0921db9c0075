#include "app/question_box.h"

#include "app/log_category.h"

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
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box->button(QMessageBox::No)->setText(QStringLiteral("否"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    const auto box = make_question_box(parent, title, text);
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
    return QStringLiteral("正在压缩 %1 个文件，确定停止吗？").arg(encoding);
}

QString clear_question_text(int encoding, int rows) {
    // The clear takes every row, finished ones too: the question says so, not only the stop.
    return QStringLiteral(
               "正在压缩 %1 个文件。清空会停止压缩，并移除列表中的全部 %2 个文件"
               "（不会删除磁盘上的文件），确定清空吗？")
        .arg(encoding)
        .arg(rows);
}

}  // namespace torvix
