// The settings column: the card with every option and the footer with start and stop.
#include "app/settings_panel.h"

#include "app/timecode_spin.h"
#include "core/profiles.h"
#include "core/timecode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace torvix {

namespace {

const char* AI_QSS =
    "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #6366f1,stop:1 #a855f7);"
    "color:#ffffff;font-weight:700;font-size:11.5px;border:none;border-radius:9px;"
    "padding:5px 10px;}"
    "QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #4f46e5,"
    "stop:1 #9333ea);}"
    "QPushButton:focus{outline:none;border:2px solid #1e1b4b;padding:3px 8px;}";

const char* FOLDER_BUTTON_QSS =
    "QPushButton{border:1px solid #e2e8f0;border-radius:10px;padding:0px 12px;min-height:34px;"
    "max-height:34px;background:#ffffff;font-weight:600;color:#334155;font-size:12.5px;}"
    "QPushButton:hover{border-color:#6366f1;color:#4f46e5;}"
    "QPushButton:focus{outline:none;border:2px solid #4f46e5;padding:0px 11px;color:#4f46e5;"
    "background:#eef2ff;}"
    "QPushButton:disabled{color:#b6bfcd;border-color:#eef1f7;background:#fafbfe;}";

const char* START_QSS =
    "QPushButton{background:#4f46e5;color:#ffffff;border:none;border-radius:12px;"
    "font-weight:800;font-size:15.5px;letter-spacing:1px;}"
    "QPushButton:hover{background:#4338ca;}"
    "QPushButton:focus{outline:none;border:3px solid #1e1b4b;}"
    "QPushButton:pressed{background:#3730a3;}"
    "QPushButton:disabled{background:#e5e9f2;color:#a7b0c0;}";

// Every button shows the keyboard's focus with a ring of its own colours (the style sheets leave
// no room for the style's focus frame): a keyboard user must see where Space would press.

// The pause and stop buttons share the footer with the start button, which keeps the rest.
constexpr int PAUSE_STOP_W = 84;

const char* PAUSE_QSS =
    "QPushButton{background:#fef3c7;color:#b45309;border:none;border-radius:12px;"
    "font-weight:800;font-size:14px;}"
    "QPushButton:hover{background:#fde68a;}"
    "QPushButton:focus{outline:none;border:2px solid #b45309;}"
    "QPushButton:pressed{background:#fcd34d;}"
    "QPushButton:disabled{background:#f2f4f9;color:#c3cad6;}";

const char* STOP_QSS =
    "QPushButton{background:#fee2e2;color:#dc2626;border:none;border-radius:12px;"
    "font-weight:800;font-size:14px;}"
    "QPushButton:hover{background:#fecaca;}"
    "QPushButton:focus{outline:none;border:2px solid #dc2626;}"
    "QPushButton:pressed{background:#fca5a5;}"
    "QPushButton:disabled{background:#f2f4f9;color:#c3cad6;}";

QLabel* label(const QString& text, const char* object_name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (object_name != nullptr) {
        l->setObjectName(QString::fromLatin1(object_name));
    }
    return l;
}

QVBoxLayout* detail_layout(QWidget* detail, int spacing = 4) {
    auto* col = new QVBoxLayout(detail);
    col->setContentsMargins(14, 4, 0, 4);
    col->setSpacing(spacing);
    return col;
}

}  // namespace

SettingsPanel::SettingsPanel(const BatchOptions& options, const RunState& run, Hooks hooks,
                             QWidget* parent)
    : QWidget(parent), options_(options), run_(run), hooks_(std::move(hooks)) {
    setFixedWidth(WIDTH);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(build_card());
    col->addWidget(scroll, 1);
    col->addWidget(build_footer(), 0);
}

QWidget* SettingsPanel::build_card() {
    _param_panel = new QFrame();
    _param_panel->setObjectName(QStringLiteral("panel"));
    auto* card = new QVBoxLayout(_param_panel);
    card->setContentsMargins(18, 16, 18, 18);
    card->setSpacing(10);

    // 1. Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(label(QStringLiteral("输出设置"), "panelheader", _param_panel));
    header->addStretch(1);
    btn_ai = new QPushButton(QStringLiteral("✨ AI 智能压缩"), _param_panel);
    btn_ai->setCursor(Qt::PointingHandCursor);
    btn_ai->setToolTip(QStringLiteral("AI 智能压缩\n智能推荐压缩参数（说目标体积，自动算码率）"));
    btn_ai->setStyleSheet(QString::fromLatin1(AI_QSS));
    connect(btn_ai, &QPushButton::clicked, this, &SettingsPanel::show_ai_dialog);
    header->addWidget(btn_ai);
    // A note on the settings' scope, not a control: plain text, nothing that looks pressable.
    lbl_header = label(QStringLiteral("对整批生效"), "scopenote", _param_panel);
    header->addWidget(lbl_header);
    card->addLayout(header);

    // The smart mode in effect, with a way to turn it off.
    w_smart = new QWidget(_param_panel);
    auto* smart_row = new QHBoxLayout(w_smart);
    smart_row->setContentsMargins(0, 0, 0, 0);
    lbl_smart = label(QString(), "smartline", w_smart);
    lbl_smart->setWordWrap(true);
    lbl_smart->setStyleSheet(
        QStringLiteral("color:#4338ca;background:#eef2ff;border:1px solid #c7d2fe;"
                       "border-radius:10px;padding:6px 10px;font-size:11.5px;font-weight:600;"));
    smart_row->addWidget(lbl_smart, 1);
    btn_smart_off = new QPushButton(QStringLiteral("关闭"), w_smart);
    btn_smart_off->setCursor(Qt::PointingHandCursor);
    btn_smart_off->setStyleSheet(QString::fromLatin1(FOLDER_BUTTON_QSS));
    btn_smart_off->setToolTip(QStringLiteral("关闭目标体积，按质量预设压缩"));
    connect(btn_smart_off, &QPushButton::clicked, this, &SettingsPanel::on_smart_off);
    smart_row->addWidget(btn_smart_off);
    w_smart->hide();
    card->addWidget(w_smart);

    // 2. Compression.
    chk_compress = new QCheckBox(QStringLiteral("压缩"), _param_panel);
    connect(chk_compress, &QCheckBox::toggled, this, &SettingsPanel::on_compress_toggled);
    card->addWidget(chk_compress);

    // 3-5. Preset, its hint and the H.265 warning.
    auto* preset_row = new QHBoxLayout();
    preset_row->addWidget(label(QStringLiteral("质量预设"), "fieldlabel", _param_panel));
    preset_row->addStretch();
    cb_preset = _polish_combo(new QComboBox(_param_panel));
    for (const Preset& p : PRESETS()) {
        cb_preset->addItem(QString::fromUtf8(p.label), QString::fromLatin1(p.key));
    }
    preset_row->addWidget(cb_preset, 1);
    card->addLayout(preset_row);
    auto* hint_row = new QHBoxLayout();
    lbl_preset_hint = label(QString(), "hint", _param_panel);
    hint_row->addWidget(lbl_preset_hint);
    hint_row->addStretch();
    card->addLayout(hint_row);
    lbl_hevc_warn = new QLabel(_param_panel);
    lbl_hevc_warn->setWordWrap(true);
    lbl_hevc_warn->setStyleSheet(
        QStringLiteral("color:#b91c1c;background:#fef2f2;border:1px solid #fecaca;"
                       "border-radius:10px;padding:8px 10px;font-size:11.5px;line-height:1.6;"));
    lbl_hevc_warn->hide();
    card->addWidget(lbl_hevc_warn);
    connect(cb_preset, &QComboBox::currentIndexChanged, this, &SettingsPanel::on_preset_changed);

    card->addWidget(_divider());

    // 7-9. The switch rows.
    std::tie(chk_quality, w_quality) =
        _make_switch_row(QStringLiteral("画质"), detail_quality = _build_quality_detail());
    card->addWidget(w_quality);
    std::tie(chk_res, w_res) =
        _make_switch_row(QStringLiteral("分辨率"), detail_res = _build_res_detail());
    card->addWidget(w_res);
    std::tie(chk_trim, w_trim) =
        _make_switch_row(QStringLiteral("去片头片尾"), detail_trim = _build_trim_detail());
    card->addWidget(w_trim);

    // 10. The fast-cut hint.
    lbl_copy_hint = label(QString(), "copyhint", _param_panel);
    lbl_copy_hint->setWordWrap(true);
    lbl_copy_hint->setStyleSheet(
        QStringLiteral("color:#5b6472;background:#f1f4f9;border:1px solid #e3e8f0;"
                       "border-radius:10px;padding:8px 10px;font-size:11px;line-height:1.6;"));
    lbl_copy_hint->hide();
    card->addWidget(lbl_copy_hint);

    // 11-13. Mute, shutdown, acceleration.
    chk_mute = new QCheckBox(QStringLiteral("静音"), _param_panel);
    card->addWidget(chk_mute);
    chk_keep_sound = new QCheckBox(QStringLiteral("保留原音轨"), _param_panel);
    chk_keep_sound->setToolTip(QStringLiteral(
        "音轨的编码本来就适合输出格式时（如 MP4 里的 AAC、WebM/MKV 里的 Opus）原样复制，"
        "不重新编码，音质不损失；其余音轨照常转换。「目标体积」和中段剪切时不适用"));
    card->addWidget(chk_keep_sound);
    std::tie(chk_shutdown, w_shutdown) = _make_switch_row(
        QStringLiteral("完成后自动关机"), detail_shutdown = _build_shutdown_detail());
    card->addWidget(w_shutdown);
    chk_gpu = new QCheckBox(QStringLiteral("GPU/多线程加速"), _param_panel);
    chk_gpu->setToolTip(
        QStringLiteral("用显卡硬件编码（NVIDIA/Intel/AMD），速度可达 CPU 数倍；\n"
                       "显卡不支持时自动回退 CPU 编码。仅 H.264/H.265 输出生效"
                       "（WebM 恒用 CPU）。"));
    card->addWidget(chk_gpu);

    card->addWidget(_divider());

    // 15-18. The output folder.
    auto* out_head = new QHBoxLayout();
    out_head->setContentsMargins(0, 0, 0, 0);
    out_head->setSpacing(8);
    out_head->addWidget(label(QStringLiteral("输出文件夹"), "fieldlabel", _param_panel));
    out_head->addStretch();
    chk_source_dir = new QCheckBox(QStringLiteral("源目录"), _param_panel);
    chk_source_dir->setToolTip(
        QStringLiteral("勾选后：结果直接输出到源文件所在目录，文件名加 ~1（不会覆盖源文件）"));
    out_head->addWidget(chk_source_dir);
    card->addLayout(out_head);
    auto* out_row = new QHBoxLayout();
    out_row->setSpacing(6);
    ed_out = new QLineEdit(_param_panel);
    ed_out->setToolTip(QStringLiteral("默认输出到「桌面」（自动识别本机桌面路径）"));
    connect(ed_out, &QLineEdit::editingFinished, this, &SettingsPanel::on_outdir_edited);
    out_row->addWidget(ed_out, 1);
    btn_out = new QPushButton(QStringLiteral("浏览"), _param_panel);
    btn_default_out = new QPushButton(QStringLiteral("默认"), _param_panel);
    for (QPushButton* b : {btn_out, btn_default_out}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QString::fromLatin1(FOLDER_BUTTON_QSS));
        out_row->addWidget(b);
    }
    connect(btn_out, &QPushButton::clicked, this, &SettingsPanel::on_browse_out);
    connect(btn_default_out, &QPushButton::clicked, this, &SettingsPanel::on_reset_out);
    card->addLayout(out_row);
    auto* struct_row = new QHBoxLayout();
    chk_keep_struct = new QCheckBox(QStringLiteral("保存目录结构"), _param_panel);
    chk_keep_struct->setToolTip(
        QStringLiteral("拖入文件夹时，在输出目录中保持原有的子目录结构，避免文件全部散落在一处"));
    struct_row->addWidget(chk_keep_struct);
    struct_row->addStretch();
    card->addLayout(struct_row);
    lbl_out_hint = label(QStringLiteral("默认：桌面（自动识别本机路径）"), "hint", _param_panel);
    lbl_out_hint->setWordWrap(true);
    card->addWidget(lbl_out_hint);
    chk_keep_source = new QCheckBox(QStringLiteral("输出更大时保留原文件"), _param_panel);
    chk_keep_source->setToolTip(
        QStringLiteral("压缩后的文件比源文件还大时，删除压缩结果、保留原文件，\n"
                       "该行显示「已跳过」；不勾选时照常保留压缩结果"));
    card->addWidget(chk_keep_source);
    chk_skip_outputs = new QCheckBox(QStringLiteral("加入时跳过本程序的压缩结果"), _param_panel);
    chk_skip_outputs->setToolTip(
        QStringLiteral("勾选后：再次加入文件夹或文件时，源文件旁的「原名~1」等压缩结果不会被当作"
                       "新视频加入；\n不勾选时照常加入，可以再压一次"));
    card->addWidget(chk_skip_outputs);

    // 19. The container.
    auto* format_row = new QHBoxLayout();
    format_row->addWidget(label(QStringLiteral("输出格式"), "fieldlabel", _param_panel));
    format_row->addStretch();
    cb_format = _polish_combo(new QComboBox(_param_panel));
    cb_format->setFixedWidth(180);
    for (const Format& f : FORMATS()) {
        cb_format->addItem(QString::fromUtf8(f.label), QString::fromLatin1(f.key));
    }
    cb_format->setToolTip(QStringLiteral(
        "webm 会自动改用 VP9 + Opus 编码（容器要求）；avi 改用老播放器能读的 MPEG-4（Xvid）+ "
        "MP3（多声道为 AC-3）；其余格式统一 H.264 + AAC，兼容性最好"));
    connect(cb_format, &QComboBox::currentIndexChanged, this, &SettingsPanel::on_format_changed);
    format_row->addWidget(cb_format);
    card->addLayout(format_row);
    card->addStretch(1);
    return _param_panel;
}

QWidget* SettingsPanel::build_footer() {
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* col = new QVBoxLayout(footer);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    btn_start = new QPushButton(QStringLiteral("▶  开始压缩"), footer);
    btn_start->setFixedHeight(48);
    btn_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btn_start->setCursor(Qt::PointingHandCursor);
    btn_start->setStyleSheet(QString::fromLatin1(START_QSS));
    connect(btn_start, &QPushButton::clicked, this, [this] {
        if (hooks_.start_queue) {
            hooks_.start_queue();
        }
    });
    btn_pause = new QPushButton(QStringLiteral("⏸ 暂停"), footer);
    btn_pause->setFixedSize(PAUSE_STOP_W, 48);
    btn_pause->setCursor(Qt::PointingHandCursor);
    btn_pause->setEnabled(false);
    btn_pause->setToolTip(
        QStringLiteral("暂停整批压缩：正在压的文件原地停住，不会开始新的文件；点「▶ 继续」接着压"));
    btn_pause->setStyleSheet(QString::fromLatin1(PAUSE_QSS));
    connect(btn_pause, &QPushButton::clicked, this, [this] {
        if (hooks_.toggle_pause) {
            hooks_.toggle_pause();
        }
    });
    btn_stop = new QPushButton(QStringLiteral("■  停止"), footer);
    btn_stop->setFixedSize(PAUSE_STOP_W, 48);
    btn_stop->setCursor(Qt::PointingHandCursor);
    btn_stop->setEnabled(false);
    btn_stop->setToolTip(QStringLiteral("停止当前整批压缩；未完成文件的临时产物会被删除"));
    btn_stop->setStyleSheet(QString::fromLatin1(STOP_QSS));
    connect(btn_stop, &QPushButton::clicked, this, [this] {
        if (hooks_.stop_queue) {
            hooks_.stop_queue();
        }
    });
    row->addWidget(btn_start, 1);
    row->addWidget(btn_pause, 0);
    row->addWidget(btn_stop, 0);
    // The run's keys work from anywhere in the window and do what a click would (nothing while
    // the button is off). F5 runs and Shift+F5 stops, as in most programs that run something.
    btn_start->setToolTip(QStringLiteral("开始压缩列表中的文件（F5）"));
    btn_pause->setToolTip(btn_pause->toolTip() + QStringLiteral("（F6）"));
    btn_stop->setToolTip(btn_stop->toolTip() + QStringLiteral("（Shift+F5）"));
    for (const auto& [keys, button] : {std::pair{QKeySequence(Qt::Key_F5), btn_start},
                                       std::pair{QKeySequence(Qt::Key_F6), btn_pause},
                                       std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F5), btn_stop}}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
    col->addLayout(row);
    footer_hint = label(QStringLiteral("默认输出到桌面 · H.264 全设备可播"), "hint", footer);
    footer_hint->setAlignment(Qt::AlignCenter);
    footer_hint->setWordWrap(true);
    col->addWidget(footer_hint);
    return footer;
}

std::pair<QCheckBox*, QWidget*> SettingsPanel::_make_switch_row(const QString& title,
                                                                QWidget* detail) {
    auto* wrapper = new QWidget(_param_panel);
    auto* col = new QVBoxLayout(wrapper);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* sw = new QCheckBox(title, wrapper);
    detail->setParent(wrapper);
    detail->hide();
    // First connection of the switch: the detail has changed before any handler runs.
    connect(sw, &QCheckBox::toggled, detail, &QWidget::setVisible);
    col->addWidget(sw);
    col->addWidget(detail);
    return {sw, wrapper};
}

QWidget* SettingsPanel::_build_quality_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail);
    auto* row = new QHBoxLayout();
    row->addWidget(label(QStringLiteral("画质 CRF"), "hint", detail));
    row->addStretch();
    crf_val = new QLabel(QString::number(options_.crf), detail);
    crf_val->setStyleSheet(QStringLiteral("font-weight:800;color:#4f46e5;font-size:14px;"));
    row->addWidget(crf_val);
    col->addLayout(row);
    crf_slider = new QSlider(Qt::Horizontal, detail);
    crf_slider->setRange(CRF_MIN, CRF_MAX);
    crf_slider->setValue(options_.crf);
    connect(crf_slider, &QSlider::valueChanged, this, &SettingsPanel::on_crf_changed);
    col->addWidget(crf_slider);
    col->addWidget(label(QStringLiteral("数字越小越清晰、体积越大（18–34）"), "hint", detail));
    return detail;
}

QWidget* SettingsPanel::_build_res_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail);
    cb_res = _polish_combo(new QComboBox(detail));
    for (const Resolution& r : RESOLUTIONS()) {
        cb_res->addItem(QString::fromUtf8(r.label), QString::fromLatin1(r.key));
    }
    connect(cb_res, &QComboBox::currentIndexChanged, this, &SettingsPanel::on_res_changed);
    col->addWidget(cb_res);
    custom_row = new QWidget(detail);
    auto* row = new QHBoxLayout(custom_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    lbl_custom = label(QStringLiteral("固定宽度"), "hint", custom_row);
    row->addWidget(lbl_custom);
    sp_custom = new QSpinBox(custom_row);
    sp_custom->setRange(CUSTOM_MIN_PX, CUSTOM_MAX_PX);
    sp_custom->setValue(options_.custom_px);
    sp_custom->setFixedWidth(110);
    connect(sp_custom, &QSpinBox::valueChanged, this, &SettingsPanel::on_custom_res_changed);
    row->addWidget(sp_custom);
    row->addStretch();
    custom_row->hide();
    col->addWidget(custom_row);
    lbl_custom_hint = label(QString(), "hint", detail);
    lbl_custom_hint->setWordWrap(true);
    lbl_custom_hint->hide();
    col->addWidget(lbl_custom_hint);
    return detail;
}

QWidget* SettingsPanel::_build_trim_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail, 6);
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
    trim_row(QStringLiteral("去片头"),
             QStringLiteral("勾选后才会去掉片头；不勾选则保留片头（时长值保留，随时可再勾上）"),
             options_.head_seconds, chk_head, sp_head);
    trim_row(QStringLiteral("去片尾"),
             QStringLiteral("勾选后才会去掉片尾；不勾选则保留片尾（时长值保留，随时可再勾上）"),
             options_.tail_seconds, chk_tail, sp_tail);
    auto* rule = new QLabel(QStringLiteral("时间码 分:秒:毫秒，例 00:01:500 = 1.5 秒；最大 ") +
                                fmt_timecode(TIMECODE_MAX_SECS) + QStringLiteral("（99 分钟）"),
                            detail);
    rule->setWordWrap(true);
    rule->setStyleSheet(QStringLiteral("color:#94a3b8;font-size:11.5px;"));
    col->addWidget(rule);
    return detail;
}

QWidget* SettingsPanel::_build_shutdown_detail() {
    auto* detail = new QWidget();
    auto* col = detail_layout(detail);
    auto* row = new QHBoxLayout();
    row->addWidget(label(QStringLiteral("倒计时（秒）"), "hint", detail));
    row->addStretch();
    sp_cd = new QSpinBox(detail);
    sp_cd->setRange(COUNTDOWN_MIN, COUNTDOWN_MAX);
    sp_cd->setValue(options_.countdown_secs);
    sp_cd->setSuffix(QStringLiteral(" 秒"));
    connect(sp_cd, &QSpinBox::valueChanged, this, &SettingsPanel::on_shutdown_changed);
    row->addWidget(sp_cd);
    col->addLayout(row);
    col->addWidget(label(QStringLiteral("倒计时内可点「取消」放弃关机"), "hint", detail));
    return detail;
}

QFrame* SettingsPanel::_divider() {
    auto* line = new QFrame(_param_panel);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#eef1f7;border:none;"));
    return line;
}

QComboBox* SettingsPanel::_polish_combo(QComboBox* combo) {
    combo->setView(new QListView(combo));
    QWidget* popup = combo->view()->window();
    popup->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    popup->setAttribute(Qt::WA_TranslucentBackground, true);
    return combo;
}

}  // namespace torvix
