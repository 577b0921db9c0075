// The settings column: the card with every option and the footer with start and stop.
#include "app/settings_panel.h"

#include "app/timecode_spin.h"
#include "core/profiles.h"
#include "core/timecode.h"
#include "palette/palette.h"
#include "table/label_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace torvix {

namespace {

// Builds the settings column: a scrolling card with the options above a fixed footer with the
// start, pause and stop buttons. The constructor calls build_card and build_footer, which create
// the widgets, fill the combos and connect signals to the panel's slots; the build_*_detail
// methods make the parts that make_switch_row folds under a switch. Combo entries carry a key as
// item data, and the rest of the panel selects and reads them by that key. Only a few values are
// seeded from options_ here, so apply_options_to_controls still has to run to set the switches and
// combos.
constexpr const char* AI_QSS =
    "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 " PAL_INDIGO_500
    ",stop:1 " PAL_PURPLE_500
    ");"
    "color:" PAL_WHITE
    ";font-weight:700;font-size:11.5px;border:none;border-radius:9px;"
    "padding:5px 10px;}"
    "QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 " PAL_BRAND
    ","
    "stop:1 " PAL_PURPLE_600
    ");}"
    "QPushButton:focus{outline:none;border:2px solid " PAL_INDIGO_950 ";padding:3px 8px;}";

// The padding shrinks by what the focus border grows, so the text does not move sideways when the
// ring appears: 1 + 12 = 2 + 11 pixels. The AI button's sheet does the same without a resting
// border: 5 = 2 + 3 and 10 = 2 + 8. Change border and padding together.
constexpr const char* FOLDER_BUTTON_QSS =
    "QPushButton{border:1px solid " PAL_SLATE_200
    ";border-radius:10px;padding:0px 12px;min-height:34px;"
    "max-height:34px;background:" PAL_WHITE ";font-weight:600;color:" PAL_SLATE_700
    ";font-size:12.5px;}"
    "QPushButton:hover{border-color:" PAL_INDIGO_500 ";color:" PAL_BRAND
    ";}"
    "QPushButton:focus{outline:none;border:2px solid " PAL_BRAND
    ";padding:0px 11px;color:" PAL_BRAND
    ";"
    "background:" PAL_INDIGO_50
    ";}"
    "QPushButton:disabled{color:" PAL_SLATE_L76_2 ";border-color:" PAL_SLATE_L95
    ";background:" PAL_INDIGO_L99 ";}";

// The pressed rule has to stay below the hover rule: a button held down under the pointer matches
// both, and of equally specific rules the last one wins. The pressed rule sets only the
// background, so the focus ring stays visible during the press.
constexpr const char* START_QSS =
    "QPushButton{background:" PAL_BRAND ";color:" PAL_WHITE
    ";border:none;border-radius:12px;"
    "font-weight:800;font-size:15.5px;letter-spacing:1px;}"
    "QPushButton:hover{background:" PAL_INDIGO_700
    ";}"
    "QPushButton:focus{outline:none;border:3px solid " PAL_INDIGO_950
    ";}"
    "QPushButton:pressed{background:" PAL_INDIGO_800
    ";}"
    "QPushButton:disabled{background:" PAL_SLATE_L92 ";color:" PAL_SLATE_L70 ";}";

// Every button shows the keyboard's focus with a ring of its own colours (the style sheets leave
// no room for the style's focus frame): a keyboard user must see where Space would press.

// The pause and stop buttons share the footer with the start button, which keeps the rest.
constexpr int PAUSE_STOP_W = 84;

// The focus ring needs no padding to make up for it here, since build_footer gives the button a
// fixed size. The disabled colours are the same as in STOP_QSS, so the two buttons look alike
// while no batch runs.
constexpr const char* PAUSE_QSS =
    "QPushButton{background:" PAL_AMBER_100 ";color:" PAL_AMBER_700
    ";border:none;border-radius:12px;"
    "font-weight:800;font-size:14px;}"
    "QPushButton:hover{background:" PAL_AMBER_200
    ";}"
    "QPushButton:focus{outline:none;border:2px solid " PAL_AMBER_700
    ";}"
    "QPushButton:pressed{background:" PAL_AMBER_300
    ";}"
    "QPushButton:disabled{background:" PAL_SLATE_L96_2 ";color:" PAL_SLATE_L80 ";}";

constexpr const char* STOP_QSS =
    "QPushButton{background:" PAL_RED_100 ";color:" PAL_RED_600
    ";border:none;border-radius:12px;"
    "font-weight:800;font-size:14px;}"
    "QPushButton:hover{background:" PAL_RED_200
    ";}"
    "QPushButton:focus{outline:none;border:2px solid " PAL_RED_600
    ";}"
    "QPushButton:pressed{background:" PAL_RED_300
    ";}"
    "QPushButton:disabled{background:" PAL_SLATE_L96_2 ";color:" PAL_SLATE_L80 ";}";

// The object name is what the application's style sheet selects by, so it decides the label's
// look; a null name leaves the label without one. The parent owns the label, and the caller still
// has to put it into a layout.
QLabel* label(const QString& text, const char* object_name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (object_name != nullptr) {
        l->setObjectName(QString::fromLatin1(object_name));
    }
    return l;
}

// Installs the layout on the detail widget. The left margin of 14 pixels indents the content, so
// it reads as belonging to the switch above it.
QVBoxLayout* detail_layout(QWidget* detail, int spacing = 4) {
    auto* col = new QVBoxLayout(detail);
    col->setContentsMargins(14, 4, 0, 4);
    col->setSpacing(spacing);
    return col;
}

}  // namespace

// Both build calls read options_, so it has to be initialised before them. The values they seed
// are the CRF, the custom size, the two trim times and the countdown; each check box starts
// unchecked, whatever the options say.
SettingsPanel::SettingsPanel(const BatchOptions& options, const RunState& run, QWidget* parent)
    : QWidget(parent), options_(options), run_(run) {
    setFixedWidth(WIDTH);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* scroll = new QScrollArea(this);
    // The card takes on the width of the viewport, which is needed because the horizontal scroll
    // bar is off: anything wider would be cut off with no way to reach it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // build_card returns a frame without a parent; setWidget hands it to the scroll area, which
    // owns it from here on.
    scroll->setWidget(build_card());
    // Only the scroll area stretches. The footer keeps its natural height below it, so start,
    // pause and stop stay in view however far the card is scrolled.
    col->addWidget(scroll, 1);
    col->addWidget(build_footer(), 0);
    // Each control answers to its name: the keyboard and accessibility tests find it so. The
    // labels with style-sheet names keep those.
    for (const auto& [widget, name] :
         {std::pair<QWidget*, const char*>{btn_ai_, "btn_ai"},
          std::pair<QWidget*, const char*>{w_smart_, "w_smart"},
          std::pair<QWidget*, const char*>{btn_smart_off_, "btn_smart_off"},
          std::pair<QWidget*, const char*>{chk_compress_, "chk_compress"},
          std::pair<QWidget*, const char*>{cb_preset_, "cb_preset"},
          std::pair<QWidget*, const char*>{lbl_hevc_warn_, "lbl_hevc_warn"},
          std::pair<QWidget*, const char*>{chk_quality_, "chk_quality"},
          std::pair<QWidget*, const char*>{w_quality_, "w_quality"},
          std::pair<QWidget*, const char*>{detail_quality_, "detail_quality"},
          std::pair<QWidget*, const char*>{crf_val_, "crf_val"},
          std::pair<QWidget*, const char*>{crf_slider_, "crf_slider"},
          std::pair<QWidget*, const char*>{chk_res_, "chk_res"},
          std::pair<QWidget*, const char*>{w_res_, "w_res"},
          std::pair<QWidget*, const char*>{detail_res_, "detail_res"},
          std::pair<QWidget*, const char*>{cb_res_, "cb_res"},
          std::pair<QWidget*, const char*>{custom_row_, "custom_row"},
          std::pair<QWidget*, const char*>{sp_custom_, "sp_custom"},
          std::pair<QWidget*, const char*>{chk_trim_, "chk_trim"},
          std::pair<QWidget*, const char*>{w_trim_, "w_trim"},
          std::pair<QWidget*, const char*>{detail_trim_, "detail_trim"},
          std::pair<QWidget*, const char*>{chk_head_, "chk_head"},
          std::pair<QWidget*, const char*>{sp_head_, "sp_head"},
          std::pair<QWidget*, const char*>{chk_tail_, "chk_tail"},
          std::pair<QWidget*, const char*>{sp_tail_, "sp_tail"},
          std::pair<QWidget*, const char*>{chk_mute_, "chk_mute"},
          std::pair<QWidget*, const char*>{chk_keep_sound_, "chk_keep_sound"},
          std::pair<QWidget*, const char*>{chk_shutdown_, "chk_shutdown"},
          std::pair<QWidget*, const char*>{w_shutdown_, "w_shutdown"},
          std::pair<QWidget*, const char*>{detail_shutdown_, "detail_shutdown"},
          std::pair<QWidget*, const char*>{sp_cd_, "sp_cd"},
          std::pair<QWidget*, const char*>{chk_gpu_, "chk_gpu"},
          std::pair<QWidget*, const char*>{chk_source_dir_, "chk_source_dir"},
          std::pair<QWidget*, const char*>{ed_out_, "ed_out"},
          std::pair<QWidget*, const char*>{btn_out_, "btn_out"},
          std::pair<QWidget*, const char*>{btn_default_out_, "btn_default_out"},
          std::pair<QWidget*, const char*>{chk_keep_struct_, "chk_keep_struct"},
          std::pair<QWidget*, const char*>{chk_keep_source_, "chk_keep_source"},
          std::pair<QWidget*, const char*>{chk_skip_outputs_, "chk_skip_outputs"},
          std::pair<QWidget*, const char*>{cb_format_, "cb_format"}}) {
        // Has to run after both build calls, since they assign the pointers in the list. A new
        // control that is to be found by name needs its own entry here, unless it is named where
        // it is created, as cb_language_ and the footer buttons are.
        widget->setObjectName(QString::fromLatin1(name));
    }
}

// The pointers are matched to the fields of TestSeam by position alone. Most of them are labels,
// so a swapped pair would still compile; keep this order in step with the struct.
SettingsPanel::TestSeam SettingsPanel::test_seam() const {
    return {param_panel_, lbl_header_,      lbl_smart_,    lbl_preset_hint_, lbl_copy_hint_,
            lbl_custom_,  lbl_custom_hint_, lbl_out_hint_, footer_hint_};
}

// Creates param_panel_ first, because make_switch_row and divider use it as the parent of what
// they build. The rows appear in the order in which they are added to the card. The combos are
// filled before their signals are connected, so filling them runs no handler on a half-built
// panel.
QWidget* SettingsPanel::build_card() {
    param_panel_ = new QFrame();
    param_panel_->setObjectName(QStringLiteral("panel"));
    auto* card = new QVBoxLayout(param_panel_);
    card->setContentsMargins(18, 16, 18, 18);
    card->setSpacing(10);

    // 1. Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(label(tr("输出设置"), "panelheader", param_panel_));
    header->addStretch(1);
    btn_ai_ = new QPushButton(tr("✨ AI 智能压缩"), param_panel_);
    btn_ai_->setCursor(Qt::PointingHandCursor);
    btn_ai_->setToolTip(tr("AI 智能压缩\n智能推荐压缩参数（说目标体积，自动算码率）"));
    btn_ai_->setStyleSheet(QString::fromLatin1(AI_QSS));
    connect(btn_ai_, &QPushButton::clicked, this, &SettingsPanel::show_ai_dialog);
    header->addWidget(btn_ai_);
    // A note on the settings' scope, not a control: plain text, nothing that looks pressable.
    lbl_header_ = label(tr("对整批生效"), "scopenote", param_panel_);
    header->addWidget(lbl_header_);
    card->addLayout(header);

    // The smart mode in effect, with a way to turn it off.
    w_smart_ = new QWidget(param_panel_);
    auto* smart_row = new QHBoxLayout(w_smart_);
    smart_row->setContentsMargins(0, 0, 0, 0);
    lbl_smart_ = label(QString(), "smartline", w_smart_);
    lbl_smart_->setWordWrap(true);
    lbl_smart_->setStyleSheet(
        QStringLiteral("color:" PAL_INDIGO_700 ";background:" PAL_INDIGO_50
                       ";border:1px solid " PAL_INDIGO_200 ";"
                       "border-radius:10px;padding:6px 10px;font-size:11.5px;font-weight:600;"));
    smart_row->addWidget(lbl_smart_, 1);
    btn_smart_off_ = new QPushButton(tr("关闭"), w_smart_);
    btn_smart_off_->setCursor(Qt::PointingHandCursor);
    btn_smart_off_->setStyleSheet(QString::fromLatin1(FOLDER_BUTTON_QSS));
    btn_smart_off_->setToolTip(tr("关闭目标体积，按质量预设压缩"));
    connect(btn_smart_off_, &QPushButton::clicked, this, &SettingsPanel::on_smart_off);
    smart_row->addWidget(btn_smart_off_);
    // Hiding the wrapper hides the label and its button together, and the layout then reserves no
    // room for the row.
    w_smart_->hide();
    card->addWidget(w_smart_);

    // 2. Compression.
    chk_compress_ = new QCheckBox(tr("压缩"), param_panel_);
    connect(chk_compress_, &QCheckBox::toggled, this, &SettingsPanel::on_compress_toggled);
    card->addWidget(chk_compress_);

    // 3-5. Preset, its hint and the H.265 warning.
    auto* preset_row = new QHBoxLayout();
    preset_row->addWidget(label(tr("质量预设"), "fieldlabel", param_panel_));
    preset_row->addStretch();
    cb_preset_ = polish_combo(new QComboBox(param_panel_));
    // The visible text is translated, so the untranslated key travels along as item data.
    // select_key and combo_key work with that key, which keeps them independent of the language
    // and of the order of the entries.
    for (const Preset& p : PRESETS()) {
        cb_preset_->addItem(preset_label(p), QString::fromLatin1(p.key));
    }
    preset_row->addWidget(cb_preset_, 1);
    card->addLayout(preset_row);
    auto* hint_row = new QHBoxLayout();
    lbl_preset_hint_ = label(QString(), "hint", param_panel_);
    hint_row->addWidget(lbl_preset_hint_);
    hint_row->addStretch();
    card->addLayout(hint_row);
    lbl_hevc_warn_ = new QLabel(param_panel_);
    lbl_hevc_warn_->setWordWrap(true);
    lbl_hevc_warn_->setStyleSheet(
        QStringLiteral(PAL_ERROR_NOTE_QSS
                       "border-radius:10px;padding:8px 10px;font-size:11.5px;line-height:1.6;"));
    lbl_hevc_warn_->hide();
    card->addWidget(lbl_hevc_warn_);
    // Connected only now: the first addItem moves the current index from -1 to 0, which emits
    // currentIndexChanged, and on_preset_changed would run before most of the card exists.
    connect(cb_preset_, &QComboBox::currentIndexChanged, this, &SettingsPanel::on_preset_changed);

    card->addWidget(divider());

    // 7-9. The switch rows.
    std::tie(chk_quality_, w_quality_) =
        make_switch_row(tr("画质"), detail_quality_ = build_quality_detail());
    card->addWidget(w_quality_);
    // The detail is built while the argument is evaluated, so detail_res_ is already set when
    // make_switch_row moves the widget into its wrapper. The returned pair then fills the switch
    // and the wrapper; only the wrapper goes into the card.
    std::tie(chk_res_, w_res_) = make_switch_row(tr("分辨率"), detail_res_ = build_res_detail());
    card->addWidget(w_res_);
    std::tie(chk_trim_, w_trim_) =
        make_switch_row(tr("去片头片尾"), detail_trim_ = build_trim_detail());
    card->addWidget(w_trim_);

    // 10. The fast-cut hint.
    lbl_copy_hint_ = label(QString(), "copyhint", param_panel_);
    lbl_copy_hint_->setWordWrap(true);
    lbl_copy_hint_->setStyleSheet(
        QStringLiteral("color:" PAL_SLATE_L40 ";background:" PAL_SLATE_L96_3
                       ";border:1px solid " PAL_SLATE_L92_2 ";"
                       "border-radius:10px;padding:8px 10px;font-size:11px;line-height:1.6;"));
    lbl_copy_hint_->hide();
    card->addWidget(lbl_copy_hint_);

    // 11-13. Mute, shutdown, acceleration.
    chk_mute_ = new QCheckBox(tr("静音"), param_panel_);
    card->addWidget(chk_mute_);
    chk_keep_sound_ = new QCheckBox(tr("保留原音轨"), param_panel_);
    chk_keep_sound_->setToolTip(
        tr("音轨的编码本来就适合输出格式时（如 MP4 里的 AAC、WebM/MKV 里的 Opus）原样复制，"
           "不重新编码，音质不损失；其余音轨照常转换。「目标体积」和中段剪切时不适用"));
    card->addWidget(chk_keep_sound_);
    // set_params_enabled looks for w_shutdown_ to keep this row usable during a run, so whatever
    // has to stay usable with it belongs inside this wrapper.
    std::tie(chk_shutdown_, w_shutdown_) =
        make_switch_row(tr("完成后自动关机"), detail_shutdown_ = build_shutdown_detail());
    card->addWidget(w_shutdown_);
    chk_gpu_ = new QCheckBox(tr("GPU/多线程加速"), param_panel_);
    chk_gpu_->setToolTip(
        tr("用显卡硬件编码（NVIDIA/Intel/AMD），速度可达 CPU 数倍；\n"
           "显卡不支持时自动回退 CPU 编码。仅 H.264/H.265 输出生效"
           "（WebM 恒用 CPU）。"));
    card->addWidget(chk_gpu_);

    card->addWidget(divider());

    // 15-18. The output folder.
    auto* out_head = new QHBoxLayout();
    out_head->setContentsMargins(0, 0, 0, 0);
    out_head->setSpacing(8);
    out_head->addWidget(label(tr("输出文件夹"), "fieldlabel", param_panel_));
    out_head->addStretch();
    chk_source_dir_ = new QCheckBox(tr("源目录"), param_panel_);
    chk_source_dir_->setToolTip(
        tr("勾选后：结果直接输出到源文件所在目录，文件名加 ~1（不会覆盖源文件）"));
    out_head->addWidget(chk_source_dir_);
    card->addLayout(out_head);
    auto* out_row = new QHBoxLayout();
    out_row->setSpacing(6);
    ed_out_ = new QLineEdit(param_panel_);
    ed_out_->setToolTip(tr("默认输出到「桌面」（自动识别本机桌面路径）"));
    // editingFinished comes on Return or when the field loses the focus, so a half-typed path is
    // not handled on each key press. Text set by the program does not emit it.
    connect(ed_out_, &QLineEdit::editingFinished, this, &SettingsPanel::on_outdir_edited);
    out_row->addWidget(ed_out_, 1);
    btn_out_ = new QPushButton(tr("浏览"), param_panel_);
    btn_default_out_ = new QPushButton(tr("默认"), param_panel_);
    for (QPushButton* b : {btn_out_, btn_default_out_}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QString::fromLatin1(FOLDER_BUTTON_QSS));
        out_row->addWidget(b);
    }
    connect(btn_out_, &QPushButton::clicked, this, &SettingsPanel::on_browse_out);
    connect(btn_default_out_, &QPushButton::clicked, this, &SettingsPanel::on_reset_out);
    card->addLayout(out_row);
    auto* struct_row = new QHBoxLayout();
    chk_keep_struct_ = new QCheckBox(tr("保存目录结构"), param_panel_);
    chk_keep_struct_->setToolTip(
        tr("拖入文件夹时，在输出目录中保持原有的子目录结构，避免文件全部散落在一处"));
    struct_row->addWidget(chk_keep_struct_);
    struct_row->addStretch();
    card->addLayout(struct_row);
    // This text only holds until sync_output_controls runs; it then rewrites the hint and switches
    // its object name between "hint" and "hintmuted".
    lbl_out_hint_ = label(tr("默认：桌面（自动识别本机路径）"), "hint", param_panel_);
    lbl_out_hint_->setWordWrap(true);
    card->addWidget(lbl_out_hint_);
    chk_keep_source_ = new QCheckBox(tr("输出更大时保留原文件"), param_panel_);
    chk_keep_source_->setToolTip(
        tr("压缩后的文件比源文件还大时，删除压缩结果、保留原文件，\n"
           "该行显示「已跳过」；不勾选时照常保留压缩结果"));
    card->addWidget(chk_keep_source_);
    chk_skip_outputs_ = new QCheckBox(tr("加入时跳过本程序的压缩结果"), param_panel_);
    chk_skip_outputs_->setToolTip(
        tr("勾选后：再次加入文件夹或文件时，源文件旁的「原名~1」等压缩结果不会被当作"
           "新视频加入；\n不勾选时照常加入，可以再压一次"));
    card->addWidget(chk_skip_outputs_);

    // 19. The container.
    auto* format_row = new QHBoxLayout();
    format_row->addWidget(label(tr("输出格式"), "fieldlabel", param_panel_));
    format_row->addStretch();
    cb_format_ = polish_combo(new QComboBox(param_panel_));
    cb_format_->setFixedWidth(180);
    // sync_format_choices greys out entries through the combo's model, which works because a
    // QComboBox uses a QStandardItemModel unless it is given another one. The key stored here is
    // also what it passes to holds_av1.
    for (const Format& f : FORMATS()) {
        cb_format_->addItem(format_label(f), QString::fromLatin1(f.key));
    }
    cb_format_->setToolTip(
        tr("webm 会自动改用 VP9 + Opus 编码（容器要求）；avi 改用老播放器能读的 MPEG-4（Xvid）+ "
           "MP3（多声道为 AC-3）；其余格式统一 H.264 + AAC，兼容性最好。AV1 预设只能输出 mp4 / "
           "mkv / webm（webm 为 AV1 + Opus）"));
    // Connected after the filling, for the same reason as the preset combo. When
    // sync_format_choices later replaces a format that does not fit, that change does reach
    // on_format_changed.
    connect(cb_format_, &QComboBox::currentIndexChanged, this, &SettingsPanel::on_format_changed);
    format_row->addWidget(cb_format_);
    card->addLayout(format_row);

    // The interface language, read at the start. The languages are named in their own script,
    // so whoever cannot read the current one still finds theirs.
    auto* language_row = new QHBoxLayout();
    language_row->addWidget(label(tr("界面语言 / Language"), "fieldlabel", param_panel_));
    language_row->addStretch();
    cb_language_ = polish_combo(new QComboBox(param_panel_));
    cb_language_->setObjectName(QStringLiteral("cb_language"));
    cb_language_->setFixedWidth(150);
    // The item data is the enum's integer value, which is what set_ui_language searches for and
    // what the lambda below turns back into a UiLanguage.
    cb_language_->addItem(tr("跟随系统"), static_cast<int>(UiLanguage::System));
    cb_language_->addItem(QStringLiteral("中文"), static_cast<int>(UiLanguage::Chinese));
    cb_language_->addItem(QStringLiteral("English"), static_cast<int>(UiLanguage::English));
    cb_language_->setToolTip(tr("重新启动本程序后生效"));
    // activated is emitted only when the user picks an entry, even the current one again, and not
    // when the program changes the index. Showing the stored language is therefore never reported
    // as a new choice.
    connect(cb_language_, &QComboBox::activated, this, [this](int index) {
        emit ui_language_chosen(static_cast<UiLanguage>(cb_language_->itemData(index).toInt()));
    });
    language_row->addWidget(cb_language_);
    card->addLayout(language_row);
    // Takes up the spare height when the card is shorter than the viewport, so the rows stay
    // together at the top instead of spreading out.
    card->addStretch(1);
    return param_panel_;
}

// The footer is a child of the panel itself, not of param_panel_, so the run lock does not reach
// it. Its buttons are switched by sync_start_button alone once the panel is in use.
QWidget* SettingsPanel::build_footer() {
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* col = new QVBoxLayout(footer);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    btn_start_ = new QPushButton(tr("▶  开始压缩"), footer);
    btn_start_->setObjectName(QStringLiteral("start_button"));
    btn_start_->setFixedHeight(48);
    btn_start_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btn_start_->setCursor(Qt::PointingHandCursor);
    btn_start_->setStyleSheet(QString::fromLatin1(START_QSS));
    // Goes through request_start rather than straight to the signal, so the controls are read into
    // options_ before anyone hears of the start.
    connect(btn_start_, &QPushButton::clicked, this, &SettingsPanel::request_start);
    btn_pause_ = new QPushButton(tr("⏸ 暂停"), footer);
    btn_pause_->setObjectName(QStringLiteral("pause_button"));
    btn_pause_->setFixedSize(PAUSE_STOP_W, 48);
    btn_pause_->setCursor(Qt::PointingHandCursor);
    // No batch runs yet, so pause starts disabled, as stop does below; sync_start_button enables
    // both while one is running.
    btn_pause_->setEnabled(false);
    btn_pause_->setToolTip(
        tr("暂停整批压缩：正在压的文件原地停住，不会开始新的文件；点「▶ 继续」接着压"));
    btn_pause_->setStyleSheet(QString::fromLatin1(PAUSE_QSS));
    // The click is passed on as a signal and changes nothing here. The caption turns to "continue"
    // only when sync_start_button finds the run paused, so it follows the run's state and not the
    // click.
    connect(btn_pause_, &QPushButton::clicked, this, &SettingsPanel::pause_toggle_requested);
    btn_stop_ = new QPushButton(tr("■  停止"), footer);
    btn_stop_->setObjectName(QStringLiteral("stop_button"));
    btn_stop_->setFixedSize(PAUSE_STOP_W, 48);
    btn_stop_->setCursor(Qt::PointingHandCursor);
    btn_stop_->setEnabled(false);
    btn_stop_->setToolTip(tr("停止当前整批压缩；未完成文件的临时产物会被删除"));
    btn_stop_->setStyleSheet(QString::fromLatin1(STOP_QSS));
    connect(btn_stop_, &QPushButton::clicked, this, &SettingsPanel::stop_requested);
    // Only the start button stretches. The two fixed buttons take 2 x 84 pixels, the two gaps 2 x
    // 8 and the side margins 2 x 14, so start gets what WIDTH has left after 212 pixels.
    row->addWidget(btn_start_, 1);
    row->addWidget(btn_pause_, 0);
    row->addWidget(btn_stop_, 0);
    // The run's keys work from anywhere in the window and do what a click would (nothing while
    // the button is off). F5 runs and Shift+F5 stops, as in most programs that run something.
    btn_start_->setToolTip(tr("开始压缩列表中的文件（F5）"));
    // Adds to the tooltip set above, so this line has to stay below it; set earlier, the key would
    // be overwritten.
    btn_pause_->setToolTip(btn_pause_->toolTip() + tr("（F6）"));
    btn_stop_->setToolTip(btn_stop_->toolTip() + tr("（Shift+F5）"));
    for (const auto& [keys, button] :
         {std::pair{QKeySequence(Qt::Key_F5), btn_start_},
          std::pair{QKeySequence(Qt::Key_F6), btn_pause_},
          std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F5), btn_stop_}}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Going through click() gives the key the same path as the mouse: F5 leads to clicked and
        // from there to request_start, and a disabled button ignores it.
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
    col->addLayout(row);
    footer_hint_ = label(tr("默认输出到桌面 · H.264 全设备可播"), "hint", footer);
    footer_hint_->setAlignment(Qt::AlignCenter);
    footer_hint_->setWordWrap(true);
    col->addWidget(footer_hint_);
    return footer;
}

// Builds a switch with a detail that shows only while it is checked, and returns the switch and
// the wrapper around both. The detail comes in without a parent and belongs to the wrapper
// afterwards. Visibility follows the toggled signal, so a switch and its detail agree from the
// start only because both begin off.
std::pair<QCheckBox*, QWidget*> SettingsPanel::make_switch_row(const QString& title,
                                                               QWidget* detail) {
    auto* wrapper = new QWidget(param_panel_);
    auto* col = new QVBoxLayout(wrapper);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* sw = new QCheckBox(title, wrapper);
    detail->setParent(wrapper);
    // Needs to be explicit: a child that was never hidden by a call appears together with its
    // parent, so the detail would show under an unchecked switch.
    detail->hide();
    // First connection of the switch: the detail has changed before any handler runs.
    connect(sw, &QCheckBox::toggled, detail, &QWidget::setVisible);
    col->addWidget(sw);
    col->addWidget(detail);
    return {sw, wrapper};
}

QWidget* SettingsPanel::build_quality_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail);
    auto* row = new QHBoxLayout();
    row->addWidget(label(tr("画质 CRF"), "hint", detail));
    row->addStretch();
    crf_val_ = new QLabel(QString::number(options_.encode.crf), detail);
    crf_val_->setStyleSheet(QStringLiteral("font-weight:800;color:" PAL_BRAND ";font-size:14px;"));
    row->addWidget(crf_val_);
    col->addLayout(row);
    crf_slider_ = new QSlider(Qt::Horizontal, detail);
    crf_slider_->setRange(CRF_MIN, CRF_MAX);
    // Set before the connect below, so seeding the slider does not run on_crf_changed.
    crf_slider_->setValue(options_.encode.crf);
    connect(crf_slider_, &QSlider::valueChanged, this, &SettingsPanel::on_crf_changed);
    col->addWidget(crf_slider_);
    // The numbers in this text are written out, while the slider's limits come from CRF_MIN and
    // CRF_MAX. Whoever changes the constants has to change the text and its translations too.
    col->addWidget(label(tr("数字越小越清晰、体积越大（18–34）"), "hint", detail));
    return detail;
}

QWidget* SettingsPanel::build_res_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail);
    cb_res_ = polish_combo(new QComboBox(detail));
    for (const Resolution& r : RESOLUTIONS()) {
        cb_res_->addItem(resolution_label(r), QString::fromLatin1(r.key));
    }
    // The connect has to follow the filling: the first addItem already emits currentIndexChanged,
    // and at that point sp_custom_ and custom_row_ have not been created.
    connect(cb_res_, &QComboBox::currentIndexChanged, this, &SettingsPanel::on_res_changed);
    col->addWidget(cb_res_);
    custom_row_ = new QWidget(detail);
    auto* row = new QHBoxLayout(custom_row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    lbl_custom_ = label(tr("固定宽度"), "hint", custom_row_);
    row->addWidget(lbl_custom_);
    sp_custom_ = new QSpinBox(custom_row_);
    // The range has to come before the value. A QSpinBox starts with 0 to 99, so a width of 1280
    // set first would be cut to 99 and stay there.
    sp_custom_->setRange(CUSTOM_MIN_PX, CUSTOM_MAX_PX);
    sp_custom_->setValue(options_.encode.custom_px);
    sp_custom_->setFixedWidth(110);
    connect(sp_custom_, &QSpinBox::valueChanged, this, &SettingsPanel::on_custom_res_changed);
    row->addWidget(sp_custom_);
    row->addStretch();
    // The row and the hint below start hidden; apply_options_to_controls calls sync_custom_res_ui
    // with the chosen resolution to bring them in line.
    custom_row_->hide();
    col->addWidget(custom_row_);
    lbl_custom_hint_ = label(QString(), "hint", detail);
    lbl_custom_hint_->setWordWrap(true);
    lbl_custom_hint_->hide();
    col->addWidget(lbl_custom_hint_);
    return detail;
}

QWidget* SettingsPanel::build_trim_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail, 6);
    // Builds one row and hands its check box and time field back through the two reference
    // parameters, which are the member pointers themselves. The field gets its start value in the
    // constructor, before it is connected. Switch and time share one slot, on_trim_rule_changed,
    // which therefore cannot tell from its arguments which of the four controls changed.
    const auto trim_row = [&](const QString& text, const QString& tip, double value,
                              QCheckBox*& box, TimeCodeSpin*& spin) {
        auto* row = new QHBoxLayout();
        box = new QCheckBox(text, detail);
        box->setToolTip(tip);
        row->addWidget(box);
        row->addStretch();
        spin = new TimeCodeSpin(detail, value);
        row->addWidget(spin);
        col->addLayout(row);
        connect(box, &QCheckBox::toggled, this, &SettingsPanel::on_trim_rule_changed);
        connect(spin, &TimeCodeSpin::valueChanged, this, &SettingsPanel::on_trim_rule_changed);
    };
    trim_row(tr("去片头"), tr("勾选后才会去掉片头；不勾选则保留片头（时长值保留，随时可再勾上）"),
             options_.encode.head_seconds, chk_head_, sp_head_);
    trim_row(tr("去片尾"), tr("勾选后才会去掉片尾；不勾选则保留片尾（时长值保留，随时可再勾上）"),
             options_.encode.tail_seconds, chk_tail_, sp_tail_);
    // The largest time code is formatted from TIMECODE_MAX_SECS, but the minutes in brackets are
    // plain text and do not follow the constant. In the example, 00:01:500 is 0 x 60 + 1 + 500 /
    // 1000 = 1.5 seconds.
    auto* rule = new QLabel(tr("时间码 分:秒:毫秒，例 00:01:500 = 1.5 秒；最大 ") +
                                fmt_timecode(TIMECODE_MAX_SECS) + tr("（99 分钟）"),
                            detail);
    rule->setWordWrap(true);
    rule->setStyleSheet(QStringLiteral("color:" PAL_SLATE_400 ";font-size:11.5px;"));
    col->addWidget(rule);
    return detail;
}

QWidget* SettingsPanel::build_shutdown_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail);
    auto* row = new QHBoxLayout();
    row->addWidget(label(tr("倒计时（秒）"), "hint", detail));
    row->addStretch();
    sp_cd_ = new QSpinBox(detail);
    // Range before value here as well: with the default maximum of 99, a countdown of 120 seconds
    // would be cut to 99.
    sp_cd_->setRange(COUNTDOWN_MIN, COUNTDOWN_MAX);
    sp_cd_->setValue(options_.countdown_secs);
    sp_cd_->setSuffix(tr(" 秒"));
    connect(sp_cd_, &QSpinBox::valueChanged, this, &SettingsPanel::on_shutdown_changed);
    row->addWidget(sp_cd_);
    col->addLayout(row);
    col->addWidget(label(tr("倒计时内可点「取消」放弃关机"), "hint", detail));
    return detail;
}

// A line one pixel high, drawn by its background colour alone. It needs param_panel_ to exist, and
// the caller places it.
QFrame* SettingsPanel::divider() {
    auto* line = new QFrame(param_panel_);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:" PAL_SLATE_L95 ";border:none;"));
    return line;
}

// Shows the language without reporting it as a choice; the blocker silences the combo until the
// method returns. A language that is not in the list gives index -1, which leaves the combo
// without a selection, unlike select_key, which falls back to the first entry.
void SettingsPanel::set_ui_language(UiLanguage language) {
    const QSignalBlocker quiet(cb_language_);
    cb_language_->setCurrentIndex(cb_language_->findData(static_cast<int>(language)));
}

// The view is replaced first, because window() has to find the popup that holds the new view.
// Without the two window settings, the popup's square background and its shadow would show around
// a list with rounded corners. The combo is returned so that the call can wrap its creation.
QComboBox* SettingsPanel::polish_combo(QComboBox* combo) {
    combo->setView(new QListView(combo));
    QWidget* popup = combo->view()->window();
    popup->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    popup->setAttribute(Qt::WA_TranslucentBackground, true);
    return combo;
}

}  // namespace torvix
