#include "app/window_style.h"

namespace torvix {

QString window_style_sheet() {
    return QStringLiteral(R"(
QToolTip { background: #ffffff; color: #1e293b; border: 1px solid #cbd5e1; padding: 5px 9px;
           font-size: 12px; border-radius: 0px; }
QWidget#central { background: #f4f6fb; }
QLabel { color: #1f2937; }
QLabel#panelheader { font-size: 15px; font-weight: 800; color: #1e2a44; }
QLabel#scopenote { font-size: 11.5px; color: #94a3b8; font-weight: 600; }
QFrame#card, QFrame#panel, QFrame#footer { background: #ffffff; border: 1px solid #e8ecf5;
                                           border-radius: 16px; }
QLabel#hint { color: #9aa6b8; font-size: 11px; }
QLabel#hintmuted { color: #c8cfdb; font-size: 11px; }
QLabel#fieldlabel { color: #475569; font-weight: 600; font-size: 12.5px; }
QCheckBox { font-size: 13.5px; color: #334155; font-weight: 600; spacing: 8px; padding: 2px 0px; }
QCheckBox::indicator { width: 20px; height: 20px; border-radius: 6px; border: 1.5px solid #cbd5e1;
                       background: #ffffff; }
QCheckBox::indicator:checked { background: #6366f1; border: 1.5px solid #6366f1;
                               image: url(:/torvix/tick.png); }
QCheckBox::indicator:focus { border: 2px solid #1e1b4b; }
QCheckBox:disabled { color: #c3cad6; }
QCheckBox:disabled:checked { color: #4a5168; }
QCheckBox:disabled:!checked { color: #c4ccd8; }
QCheckBox::indicator:disabled { background: #f7f9fc; border: 1.5px solid #e6eaf3; }
QCheckBox::indicator:disabled:checked { background: #a5a8e0; border: 1.5px solid #a5a8e0;
                                        image: url(:/torvix/tick.png); }
QComboBox, QSpinBox, QDoubleSpinBox, QLineEdit { min-height: 34px; max-height: 34px;
    border: 1px solid #e2e8f0; border-radius: 10px; padding: 0px 10px; font-size: 13px;
    background: #ffffff; color: #1f2937; }
QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QLineEdit:focus {
    border: 1.5px solid #6366f1; }
QComboBox:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QLineEdit:disabled {
    background: #f4f6fb; color: #6b7480; border: 1px solid #eef1f7; }
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button,
QDoubleSpinBox::down-button { subcontrol-origin: border; width: 22px; border: none;
    background: transparent; }
QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-position: top right;
    margin-top: 3px; }
QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-position: bottom right;
    margin-bottom: 3px; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { width: 0px; height: 0px;
    border-left: 4px solid rgba(255, 255, 255, 0); border-right: 4px solid rgba(255, 255, 255, 0);
    border-bottom: 5px solid #64748b; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { width: 0px; height: 0px;
    border-left: 4px solid rgba(255, 255, 255, 0); border-right: 4px solid rgba(255, 255, 255, 0);
    border-top: 5px solid #64748b; }
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off, QDoubleSpinBox::up-arrow:disabled,
QDoubleSpinBox::up-arrow:off { border-bottom-color: #cbd5e1; }
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off, QDoubleSpinBox::down-arrow:disabled,
QDoubleSpinBox::down-arrow:off { border-top-color: #cbd5e1; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; border: none;
    width: 22px; }
QComboBox::down-arrow { width: 0px; height: 0px; border-left: 5px solid rgba(255, 255, 255, 0);
    border-right: 5px solid rgba(255, 255, 255, 0); border-top: 6px solid #64748b; }
QComboBox::down-arrow:on { border-top-color: #4f46e5; }
QComboBox::down-arrow:disabled { border-top-color: #cbd5e1; }
QComboBox QAbstractItemView { background: #ffffff; border: 1px solid #e2e8f0; border-radius: 12px;
    padding: 6px; font-size: 13px; outline: none; }
QComboBox QAbstractItemView::item { min-height: 30px; padding: 4px 10px; border-radius: 8px;
    margin: 1px 4px; }
QComboBox QAbstractItemView::item:hover { background: #eef2ff; color: #3730a3; }
QComboBox QAbstractItemView::item:selected { background: #eef2ff; color: #3730a3;
    font-weight: 600; }
QTableWidget, QTableView { background: #ffffff; border: none; gridline-color: #f1f4fa;
    font-size: 13px; color: #1f2937; }
QTableWidget::item, QTableView::item { padding: 6px 8px; }
QTableWidget::item:hover, QTableView::item:hover { background: #f5f7ff; }
QTableWidget::item:selected, QTableView::item:selected,
QTableWidget::item:selected:hover, QTableView::item:selected:hover { background: #6366f1;
    color: #ffffff; }
QHeaderView::section { background: #fafbfe; color: #1e2a44; font-weight: 700; padding: 11px;
    border: none; border-bottom: 1px solid #eceff6; }
QDialog { background: #ffffff; }
QProgressBar { border: none; border-radius: 7px; background: #eef1f7; }
QProgressBar::chunk { border-radius: 7px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #8b5cf6, stop:1 #6366f1); }
QScrollArea { border: none; background: transparent; }
QScrollBar:vertical { border: none; background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: #d9dfeb; border-radius: 4px; min-height: 30px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none;
    background: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QMenu { background: #ffffff; border: 1px solid #e8ecf5; border-radius: 12px; padding: 6px; }
QMenu::item { padding: 7px 22px 7px 14px; border-radius: 8px; font-size: 12.5px; color: #334155; }
QMenu::item:selected { background: #eef0ff; color: #4f46e5; }
QMenu::item:disabled { color: #c3cad6; }
QMenu::separator { height: 1px; background: #eef1f7; margin: 5px 10px; }
QLineEdit#flatfield { background: #f4f6fb; border: 1px solid #f4f6fb; border-radius: 10px;
    padding: 0px 12px; min-height: 38px; max-height: 38px; color: #1f2937; font-size: 13px; }
QLineEdit#flatfield:focus { background: #f4f6fb; border: 1px solid #f4f6fb; }
QLabel#floatToast { background: rgba(30, 42, 68, 94%); color: #ffffff; border-radius: 14px;
    padding: 11px 22px; font-size: 13px; font-weight: 700; }
QLabel#infoSection { color: #4f46e5; font-size: 12px; font-weight: 800; letter-spacing: 0.5px; }
QLabel#infoKey { color: #8a97ab; font-size: 12px; font-weight: 600; }
QLabel#infoVal { color: #1f2937; font-size: 12.5px; font-weight: 600; }
QLabel#infoLog { color: #475569; font-size: 12px; background: #f1f4fa; border-radius: 8px;
    padding: 6px 8px; }
QFrame#infoCard { background: #fafbfe; border: 1px solid #eef1f7; border-radius: 14px; }
)");
}

QString toolbar_button_style() {
    return QStringLiteral(
        "QPushButton{background:#ffffff;border:1px solid #e2e8f0;border-radius:10px;"
        "padding:8px 14px;font-weight:600;color:#334155;font-size:12.5px;}"
        "QPushButton:hover{border:1px solid #6366f1;color:#4f46e5;background:#f8f9ff;}"
        "QPushButton:focus{outline:none;border:2px solid #4f46e5;padding:7px 13px;color:#4f46e5;"
        "background:#eef2ff;}");
}

}  // namespace torvix
