/*
 * Builds two Qt style sheets as constant strings: one for a whole window and its children, one for
 * push buttons. Named colours are spliced in from the PAL_ macros of the palette header, so a
 * shade changes there and the shapes and sizes change here. Rules match by widget class, by state
 * and by object name, so renaming an object such as "card" or "infoKey" silently drops its look.
 * Neither function keeps state or takes input; the caller applies the returned text.
 */
#include "app/window_style.h"

#include "palette/palette.h"

namespace torvix {

// The QToolTip rule at the top uses the same colours, border, padding and font size as the
// TipPopup label's own sheet, so change both together to keep the two kinds of tooltip alike.
// Rules with an object name outrank plain class rules: QLineEdit#flatfield gets its 38px height
// although QLineEdit says 34px. Its focus rule repeats the resting colours, so this field shows no
// indigo border on focus. Min-height and max-height are set equal to fix a field's height, and
// must be changed as a pair.
QString window_style_sheet() {
    // The compiler joins the raw pieces and the PAL_ macros into one literal, so each macro must
    // itself be a string literal, and the text may not contain a closing bracket directly followed
    // by a double quote. Between rules of equal weight the later one wins: a checked, focused
    // check box keeps its indigo fill and tick but takes the 2px focus border. The arrows are
    // boxes of no size with thick borders: 4px left and right plus a 5px bottom border make an
    // upward triangle 8px wide and 5px high, so the disabled and off rules recolour only that one
    // border.
    return QStringLiteral(R"(
QToolTip { background: )" PAL_WHITE R"(; color: )" PAL_SLATE_800
                          R"(; border: 1px solid )" PAL_SLATE_300 R"(; padding: 5px 9px;
           font-size: 12px; border-radius: 0px; }
QWidget#central { background: )" PAL_SLATE_L97 R"(; }
QLabel { color: )" PAL_GRAY_800 R"(; }
QLabel#panelheader { font-size: 15px; font-weight: 800; color: )" PAL_SLATE_L19 R"(; }
QLabel#scopenote { font-size: 11.5px; color: )" PAL_SLATE_400 R"(; font-weight: 600; }
QFrame#card, QFrame#panel, QFrame#footer { background: )" PAL_WHITE
                          R"(; border: 1px solid )" PAL_SLATE_L94 R"(;
                                           border-radius: 16px; }
QLabel#hint { color: )" PAL_SLATE_L66 R"(; font-size: 11px; }
QLabel#hintmuted { color: )" PAL_SLATE_L82 R"(; font-size: 11px; }
QLabel#fieldlabel { color: )" PAL_SLATE_600 R"(; font-weight: 600; font-size: 12.5px; }
QCheckBox { font-size: 13.5px; color: )" PAL_SLATE_700
                          R"(; font-weight: 600; spacing: 8px; padding: 2px 0px; }
QCheckBox::indicator { width: 20px; height: 20px; border-radius: 6px; border: 1.5px solid )" PAL_SLATE_300
                          R"(;
                       background: )" PAL_WHITE R"(; }
QCheckBox::indicator:checked { background: )" PAL_INDIGO_500
                          R"(; border: 1.5px solid )" PAL_INDIGO_500 R"(;
                               image: url(:/torvix/tick.png); }
QCheckBox::indicator:focus { border: 2px solid )" PAL_INDIGO_950 R"(; }
QCheckBox:disabled { color: )" PAL_SLATE_L80 R"(; }
QCheckBox:disabled:checked { color: )" PAL_SLATE_L35 R"(; }
QCheckBox:disabled:!checked { color: )" PAL_SLATE_L81 R"(; }
QCheckBox::indicator:disabled { background: )" PAL_SLATE_L98
                          R"(; border: 1.5px solid )" PAL_SLATE_L93_2 R"(; }
QCheckBox::indicator:disabled:checked { background: )" PAL_SLATE_L76
                          R"(; border: 1.5px solid )" PAL_SLATE_L76 R"(;
                                        image: url(:/torvix/tick.png); }
QComboBox, QSpinBox, QDoubleSpinBox, QLineEdit { min-height: 34px; max-height: 34px;
    border: 1px solid )" PAL_SLATE_200 R"(; border-radius: 10px; padding: 0px 10px; font-size: 13px;
    background: )" PAL_WHITE R"(; color: )" PAL_GRAY_800 R"(; }
QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QLineEdit:focus {
    border: 1.5px solid )" PAL_INDIGO_500 R"(; }
QComboBox:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QLineEdit:disabled {
    background: )" PAL_SLATE_L97 R"(; color: )" PAL_GREY_L46 R"(; border: 1px solid )" PAL_SLATE_L95
                          R"(; }
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button,
QDoubleSpinBox::down-button { subcontrol-origin: border; width: 22px; border: none;
    background: transparent; }
QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-position: top right;
    margin-top: 3px; }
QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-position: bottom right;
    margin-bottom: 3px; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { width: 0px; height: 0px;
    border-left: 4px solid rgba(255, 255, 255, 0); border-right: 4px solid rgba(255, 255, 255, 0);
    border-bottom: 5px solid )" PAL_SLATE_500 R"(; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { width: 0px; height: 0px;
    border-left: 4px solid rgba(255, 255, 255, 0); border-right: 4px solid rgba(255, 255, 255, 0);
    border-top: 5px solid )" PAL_SLATE_500 R"(; }
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off, QDoubleSpinBox::up-arrow:disabled,
QDoubleSpinBox::up-arrow:off { border-bottom-color: )" PAL_SLATE_300 R"(; }
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off, QDoubleSpinBox::down-arrow:disabled,
QDoubleSpinBox::down-arrow:off { border-top-color: )" PAL_SLATE_300 R"(; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; border: none;
    width: 22px; }
QComboBox::down-arrow { width: 0px; height: 0px; border-left: 5px solid rgba(255, 255, 255, 0);
    border-right: 5px solid rgba(255, 255, 255, 0); border-top: 6px solid )" PAL_SLATE_500 R"(; }
QComboBox::down-arrow:on { border-top-color: )" PAL_BRAND R"(; }
QComboBox::down-arrow:disabled { border-top-color: )" PAL_SLATE_300 R"(; }
QComboBox QAbstractItemView { background: )" PAL_WHITE R"(; border: 1px solid )" PAL_SLATE_200
                          R"(; border-radius: 12px;
    padding: 6px; font-size: 13px; outline: none; }
QComboBox QAbstractItemView::item { min-height: 30px; padding: 4px 10px; border-radius: 8px;
    margin: 1px 4px; }
QComboBox QAbstractItemView::item:hover { background: )" PAL_INDIGO_50 R"(; color: )" PAL_INDIGO_800
                          R"(; }
QComboBox QAbstractItemView::item:selected { background: )" PAL_INDIGO_50
                          R"(; color: )" PAL_INDIGO_800 R"(;
    font-weight: 600; }
QTableWidget, QTableView { background: )" PAL_WHITE
                          R"(; border: none; gridline-color: )" PAL_SLATE_L96 R"(;
    font-size: 13px; color: )" PAL_GRAY_800 R"(; }
QTableWidget::item, QTableView::item { padding: 6px 8px; }
QTableWidget::item:hover, QTableView::item:hover { background: )" PAL_INDIGO_L98 R"(; }
QTableWidget::item:selected, QTableView::item:selected,
QTableWidget::item:selected:hover, QTableView::item:selected:hover { background: )" PAL_INDIGO_500
                          R"(;
    color: )" PAL_WHITE R"(; }
QHeaderView::section { background: )" PAL_INDIGO_L99 R"(; color: )" PAL_SLATE_L19
                          R"(; font-weight: 700; padding: 11px;
    border: none; border-bottom: 1px solid )" PAL_SLATE_L95_2 R"(; }
QDialog { background: )" PAL_WHITE R"(; }
QProgressBar { border: none; border-radius: 7px; background: )" PAL_SLATE_L95 R"(; }
QProgressBar::chunk { border-radius: 7px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 )" PAL_VIOLET_500
                          R"(, stop:1 )" PAL_INDIGO_500 R"(); }
QScrollArea { border: none; background: transparent; }
QScrollBar:vertical { border: none; background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: )" PAL_SLATE_L89
                          R"(; border-radius: 4px; min-height: 30px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none;
    background: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QMenu { background: )" PAL_WHITE R"(; border: 1px solid )" PAL_SLATE_L94
                          R"(; border-radius: 12px; padding: 6px; }
QMenu::item { padding: 7px 22px 7px 14px; border-radius: 8px; font-size: 12.5px; color: )" PAL_SLATE_700
                          R"(; }
QMenu::item:selected { background: )" PAL_INDIGO_L97 R"(; color: )" PAL_BRAND R"(; }
QMenu::item:disabled { color: )" PAL_SLATE_L80 R"(; }
QMenu::separator { height: 1px; background: )" PAL_SLATE_L95 R"(; margin: 5px 10px; }
QLineEdit#flatfield { background: )" PAL_SLATE_L97 R"(; border: 1px solid )" PAL_SLATE_L97
                          R"(; border-radius: 10px;
    padding: 0px 12px; min-height: 38px; max-height: 38px; color: )" PAL_GRAY_800
                          R"(; font-size: 13px; }
QLineEdit#flatfield:focus { background: )" PAL_SLATE_L97 R"(; border: 1px solid )" PAL_SLATE_L97
                          R"(; }
QLabel#floatToast { background: rgba(30, 42, 68, 94%); color: )" PAL_WHITE R"(; border-radius: 14px;
    padding: 11px 22px; font-size: 13px; font-weight: 700; }
QLabel#infoSection { color: )" PAL_BRAND
                          R"(; font-size: 12px; font-weight: 800; letter-spacing: 0.5px; }
QLabel#infoKey { color: )" PAL_SLATE_L61 R"(; font-size: 12px; font-weight: 600; }
QLabel#infoVal { color: )" PAL_GRAY_800 R"(; font-size: 12.5px; font-weight: 600; }
QLabel#infoLog { color: )" PAL_SLATE_600 R"(; font-size: 12px; background: )" PAL_SLATE_L96
                          R"(; border-radius: 8px;
    padding: 6px 8px; }
QFrame#infoCard { background: )" PAL_INDIGO_L99 R"(; border: 1px solid )" PAL_SLATE_L95
                          R"(; border-radius: 14px; }
)");
}

// The focus border is 1px thicker, so the focus padding is 1px smaller on each side: 1 + 8 = 2 + 7
// = 9px above and below, 1 + 14 = 2 + 13 = 15px at the sides. The label therefore stays put and
// the button keeps its size when focus comes or goes. Change border and padding together to keep
// these sums equal.
QString toolbar_button_style() {
    // The focus rule must stay after the hover rule. Both carry one state and weigh the same, so
    // on a focused button under the mouse the later rule wins. With the order reversed, hover
    // would bring back the 1px border while the smaller focus padding stayed, and the button would
    // shrink by 1px on each side.
    return QStringLiteral("QPushButton{background:" PAL_WHITE ";border:1px solid " PAL_SLATE_200
                          ";border-radius:10px;"
                          "padding:8px 14px;font-weight:600;color:" PAL_SLATE_700
                          ";font-size:12.5px;}"
                          "QPushButton:hover{border:1px solid " PAL_INDIGO_500 ";color:" PAL_BRAND
                          ";background:" PAL_INDIGO_L99_2
                          ";}"
                          "QPushButton:focus{outline:none;border:2px solid " PAL_BRAND
                          ";padding:7px 13px;color:" PAL_BRAND
                          ";"
                          "background:" PAL_INDIGO_50 ";}");
}

}  // namespace torvix
