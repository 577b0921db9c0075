<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CellValues</name>
    <message>
        <source>按公式估算</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>，</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩后真实大小：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已完成，但未记录输出体积</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>极速剪切（未压缩）预估：约等于源大小减去剪掉的部分</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未开启「压缩」且未勾选「去片头片尾」：不会处理文件，故无预估</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预估输出大小（压缩完成后会替换为真实大小）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
源文件已小于「目标体积」：按预设正常压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
按「目标体积」：输出不会超过这个大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；后台样本实测完成后显示为「≈」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
按「智能画质」：用压缩前选 CRF 时分析的同一批样本，按选出的 CRF 实测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
按「智能画质」：按该档位的典型 CRF %1 预估，实际 CRF 压缩前逐个选定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该文件无法去片头/片尾：时长 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> ≤ 片头+片尾 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（其他文件不受影响）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（快速剪切不能去掉中间的片头，已保留）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（双击查看完整路径）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（%1 → %2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩后比源文件更大</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>：输出已删除，原文件保留</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>：输出已保留；开启「输出更大时保留原文件」可自动删除这类输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无响应：ffmpeg 一段时间没有任何进展
（仍无进展将自动结束，按失败处理并自动重试一次）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>智能画质：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>失败原因：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（双击查看详细信息）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已跳过：压缩后更大</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩后比源文件小了多少（绿色=变小，红色=变大）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从列表中移除这一行（不会删除磁盘上的文件）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已按本批完成文件校正</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标过小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>立即取消当前文件的压缩（已产生的临时文件会被删除）</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>按 %n 段样本实测</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ContentsLock</name>
    <message>
        <source>程序已经在运行，但暂时没有响应，这次打开的文件没能交给它。
为了不让两个窗口互相覆盖设置和任务列表，这次启动不会再打开一个窗口。请稍等它恢复响应后再试，或先关闭它。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CrashHandler</name>
    <message>
        <source> - 出错了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>程序发生意外错误，详情已保存到同目录 crash.log：

</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EngineText</name>
    <message>
        <source>、</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这个文件夹里没有找到视频文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这些文件夹里没有找到视频文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已加入 %1 个视频（%2 个来自文件夹）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有找到视频文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有识别到可加入的文件（请从资源管理器拖入本地文件或文件夹）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>，</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>节省 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>体积增加 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本轮压缩完成：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本轮压缩结束：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已停止压缩（</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已停止压缩：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部任务已完成。如无需关机，请点击取消。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本轮已结束：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>。
如无需关机，请点击取消。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>排队</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>探测中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重试中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在压缩中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先开启「压缩」，或在「压缩」关闭时勾选「去片头片尾」极速剪切</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可压缩的任务（已完成的不会重复压缩）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前没有正在进行的压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已暂停压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已继续压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在停止…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已停止压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在取消当前文件的压缩…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已取消：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已跳过：%1（压缩后 %2，比源文件大，已保留原文件）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成：%1（%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>任务列表为空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选中的任务正在压缩中，请先「停止」再重新列队</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已把%1任务重新列队（进行中的任务不受影响，会自动接着压）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已把%1任务重新列队，可调整参数后再次开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已清空任务列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先开始压缩，才能插队到「压缩中」下方</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前没有正在压缩的任务，无法插队</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只有「排队中」的任务可以插队</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「%1」已经是下一条，无需插队</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已插队：「%1」将紧接当前任务压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件不是普通文件，已跳过</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件名无法识别，已跳过</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个是本程序的压缩结果，已跳过</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已加入 %n 个视频</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个已在列表中</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个非视频已忽略</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已加入 %n 个视频（来自文件夹）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>完成 %n 个</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>跳过 %n 个（压缩后更大）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>失败 %n 个</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>取消 %n 个</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（累计完成 %n 个）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个未完成已回到排队，临时文件已清理</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>选中的 %n 个</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>未找到 ffmpeg.exe。
请确认 ffmpeg.exe 与主程序位于同一文件夹内（本程序自带，无需另装）。
已查找：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法启动 ffmpeg：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不支持的编码器：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取视频信息超时（%1 秒内没有读完）：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（详见日志）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无响应：ffmpeg 已 %1 秒没有任何进展，已结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出文件未生成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源文件不完整：只压缩了 %1 秒 / %2 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存输出文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存输出文件：找不到可用的文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法确定目标体积：源文件大小未知</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法按目标体积压缩：视频时长未知</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标体积太小：仅音频（%1 kbps，连同封装开销）就需要约 %2 KB，超过目标 %3 KB；请调大目标体积或勾选静音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标体积太小：%1×%2 的画面只能分到每像素 %3 比特，画面会糊成一片；请缩小分辨率或调大目标体积</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标体积太小：扣除音频和封装开销后没有留给画面的空间；请调大目标体积</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重做 %1 次后输出（%2 KB）仍超过目标体积（%3 KB）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>线程异常：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源文件不存在（可能已被移动、改名或删除）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出文件已损坏：写完后无法读取</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FooterHint</name>
    <message>
        <source>输出到源目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认输出到桌面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出到「</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未开启压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只剪切不重新编码 · </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>H.264 全设备可播</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InstallerTexts</name>
    <message>
        <source>正在升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请稍候，升级完成后会自动重启</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在关闭旧版本…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在解压…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在安装…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在启动…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级失败，正在回滚…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>托维视频压缩器</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuestionBox</name>
    <message>
        <source>是</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>否</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>正在压缩 %n 个文件，确定停止吗？</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>正在压缩 %n 个文件。清空会停止压缩，并移除列表中的全部 %1 个文件（不会删除磁盘上的文件），确定清空吗？</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TaskInfo</name>
    <message>
        <source>按「智能画质」（%1）分析后选定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不用 CRF：按「目标体积」控制码率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>媒体信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未能读取（文件可能已损坏、被占用或非标准封装）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无视频流（可能是纯音频文件）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总码率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> · 旋转 %1°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频编码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>像素格式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>色彩空间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频码率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音频流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无音频流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未知</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音频编码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>采样率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>声道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音频码率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>字幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>附件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>封面图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保留（按预设压缩）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保留（原样复制）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保留（转为 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>去掉（静音）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>去掉（只保留第一路画面）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>去掉</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部轨道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> → 保留（随剪切平移）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> → 去掉（AVI 不能带章节）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>章节</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本文件去掉了中段片头：字幕和附件的时间对不上，已去掉</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>说明</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>失败原因</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ffmpeg 输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩预估</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前档位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实际 CRF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预估输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>极速剪切（不重新编码）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未开启压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出体积</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>—（未勾选去片头片尾，不会处理文件）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实际输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（已删除）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实际节省</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预估节省</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出说明</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（%1:%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单声道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>立体声</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5.1 声道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7.1 声道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 声道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>修改时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完整路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本文件的片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件信息 · </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出时间：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>【</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>】</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::BoundaryPictures</name>
    <message>
        <source>没有得到画面</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::ForceUpdateOverlay</name>
    <message>
        <source>需要更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>需要更新到 v%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最新版</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>我们发布了重要更新，请升级后继续使用。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出软件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>稍后</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>立即升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在升级…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::MainWindow</name>
    <message>
        <source>➕  添加文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📁  添加文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📂  打开目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🔄  重新列队</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🗑  清空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>把任务恢复为「排队」状态，便于调整参数后重新压缩。
选中若干行 → 只重置选中的；未选中 → 重置全部。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单击列表中的某个文件后再点这里：
  · 该文件为「排队 / 压缩中 / 失败」→ 打开并定位它的源文件
  · 该文件为「完成」→ 打开并定位压缩好的成品
未选中任何文件时，直接打开输出目录。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择视频文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频文件 (%1);;所有文件 (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在压缩，结束后再检测片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在检测片头片尾…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可检测的文件（需要已读出时长、尚未完成的文件）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未找到 ffmpeg，无法检测片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在检测片头片尾… %1/%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在检测片头片尾… 0/%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测结束，列表里的文件已变动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>任务列表文件已损坏，已从空列表开始；原文件已另存为 queue.json.bad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>被压缩文件不存在</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前为「源目录」模式：结果保存在各自源文件旁边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂无可打开的输出目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开目录失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始压缩，片头片尾检测已停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>检测完成：%n 个文件中 %1 个找到片头或片尾</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::RunHabits</name>
    <message>
        <source>本轮压缩完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本轮压缩结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>节省 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>体积增加 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>，</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n 个完成</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个跳过（压缩后更大）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个失败</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个取消</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::SegmentReviewDialog</name>
    <message>
        <source>可信度高</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>可信度低</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未找到</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动检测片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>勾选要去掉的片头和片尾，可修改时间；只有可信度高的结果默认勾选。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>片头</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>起</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无画面</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>（片尾后还有 %n 秒内容，应用会一并删除）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::SettingsPanel</name>
    <message>
        <source>每个文件输出到它自己的源文件旁边</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出目录：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参考：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>短边缩到 %1，长边按比例：横拍 %2×%1，竖拍 %1×%2。短边不到 %1 的视频保持原样，不会放大。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固定宽度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>宽度固定为你输入的像素值，高度按每个视频的宽高比自动计算（编码时取偶数对齐）。允许放大。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固定高度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高度固定为你输入的像素值，宽度按每个视频的宽高比自动计算（编码时取偶数对齐）。允许放大。例如竖版视频输入 1080，2160×3840 会输出 608×1080。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出目录已恢复为默认（桌面）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
快速剪切时不按智能画质</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
快速剪切时不按目标体积</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭智能画质，按质量预设压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭目标体积，按质量预设压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>极速剪切已就绪：不重新编码、秒级完成；切点在关键帧，时间有误差。（分辨率 / 画质 / 预设 已停用）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>极速剪切当前不可用：webm 需重新编码，请改选 mp4 / mkv，或开启「压缩」。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>极速剪切未就绪：请勾选「去片头」或「去片尾」并填入大于 0 的时长，或开启「压缩」。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>▶ 继续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⏸ 暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>▶  压缩中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>▶  极速剪切</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>▶  开始压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义：输出到上面的文件夹（「默认」改回桌面）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认：桌面（自动识别本机路径）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源目录模式：结果放在源文件旁，文件名加 ~1（不会覆盖源文件）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>· 保留原目录结构</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✨ AI 智能压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AI 智能压缩
智能推荐压缩参数（说目标体积，自动算码率）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>对整批生效</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>质量预设</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画质</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>去片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>静音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保留原音轨</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音轨的编码本来就适合输出格式时（如 MP4 里的 AAC、WebM/MKV 里的 Opus）原样复制，不重新编码，音质不损失；其余音轨照常转换。「目标体积」和中段剪切时不适用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成后自动关机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPU/多线程加速</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用显卡硬件编码（NVIDIA/Intel/AMD），速度可达 CPU 数倍；
显卡不支持时自动回退 CPU 编码。仅 H.264/H.265 输出生效（WebM 恒用 CPU）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>勾选后：结果直接输出到源文件所在目录，文件名加 ~1（不会覆盖源文件）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认输出到「桌面」（自动识别本机桌面路径）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浏览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存目录结构</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖入文件夹时，在输出目录中保持原有的子目录结构，避免文件全部散落在一处</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出更大时保留原文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>压缩后的文件比源文件还大时，删除压缩结果、保留原文件，
该行显示「已跳过」；不勾选时照常保留压缩结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加入时跳过本程序的压缩结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>勾选后：再次加入文件夹或文件时，源文件旁的「原名~1」等压缩结果不会被当作新视频加入；
不勾选时照常加入，可以再压一次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>webm 会自动改用 VP9 + Opus 编码（容器要求）；avi 改用老播放器能读的 MPEG-4（Xvid）+ MP3（多声道为 AC-3）；其余格式统一 H.264 + AAC，兼容性最好</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停整批压缩：正在压的文件原地停住，不会开始新的文件；点「▶ 继续」接着压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>■  停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止当前整批压缩；未完成文件的临时产物会被删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始压缩列表中的文件（F5）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（F6）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（Shift+F5）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认输出到桌面 · H.264 全设备可播</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画质 CRF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数字越小越清晰、体积越大（18–34）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>去片头</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>勾选后才会去掉片头；不勾选则保留片头（时长值保留，随时可再勾上）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>去片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>勾选后才会去掉片尾；不勾选则保留片尾（时长值保留，随时可再勾上）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间码 分:秒:毫秒，例 00:01:500 = 1.5 秒；最大 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（99 分钟）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>倒计时（秒）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>倒计时内可点「取消」放弃关机</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::ShutdownCountdown</name>
    <message>
        <source>自动关机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⏻  即将自动关机
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>立即关机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部任务已完成。如无需关机，请点击取消。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::SmartDialog</name>
    <message>
        <source>AI 智能压缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标体积</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>说出每个文件最大多大，自动算码率，两遍编码后不超过它。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每个文件 ≤</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每个文件 ≤ 源文件的</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>智能画质</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选一个画质档位，逐个文件试压缩几个片段、与原片比对，自动选出达到该画质的最小体积 CRF。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画质接近原片，体积较大（不超过「高清」预设，也不会比源文件大）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>肉眼难辨差别，体积适中（推荐；不超过默认的「小体积（推荐）」）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>细节略有损失，体积更小（不超过「极限压缩」预设）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动检测片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>比对同一文件夹里各集的声音，找出每个文件自己的片头和片尾（单个文件看章节和黑场静音），列出结果供确认。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始检测列表中的文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在后台检测，压缩开始时停止；确定或取消本窗口的其他选择照常生效</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::SplashScreen</name>
    <message>
        <source>正在加载…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::StatusBar</name>
    <message>
        <source>%1 分 %2 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 时 %2 分</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总进度 0.00%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>速度：—</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剩余：—</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总用时：—</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总剩余：—</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU —%  GPU —%  内存 —%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：空闲</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>共 0 个</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前列表里的视频文件总数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>｜</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：已暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：无响应</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：运行中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：全部完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：有任务失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总进度 %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>速度：%1x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>估算中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剩余：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总用时：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总剩余：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU %1  GPU %2  内存 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n 秒</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 个</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::TableController</name>
    <message>
        <source>该任务正在压缩中，请点行内的「取消」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先选中要删除的文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可移除的文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>、</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在压缩，暂不能修改片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全选	Ctrl+A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>反选	Ctrl+I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除选中（不删文件）	Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上移一行（提前压缩）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下移一行（延后压缩）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>置顶</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>置底</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按文件名排序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按源大小排序（小 → 大）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按状态排序（排队在前）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复添加顺序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除本文件的片头片尾</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查看文件信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开所在位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>含正在压缩的任务，请等它压完再调整顺序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已调整压缩顺序（下一条按新顺序压）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先选中要调整顺序的文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已调整压缩顺序（压缩按列表自上而下进行）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加顺序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已按「</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>」排序（压缩按此顺序进行）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该列暂不支持排序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>」</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>降序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>排序（压缩按列表自上而下进行）</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>已从列表移除 %n 个（未删除磁盘文件）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个正在压缩，已保留</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已更新 %n 个文件的片头片尾</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（%n 个已完成或正在压缩，未修改）</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::TaskDelegate</name>
    <message>
        <source>⬆ 插队</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::TaskInfoDialog</name>
    <message>
        <source>文件信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制完整信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完整路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完整信息已复制到剪贴板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>被压缩文件不存在</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开失败：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::TaskTable</name>
    <message>
        <source>文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>节省</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>进度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📥  把视频拖到这里，或点击「添加文件 / 添加文件夹」
支持 mp4 / mkv / mov / avi / webm / flv / wmv / rmvb 等常见格式
列表文件支持拖拽排序、Del 删除、Ctrl+A 全选等操作</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::TaskTableModel</name>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>移除</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::TimeCodeSpin</name>
    <message>
        <source>时间码 分:秒:毫秒（例 01:30:500 = 1 分 30.5 秒），最大 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；点击输入框可放大输入，↑↓ 步进跟随光标所在字段</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放大输入时间码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间码（分:秒:毫秒）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回车或点外面确认 · Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvix::UpdateFlow</name>
    <message>
        <source>发现新版本 %1（当前 %2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装包大小：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新内容：
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否立即升级？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发现新版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>立即升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>稍后</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发现新版本 %1，正在后台下载升级包…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级包地址缺失</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>后台下载升级包失败，请稍后重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级包校验失败，已拒绝安装</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级包已就绪</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新版本 %1 已下载完成，是否立即安装？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装时程序会自动重启，你的设置会保留。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>立即安装</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开发模式不支持自动升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在下载升级包… 0%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在准备安装…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在下载升级包… %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已取消升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在校验升级包…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在启动安装程序…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在关闭并安装…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级启动失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在取消升级…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
