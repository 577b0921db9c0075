<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CellValues</name>
    <message>
        <source>按公式估算</source>
        <translation>estimated by formula</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>压缩后真实大小：</source>
        <translation>Actual size after compression: </translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>已完成，但未记录输出体积</source>
        <translation>Done, but the output size was not recorded</translation>
    </message>
    <message>
        <source>极速剪切（未压缩）预估：约等于源大小减去剪掉的部分</source>
        <translation>Fast cut (no re-encode) estimate: about the source size minus the parts cut</translation>
    </message>
    <message>
        <source>未开启「压缩」且未勾选「去片头片尾」：不会处理文件，故无预估</source>
        <translation>&quot;Compress&quot; is off and &quot;Cut opening/ending&quot; is unchecked: the file is not processed, so no estimate</translation>
    </message>
    <message>
        <source>预估输出大小（压缩完成后会替换为真实大小）</source>
        <translation>Estimated output size (replaced by the real size once compressed)</translation>
    </message>
    <message>
        <source>
源文件已小于「目标体积」：按预设正常压缩</source>
        <translation>
The source is already smaller than the &quot;Target size&quot;: compressed with the preset as usual</translation>
    </message>
    <message>
        <source>
按「目标体积」：输出不会超过这个大小</source>
        <translation>
By &quot;Target size&quot;: the output will not exceed this size</translation>
    </message>
    <message>
        <source>；后台样本实测完成后显示为「≈」</source>
        <translation>; shown as &quot;≈&quot; once the background sample measurement is done</translation>
    </message>
    <message>
        <source>
按「智能画质」：用压缩前选 CRF 时分析的同一批样本，按选出的 CRF 实测</source>
        <translation>
By &quot;Smart quality&quot;: measured at the chosen CRF on the same samples analysed to choose it</translation>
    </message>
    <message>
        <source>
按「智能画质」：按该档位的典型 CRF %1 预估，实际 CRF 压缩前逐个选定</source>
        <translation>
By &quot;Smart quality&quot;: estimated at the level&apos;s typical CRF %1; the actual CRF is chosen per file before compressing</translation>
    </message>
    <message>
        <source>该文件无法去片头/片尾：时长 </source>
        <translation>This file cannot have its opening/ending cut: duration </translation>
    </message>
    <message>
        <source> ≤ 片头+片尾 </source>
        <translation> ≤ opening + ending </translation>
    </message>
    <message>
        <source>（其他文件不受影响）</source>
        <translation> (other files are not affected)</translation>
    </message>
    <message>
        <source>（快速剪切不能去掉中间的片头，已保留）</source>
        <translation> (a fast cut cannot remove an opening in the middle; it is kept)</translation>
    </message>
    <message>
        <source>（双击查看完整路径）</source>
        <translation>(double-click for the full path)</translation>
    </message>
    <message>
        <source>（%1 → %2）</source>
        <translation> (%1 → %2)</translation>
    </message>
    <message>
        <source>压缩后比源文件更大</source>
        <translation>Larger than the source after compression</translation>
    </message>
    <message>
        <source>：输出已删除，原文件保留</source>
        <translation>: the output was deleted, the source is kept</translation>
    </message>
    <message>
        <source>：输出已保留；开启「输出更大时保留原文件」可自动删除这类输出</source>
        <translation>: the output is kept; turn on &quot;Keep the source if larger&quot; to delete such outputs automatically</translation>
    </message>
    <message>
        <source>无响应：ffmpeg 一段时间没有任何进展
（仍无进展将自动结束，按失败处理并自动重试一次）</source>
        <translation>Not responding: ffmpeg has made no progress for a while
(if it stays stuck it is ended, counted as failed and retried once)</translation>
    </message>
    <message>
        <source>智能画质：</source>
        <translation>Smart quality: </translation>
    </message>
    <message>
        <source>失败原因：</source>
        <translation>Reason: </translation>
    </message>
    <message>
        <source>（双击查看详细信息）</source>
        <translation>(double-click for details)</translation>
    </message>
    <message>
        <source>已跳过：压缩后更大</source>
        <translation>Skipped: larger after compression</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>压缩后比源文件小了多少（绿色=变小，红色=变大）</source>
        <translation>How much smaller than the source the output is (green = smaller, red = larger)</translation>
    </message>
    <message>
        <source>从列表中移除这一行（不会删除磁盘上的文件）</source>
        <translation>Remove this row from the list (the file on disk is not deleted)</translation>
    </message>
    <message>
        <source>已按本批完成文件校正</source>
        <translation>corrected by this batch&apos;s finished files</translation>
    </message>
    <message>
        <source>目标过小</source>
        <translation>Target too small</translation>
    </message>
    <message>
        <source>立即取消当前文件的压缩（已产生的临时文件会被删除）</source>
        <translation>Cancel this file&apos;s compression now (its temporary files are deleted)</translation>
    </message>
    <message numerus="yes">
        <source>按 %n 段样本实测</source>
        <translation>
            <numerusform>measured on %n sample</numerusform>
            <numerusform>measured on %n samples</numerusform>
        </translation>
    </message>
    <message>
        <source>（样本所含帧数不足，仅为粗略估算）</source>
        <translation> (the samples held too few frames: a rough estimate only)</translation>
    </message>
</context>
<context>
    <name>ContentsLock</name>
    <message>
        <source>程序已经在运行，但暂时没有响应，这次打开的文件没能交给它。
为了不让两个窗口互相覆盖设置和任务列表，这次启动不会再打开一个窗口。请稍等它恢复响应后再试，或先关闭它。</source>
        <translation>The program is already running but is not responding right now, so the files opened this time could not be handed to it.
So that two windows do not overwrite each other&apos;s settings and task list, this start does not open another window. Wait until it responds again and try again, or close it first.</translation>
    </message>
</context>
<context>
    <name>CrashHandler</name>
    <message>
        <source> - 出错了</source>
        <translation> - Error</translation>
    </message>
    <message>
        <source>程序发生意外错误，详情已保存到同目录 crash.log：

</source>
        <translation>The program hit an unexpected error; the details are saved in crash.log in the same folder:

</translation>
    </message>
</context>
<context>
    <name>DetectText</name>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>无法读取声音：%1</source>
        <translation>Cannot read the sound: %1</translation>
    </message>
    <message>
        <source>无法读取声音：没有声音</source>
        <translation>Cannot read the sound: the file has none</translation>
    </message>
    <message>
        <source>时长未知</source>
        <translation>Length unknown</translation>
    </message>
    <message>
        <source>与其他文件没有共同的片头</source>
        <translation>No opening shared with the other files</translation>
    </message>
    <message>
        <source>与其他文件没有共同的片尾</source>
        <translation>No ending shared with the other files</translation>
    </message>
    <message>
        <source>只与 %1 个文件有共同的片头（共 %2 个其他文件）</source>
        <translation>Opening shared with only %1 of the %2 other files</translation>
    </message>
    <message>
        <source>只与 %1 个文件有共同的片尾（共 %2 个其他文件）</source>
        <translation>Ending shared with only %1 of the %2 other files</translation>
    </message>
    <message>
        <source>与 %1 个文件的片头吻合（误差 ≤ %2 秒）</source>
        <translation>Opening matches %1 file(s) (within %2 s)</translation>
    </message>
    <message>
        <source>与 %1 个文件的片尾吻合（误差 ≤ %2 秒）</source>
        <translation>Ending matches %1 file(s) (within %2 s)</translation>
    </message>
    <message>
        <source>与 %1 个文件的片头相似，但只有 %2 个的边界相差不超过 1 秒</source>
        <translation>Opening similar in %1 file(s), but only %2 with boundaries within 1 s</translation>
    </message>
    <message>
        <source>与 %1 个文件的片尾相似，但只有 %2 个的边界相差不超过 1 秒</source>
        <translation>Ending similar in %1 file(s), but only %2 with boundaries within 1 s</translation>
    </message>
    <message>
        <source>章节「%1」，边界处有黑场和静音</source>
        <translation>Chapter “%1”, black and silent at the boundary</translation>
    </message>
    <message>
        <source>章节「%1」</source>
        <translation>Chapter “%1”</translation>
    </message>
    <message>
        <source>黑场和静音处（没有可比较的文件和片头章节，仅供参考）</source>
        <translation>At black and silence (no file to compare, no opening chapter; a guess only)</translation>
    </message>
    <message>
        <source>黑场和静音处（没有可比较的文件和片尾章节，仅供参考）</source>
        <translation>At black and silence (no file to compare, no ending chapter; a guess only)</translation>
    </message>
    <message>
        <source>没有可比较的文件，也没有片头章节或黑场静音</source>
        <translation>No file to compare, no opening chapter, no black and silent stretch</translation>
    </message>
    <message>
        <source>没有可比较的文件，也没有片尾章节或黑场静音</source>
        <translation>No file to compare, no ending chapter, no black and silent stretch</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>未找到：%1</source>
        <translation>Not found: %1</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Silence</translation>
    </message>
    <message>
        <source>黑场</source>
        <translation>Black frames</translation>
    </message>
    <message>
        <source>镜头切换</source>
        <translation>Scene change</translation>
    </message>
    <message>
        <source>无法读取声音：ffmpeg 退出码 %1（详见日志）</source>
        <translation>Cannot read the sound: ffmpeg exit code %1 (see the log)</translation>
    </message>
    <message>
        <source>无法读取声音：ffmpeg 退出码 %1</source>
        <translation>Cannot read the sound: ffmpeg exit code %1</translation>
    </message>
</context>
<context>
    <name>EngineText</name>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>这个文件夹里没有找到视频文件</source>
        <translation>No video files found in this folder</translation>
    </message>
    <message>
        <source>这些文件夹里没有找到视频文件</source>
        <translation>No video files found in these folders</translation>
    </message>
    <message>
        <source>没有找到视频文件</source>
        <translation>No video files found</translation>
    </message>
    <message>
        <source>没有识别到可加入的文件（请从资源管理器拖入本地文件或文件夹）</source>
        <translation>Nothing that can be added was recognised (drag local files or folders from the file manager)</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>节省 </source>
        <translation>saved </translation>
    </message>
    <message>
        <source>体积增加 </source>
        <translation>size increased by </translation>
    </message>
    <message>
        <source>本轮压缩完成：</source>
        <translation>Batch finished: </translation>
    </message>
    <message>
        <source>本轮压缩结束：</source>
        <translation>Batch ended: </translation>
    </message>
    <message>
        <source>已停止压缩（</source>
        <translation>Compression stopped (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>已停止压缩：</source>
        <translation>Compression stopped: </translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>全部任务已完成。如无需关机，请点击取消。</source>
        <translation>All tasks are done. If you do not want to shut down, click Cancel.</translation>
    </message>
    <message>
        <source>本轮已结束：</source>
        <translation>The batch has ended: </translation>
    </message>
    <message>
        <source>。
如无需关机，请点击取消。</source>
        <translation>.
If you do not want to shut down, click Cancel.</translation>
    </message>
    <message>
        <source>排队</source>
        <translation>Queued</translation>
    </message>
    <message>
        <source>探测中</source>
        <translation>Probing</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>压缩中</source>
        <translation>Compressing</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>重试中</source>
        <translation>Retrying</translation>
    </message>
    <message>
        <source>正在压缩中…</source>
        <translation>Already compressing…</translation>
    </message>
    <message>
        <source>请先开启「压缩」，或在「压缩」关闭时勾选「去片头片尾」极速剪切</source>
        <translation>Turn on &quot;Compress&quot; first, or with &quot;Compress&quot; off check &quot;Cut opening/ending&quot; for a fast cut</translation>
    </message>
    <message>
        <source>没有可压缩的任务（已完成的不会重复压缩）</source>
        <translation>No tasks to compress (finished ones are not compressed again)</translation>
    </message>
    <message>
        <source>当前没有正在进行的压缩</source>
        <translation>Nothing is being compressed</translation>
    </message>
    <message>
        <source>已暂停压缩</source>
        <translation>Compression paused</translation>
    </message>
    <message>
        <source>已继续压缩</source>
        <translation>Compression resumed</translation>
    </message>
    <message>
        <source>正在停止…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>已停止压缩</source>
        <translation>Compression stopped</translation>
    </message>
    <message>
        <source>正在取消当前文件的压缩…</source>
        <translation>Cancelling this file&apos;s compression…</translation>
    </message>
    <message>
        <source>已取消：</source>
        <translation>Cancelled: </translation>
    </message>
    <message>
        <source>已跳过：%1（压缩后 %2，比源文件大，已保留原文件）</source>
        <translation>Skipped: %1 (%2 after compression, larger than the source; the source is kept)</translation>
    </message>
    <message>
        <source>完成：%1（%2）</source>
        <translation>Done: %1 (%2)</translation>
    </message>
    <message>
        <source>失败：</source>
        <translation>Failed: </translation>
    </message>
    <message>
        <source>任务列表为空</source>
        <translation>The task list is empty</translation>
    </message>
    <message>
        <source>选中的任务正在压缩中，请先「停止」再重新列队</source>
        <translation>The selected tasks are being compressed; &quot;Stop&quot; first, then requeue</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>all</translation>
    </message>
    <message>
        <source>已把%1任务重新列队（进行中的任务不受影响，会自动接着压）</source>
        <translation>Requeued %1 tasks (the running ones are not affected and carry on)</translation>
    </message>
    <message>
        <source>已把%1任务重新列队，可调整参数后再次开始</source>
        <translation>Requeued %1 tasks; adjust the settings and start again</translation>
    </message>
    <message>
        <source>已清空任务列表</source>
        <translation>Task list cleared</translation>
    </message>
    <message>
        <source>请先开始压缩，才能插队到「压缩中」下方</source>
        <translation>Start compressing first to move a file right after the one compressing</translation>
    </message>
    <message>
        <source>当前没有正在压缩的任务，无法插队</source>
        <translation>Nothing is compressing, so nothing can be moved up next</translation>
    </message>
    <message>
        <source>只有「排队中」的任务可以插队</source>
        <translation>Only queued tasks can be moved up next</translation>
    </message>
    <message>
        <source>「%1」已经是下一条，无需插队</source>
        <translation>&quot;%1&quot; is already next</translation>
    </message>
    <message>
        <source>已插队：「%1」将紧接当前任务压缩</source>
        <translation>Moved up: &quot;%1&quot; is compressed right after the current task</translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件不是普通文件，已跳过</source>
        <translation>
            <numerusform>%n item was not a regular file, skipped</numerusform>
            <numerusform>%n items were not regular files, skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件名无法识别，已跳过</source>
        <translation>
            <numerusform>%n file name could not be read, skipped</numerusform>
            <numerusform>%n file names could not be read, skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个是本程序的压缩结果，已跳过</source>
        <translation>
            <numerusform>%n was this program&apos;s own output, skipped</numerusform>
            <numerusform>%n were this program&apos;s own outputs, skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已加入 %n 个视频</source>
        <translation>
            <numerusform>Added %n video</numerusform>
            <numerusform>Added %n videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个已在列表中</source>
        <translation>
            <numerusform>%n already in the list</numerusform>
            <numerusform>%n already in the list</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个非视频已忽略</source>
        <translation>
            <numerusform>%n non-video ignored</numerusform>
            <numerusform>%n non-videos ignored</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已加入 %n 个视频（来自文件夹）</source>
        <translation>
            <numerusform>Added %n video (from folders)</numerusform>
            <numerusform>Added %n videos (from folders)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>完成 %n 个</source>
        <translation>
            <numerusform>%n done</numerusform>
            <numerusform>%n done</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>跳过 %n 个（压缩后更大）</source>
        <translation>
            <numerusform>%n skipped (larger after compression)</numerusform>
            <numerusform>%n skipped (larger after compression)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>失败 %n 个</source>
        <translation>
            <numerusform>%n failed</numerusform>
            <numerusform>%n failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>取消 %n 个</source>
        <translation>
            <numerusform>%n cancelled</numerusform>
            <numerusform>%n cancelled</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（累计完成 %n 个）</source>
        <translation>
            <numerusform> (%n done in all)</numerusform>
            <numerusform> (%n done in all)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个未完成已回到排队，临时文件已清理</source>
        <translation>
            <numerusform>%n unfinished file is back in the queue, its temporary files removed</numerusform>
            <numerusform>%n unfinished files are back in the queue, their temporary files removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>选中的 %n 个</source>
        <translation>
            <numerusform>the %n selected</numerusform>
            <numerusform>the %n selected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已加入 %n 个视频（%1 个来自文件夹）</source>
        <translation>
            <numerusform>Added %n video (%1 from folders)</numerusform>
            <numerusform>Added %n videos (%1 from folders)</numerusform>
        </translation>
    </message>
    <message>
        <source>排队%1</source>
        <translation>Queued %1</translation>
    </message>
</context>
<context>
    <name>ErrorBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>未找到 ffmpeg.exe。
请确认 ffmpeg.exe 与主程序位于同一文件夹内（本程序自带，无需另装）。
已查找：</source>
        <translation>ffmpeg.exe was not found.
Make sure ffmpeg.exe is in the same folder as the program (it comes with the program; nothing to install).
Looked in: </translation>
    </message>
    <message>
        <source>无法启动 ffmpeg：</source>
        <translation>Cannot start ffmpeg: </translation>
    </message>
    <message>
        <source>不支持的编码器：</source>
        <translation>Unsupported encoder: </translation>
    </message>
    <message>
        <source>读取视频信息超时（%1 秒内没有读完）：%2</source>
        <translation>Reading the video information timed out (not done within %1 s): %2</translation>
    </message>
    <message>
        <source>（详见日志）</source>
        <translation> (see the log)</translation>
    </message>
    <message>
        <source>无响应：ffmpeg 已 %1 秒没有任何进展，已结束</source>
        <translation>Not responding: ffmpeg made no progress for %1 s and was ended</translation>
    </message>
    <message>
        <source>输出文件未生成</source>
        <translation>No output file was written</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>The output file is empty</translation>
    </message>
    <message>
        <source>源文件不完整：只压缩了 %1 秒 / %2 秒</source>
        <translation>The source is incomplete: only %1 s of %2 s were compressed</translation>
    </message>
    <message>
        <source>无法保存输出文件：</source>
        <translation>Cannot save the output file: </translation>
    </message>
    <message>
        <source>无法保存输出文件：找不到可用的文件名</source>
        <translation>Cannot save the output file: no free file name</translation>
    </message>
    <message>
        <source>无法确定目标体积：源文件大小未知</source>
        <translation>Cannot work out the target size: the source size is unknown</translation>
    </message>
    <message>
        <source>无法按目标体积压缩：视频时长未知</source>
        <translation>Cannot compress to a target size: the video duration is unknown</translation>
    </message>
    <message>
        <source>目标体积太小：仅音频（%1 kbps，连同封装开销）就需要约 %2 KB，超过目标 %3 KB；请调大目标体积或勾选静音</source>
        <translation>Target size too small: the audio alone (%1 kbps, with container overhead) needs about %2 KB, more than the target %3 KB; raise the target size or check Mute</translation>
    </message>
    <message>
        <source>目标体积太小：%1×%2 的画面只能分到每像素 %3 比特，画面会糊成一片；请缩小分辨率或调大目标体积</source>
        <translation>Target size too small: a %1×%2 picture would get only %3 bits per pixel and turn to mush; lower the resolution or raise the target size</translation>
    </message>
    <message>
        <source>目标体积太小：扣除音频和封装开销后没有留给画面的空间；请调大目标体积</source>
        <translation>Target size too small: nothing is left for the picture after the audio and container overhead; raise the target size</translation>
    </message>
    <message>
        <source>线程异常：</source>
        <translation>Thread error: </translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>源文件不存在（可能已被移动、改名或删除）</source>
        <translation>The source file does not exist (it may have been moved, renamed or deleted)</translation>
    </message>
    <message>
        <source>输出文件已损坏：写完后无法读取</source>
        <translation>The output file is damaged: it cannot be read after writing</translation>
    </message>
    <message numerus="yes">
        <source>重做 %n 次后输出（%1 KB）仍超过目标体积（%2 KB）</source>
        <translation>
            <numerusform>After %n retry the output (%1 KB) is still above the target size (%2 KB)</numerusform>
            <numerusform>After %n retries the output (%1 KB) is still above the target size (%2 KB)</numerusform>
        </translation>
    </message>
    <message>
        <source>没有读取权限：无法打开源文件</source>
        <translation>No permission to read: the source file cannot be opened</translation>
    </message>
    <message>
        <source>没有写入权限：输出文件夹不可写，请换一个输出目录</source>
        <translation>No permission to write: the output folder is not writable; choose another output folder</translation>
    </message>
    <message>
        <source>编码器不接受当前设置（分辨率、像素格式或参数），请换一个档位、分辨率或输出格式</source>
        <translation>The encoder does not accept these settings (resolution, pixel format or parameters); choose another preset, resolution or output format</translation>
    </message>
    <message>
        <source>不是视频文件，或格式无法识别</source>
        <translation>Not a video file, or a format that cannot be recognised</translation>
    </message>
    <message>
        <source>文件已损坏或不完整（可能没有录完或没有传完）</source>
        <translation>The file is damaged or incomplete (perhaps not fully recorded or copied)</translation>
    </message>
    <message>
        <source>磁盘空间不足：输出所在的磁盘已满，请清理空间或换一个输出目录</source>
        <translation>Not enough disk space: the output&apos;s disk is full; free some space or choose another output folder</translation>
    </message>
    <message>
        <source>无响应</source>
        <translation>Not responding</translation>
    </message>
    <message>
        <source>缺失: %1</source>
        <translation>Missing: %1</translation>
    </message>
    <message>
        <source>疑似占位空壳: %1 (%2 字节)</source>
        <translation>Looks like an empty placeholder: %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>无法测量输出体积：%1</source>
        <translation>Cannot measure the output size: %1</translation>
    </message>
    <message>
        <source>无法分析画质：%1</source>
        <translation>Cannot analyse the picture quality: %1</translation>
    </message>
    <message>
        <source>视频时长未知</source>
        <translation>The video duration is unknown</translation>
    </message>
    <message>
        <source>只有重新编码才能按画质选择 CRF</source>
        <translation>A CRF can be chosen by quality only when re-encoding</translation>
    </message>
    <message>
        <source>样本没有可比较的画面</source>
        <translation>The samples have no pictures to compare</translation>
    </message>
    <message>
        <source>试压缩没有得到任何画面</source>
        <translation>The test encode produced no pictures</translation>
    </message>
    <message>
        <source>样本没有编码结果</source>
        <translation>The samples gave no encode result</translation>
    </message>
    <message>
        <source>无法创建临时文件夹：%1</source>
        <translation>Cannot create a temporary folder: %1</translation>
    </message>
    <message>
        <source>极速剪切不重新编码，输出体积按保留的时长从源文件算出，无需试压缩</source>
        <translation>A fast cut does not re-encode: the output size follows from the source and the length kept, no test encode needed</translation>
    </message>
    <message>
        <source>未开启压缩，不会生成输出文件</source>
        <translation>Compression is off: no output file is written</translation>
    </message>
</context>
<context>
    <name>FooterHint</name>
    <message>
        <source>输出到源目录</source>
        <translation>Output beside the sources</translation>
    </message>
    <message>
        <source>默认输出到桌面</source>
        <translation>Output to the desktop</translation>
    </message>
    <message>
        <source>输出到「</source>
        <translation>Output to &quot;</translation>
    </message>
    <message>
        <source>」</source>
        <translation>&quot;</translation>
    </message>
    <message>
        <source>未开启压缩</source>
        <translation>Compression off</translation>
    </message>
    <message>
        <source>只剪切不重新编码 · </source>
        <translation>Cut only, no re-encode · </translation>
    </message>
    <message>
        <source>H.264 全设备可播</source>
        <translation>H.264 plays everywhere</translation>
    </message>
</context>
<context>
    <name>Formatting</name>
    <message>
        <source> 字节</source>
        <translation> bytes</translation>
    </message>
</context>
<context>
    <name>HdrText</name>
    <message>
        <source>HDR（HLG）</source>
        <translation>HDR (HLG)</translation>
    </message>
    <message>
        <source>HDR10 基础层</source>
        <translation>HDR10 base layer</translation>
    </message>
    <message>
        <source>HLG 基础层</source>
        <translation>HLG base layer</translation>
    </message>
    <message>
        <source>SDR 基础层</source>
        <translation>SDR base layer</translation>
    </message>
    <message>
        <source>无兼容基础层</source>
        <translation>no compatible base layer</translation>
    </message>
    <message>
        <source>杜比视界（配置 %1.%2 · %3）</source>
        <translation>Dolby Vision (profile %1.%2 · %3)</translation>
    </message>
    <message>
        <source>原样保留（不重新编码）</source>
        <translation>kept as it is (no re-encode)</translation>
    </message>
    <message>
        <source>保留 HDR（HLG，10 位）</source>
        <translation>HDR kept (HLG, 10-bit)</translation>
    </message>
    <message>
        <source>保留 HDR10（10 位）</source>
        <translation>HDR10 kept (10-bit)</translation>
    </message>
    <message>
        <source>转换为 SDR（BT.709，8 位）</source>
        <translation>converted to SDR (BT.709, 8-bit)</translation>
    </message>
    <message>
        <source>，不含杜比视界动态元数据</source>
        <translation>, without the Dolby Vision dynamic metadata</translation>
    </message>
    <message>
        <source>动态范围</source>
        <translation>Dynamic range</translation>
    </message>
    <message>
        <source>输出画面</source>
        <translation>Output picture</translation>
    </message>
    <message>
        <source>画面说明</source>
        <translation>About the picture</translation>
    </message>
    <message>
        <source>此杜比视界配置没有兼容的基础层，输出颜色会不正确</source>
        <translation>This Dolby Vision profile has no compatible base layer: the output colours will be wrong</translation>
    </message>
</context>
<context>
    <name>InstallerTexts</name>
    <message>
        <source>正在升级</source>
        <translation>Upgrading</translation>
    </message>
    <message>
        <source>请稍候，升级完成后会自动重启</source>
        <translation>Please wait; the program restarts when the upgrade is done</translation>
    </message>
    <message>
        <source>正在关闭旧版本…</source>
        <translation>Closing the old version…</translation>
    </message>
    <message>
        <source>正在解压…</source>
        <translation>Unpacking…</translation>
    </message>
    <message>
        <source>正在安装…</source>
        <translation>Installing…</translation>
    </message>
    <message>
        <source>正在启动…</source>
        <translation>Starting…</translation>
    </message>
    <message>
        <source>升级失败，正在回滚…</source>
        <translation>The upgrade failed; rolling back…</translation>
    </message>
</context>
<context>
    <name>LabelText</name>
    <message>
        <source>高清（体积较大）</source>
        <translation>HD (larger files)</translation>
    </message>
    <message>
        <source>均衡（画质更好）</source>
        <translation>Balanced (better picture)</translation>
    </message>
    <message>
        <source>小体积（推荐）</source>
        <translation>Small (recommended)</translation>
    </message>
    <message>
        <source>极限压缩（最小体积）</source>
        <translation>Maximum compression</translation>
    </message>
    <message>
        <source>老设备兼容</source>
        <translation>Old devices</translation>
    </message>
    <message>
        <source>更小体积·需兼容确认（H.265）</source>
        <translation>H.265 · check support</translation>
    </message>
    <message>
        <source>画质优先，体积最大</source>
        <translation>picture first, the largest files</translation>
    </message>
    <message>
        <source>画质与体积均衡</source>
        <translation>picture and size in balance</translation>
    </message>
    <message>
        <source>推荐档：体积小、全设备可播</source>
        <translation>recommended: small, plays anywhere</translation>
    </message>
    <message>
        <source>体积最小，画质有损</source>
        <translation>the smallest files, some picture loss</translation>
    </message>
    <message>
        <source>老设备兼容，体积中等</source>
        <translation>plays on old devices, medium files</translation>
    </message>
    <message>
        <source>H.265 更省流量，需确认兼容</source>
        <translation>H.265 saves more space; check the devices support it</translation>
    </message>
    <message>
        <source>⚠ 已选择 H.265（HEVC）：体积更小，但 Windows 自带播放器及部分设备无 HEVC 解码器，可能只有声音没有画面，且编码速度更慢。除非确认播放设备支持，否则建议使用「小体积（推荐）」。</source>
        <translation>⚠ H.265 (HEVC) chosen: smaller files, but the player that comes with Windows and some devices have no HEVC decoder and may play the sound without the picture, and encoding is slower. Unless you know the devices play it, &quot;Small (recommended)&quot; is the better choice.</translation>
    </message>
    <message>
        <source>原分辨率</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>自定义宽度</source>
        <translation>Custom width</translation>
    </message>
    <message>
        <source>自定义高度</source>
        <translation>Custom height</translation>
    </message>
    <message>
        <source>mp4（推荐）</source>
        <translation>mp4 (recommended)</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>省空间</source>
        <translation>Compact</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>CRF %1（%2 %3，目标 ≥ %4）</source>
        <translation>CRF %1 (%2 %3, target ≥ %4)</translation>
    </message>
    <message>
        <source>，未达到目标，已用最高画质</source>
        <translation>, target not reached, the best quality was used</translation>
    </message>
    <message>
        <source>智能画质：%1</source>
        <translation>Smart quality: %1</translation>
    </message>
    <message>
        <source>目标体积：每个文件 ≤ 源文件的 %1%</source>
        <translation>Target size: each file ≤ %1% of its source</translation>
    </message>
    <message>
        <source>目标体积：每个文件 ≤ %1 MB</source>
        <translation>Target size: each file ≤ %1 MB</translation>
    </message>
    <message>
        <source>设置文件中有无法识别的字符（可能是旧编码的路径），已尽量读取；原文件已另存为 settings.json.bad</source>
        <translation>The settings file held characters that could not be read (perhaps a path in an old encoding); it was read as far as possible and kept as settings.json.bad</translation>
    </message>
    <message>
        <source>设置文件已损坏，已恢复默认设置；原文件已另存为 settings.json.bad</source>
        <translation>The settings file was damaged, so the defaults are back; the file is kept as settings.json.bad</translation>
    </message>
    <message>
        <source>片头 %1–%2</source>
        <translation>opening %1–%2</translation>
    </message>
    <message>
        <source>片尾 %1 起</source>
        <translation>ending from %1</translation>
    </message>
    <message>
        <source>本文件</source>
        <translation>This file: </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>AV1（新设备，最小体积）</source>
        <translation>AV1 (new devices)</translation>
    </message>
    <message>
        <source>AV1 同等画质体积最小，需新设备</source>
        <translation>AV1: the smallest at the same quality, needs new devices</translation>
    </message>
    <message>
        <source>⚠ 已选择 AV1：同等画质下体积最小，但只有较新的设备能播放（Windows 10/11 需「AV1 Video Extension」、2020 年后的手机和电脑、新版浏览器），老电脑和电视可能无法播放，且编码较慢。只能输出 mp4 / mkv / webm。</source>
        <translation>⚠ AV1 chosen: the smallest files at the same quality, but only newer devices play them (Windows 10/11 with the &quot;AV1 Video Extension&quot;, phones and computers from 2020 on, current browsers); older computers and TVs may not, and encoding is slower. Output only as mp4 / mkv / webm.</translation>
    </message>
</context>
<context>
    <name>LogText</name>
    <message>
        <source>附件</source>
        <translation>Attachment</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>图形字幕</source>
        <translation>picture subtitles</translation>
    </message>
    <message>
        <source>%1 #%2（%3%4）</source>
        <translation>%1 #%2 (%3%4)</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>只有 MKV 能带附件，已去掉</source>
        <translation>Only MKV can carry attachments; dropped</translation>
    </message>
    <message>
        <source>AVI 不能带字幕，已去掉</source>
        <translation>AVI cannot carry subtitles; dropped</translation>
    </message>
    <message>
        <source>%1 容纳不了这种字幕，也无法转成文字，已去掉</source>
        <translation>%1 cannot hold these subtitles and they cannot be turned into text; dropped</translation>
    </message>
    <message>
        <source>「%1」已被占用，输出改存为「%2」</source>
        <translation>&quot;%1&quot; is taken; the output is saved as &quot;%2&quot;</translation>
    </message>
    <message>
        <source>…（更早的输出已省略）</source>
        <translation>… (earlier output left out)</translation>
    </message>
    <message numerus="yes">
        <source>…（省略 %n 行输出）</source>
        <translation>
            <numerusform>… (%n line of output left out)</numerusform>
            <numerusform>… (%n lines of output left out)</numerusform>
        </translation>
    </message>
    <message>
        <source>第 %1 次失败，自动重试…</source>
        <translation>Attempt %1 failed, retrying…</translation>
    </message>
    <message>
        <source>源文件在加入列表后有变化，已重新读取其信息</source>
        <translation>The source changed after it was added; its information was read again</translation>
    </message>
    <message>
        <source>压缩后（%1 字节）比源文件（%2 字节）更大，已删除输出、保留原文件</source>
        <translation>Larger after compression (%1 bytes) than the source (%2 bytes): the output was deleted, the source kept</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 格式容纳不了源文件的字幕或数据流，已去掉这些流重跑</source>
        <translation>The %1 format cannot hold the source&apos;s subtitle or data streams; run again without them</translation>
    </message>
    <message>
        <source>显存直通解码（zero-copy）失败，已改用标准硬解重跑</source>
        <translation>Zero-copy decoding failed; run again with standard hardware decoding</translation>
    </message>
    <message>
        <source>GPU 缩放失败，已改用 CPU 缩放重跑</source>
        <translation>GPU scaling failed; run again with CPU scaling</translation>
    </message>
    <message>
        <source>硬件解码（%1）失败，已改用软解重跑</source>
        <translation>Hardware decoding (%1) failed; run again with software decoding</translation>
    </message>
    <message>
        <source>硬件编码（%1）失败，已自动回退 CPU 编码重跑</source>
        <translation>Hardware encoding (%1) failed; run again on the CPU</translation>
    </message>
    <message>
        <source>智能画质：分析中（%1，目标 %2）</source>
        <translation>Smart quality: analysing (%1, target %2)</translation>
    </message>
    <message>
        <source>智能画质：CRF %1 → %2 %3</source>
        <translation>Smart quality: CRF %1 → %2 %3</translation>
    </message>
    <message>
        <source>智能画质：CRF %1 的输出预计 %2 KB，大于源文件（%3 KB），改用 CRF %4</source>
        <translation>Smart quality: CRF %1 would give about %2 KB, more than the source (%3 KB); using CRF %4</translation>
    </message>
    <message>
        <source>智能画质：选用 %1</source>
        <translation>Smart quality: chose %1</translation>
    </message>
    <message>
        <source>智能画质：无法分析，按「%1」的常用 CRF %2 压缩</source>
        <translation>Smart quality: cannot analyse; compressing at &quot;%1&quot;&apos;s usual CRF %2</translation>
    </message>
    <message>
        <source>源文件已小于目标体积（%1 MB）：按预设正常压缩</source>
        <translation>The source is already under the target size (%1 MB): compressed with the preset as usual</translation>
    </message>
    <message>
        <source>按预设压缩后（%1 字节）超过目标体积，改按目标体积压缩</source>
        <translation>With the preset the output (%1 bytes) is over the target size; compressing to the target size instead</translation>
    </message>
    <message>
        <source>目标体积较小：音频码率降到 %1 kbps</source>
        <translation>Small target size: audio bitrate lowered to %1 kbps</translation>
    </message>
    <message>
        <source>目标体积 %1 KB：第一遍分析，视频码率 %2 kbps</source>
        <translation>Target size %1 KB: first pass, video bitrate %2 kbps</translation>
    </message>
    <message>
        <source>输出 %1 KB，目标 %2 KB</source>
        <translation>Output %1 KB, target %2 KB</translation>
    </message>
    <message>
        <source>输出 %1 KB 超过目标 %2 KB，降低视频码率到 %3 kbps 重做</source>
        <translation>Output %1 KB is over the target %2 KB; redoing at a video bitrate of %3 kbps</translation>
    </message>
    <message>
        <source>输出 %1 KB 比目标 %2 KB 小 %3%，提高视频码率到 %4 kbps 重做</source>
        <translation>Output %1 KB is %3% under the target %2 KB; redoing at a video bitrate of %4 kbps</translation>
    </message>
    <message>
        <source>输出 %1 KB 超过目标 %2 KB，音频码率降到 %3 kbps，画面保持不变</source>
        <translation>Output %1 KB is over the target %2 KB; audio bitrate lowered to %3 kbps, the picture unchanged</translation>
    </message>
    <message>
        <source>音频重新编码失败：%1</source>
        <translation>Re-encoding the audio failed: %1</translation>
    </message>
    <message>
        <source>重做输出 %1 KB，保留先前的输出</source>
        <translation>The redo gave %1 KB; the earlier output is kept</translation>
    </message>
    <message>
        <source>重做失败，保留先前的输出</source>
        <translation>The redo failed; the earlier output is kept</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>托维视频压缩器</source>
        <translation>Torvix Video Compressor</translation>
    </message>
</context>
<context>
    <name>QuestionBox</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message numerus="yes">
        <source>正在压缩 %n 个文件，确定停止吗？</source>
        <translation>
            <numerusform>%n file is being compressed. Stop?</numerusform>
            <numerusform>%n files are being compressed. Stop?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>正在压缩 %n 个文件。清空会停止压缩，并移除列表中的全部 %1 个文件（不会删除磁盘上的文件），确定清空吗？</source>
        <translation>
            <numerusform>%n file is being compressed. Clearing stops the compression and removes all %1 files from the list (nothing is deleted from the disk). Clear?</numerusform>
            <numerusform>%n files are being compressed. Clearing stops the compression and removes all %1 files from the list (nothing is deleted from the disk). Clear?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TaskInfo</name>
    <message>
        <source>按「智能画质」（%1）分析后选定</source>
        <translation>chosen by &quot;Smart quality&quot; (%1) after analysis</translation>
    </message>
    <message>
        <source>不用 CRF：按「目标体积」控制码率</source>
        <translation>no CRF: the bitrate follows the &quot;Target size&quot;</translation>
    </message>
    <message>
        <source>视频</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>媒体信息</source>
        <translation>Media information</translation>
    </message>
    <message>
        <source>未能读取（文件可能已损坏、被占用或非标准封装）</source>
        <translation>Could not be read (the file may be damaged, in use or in a non-standard container)</translation>
    </message>
    <message>
        <source>视频流</source>
        <translation>Video stream</translation>
    </message>
    <message>
        <source>无视频流（可能是纯音频文件）</source>
        <translation>No video stream (perhaps an audio-only file)</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>总码率</source>
        <translation>Total bitrate</translation>
    </message>
    <message>
        <source> · 旋转 %1°</source>
        <translation> · rotated %1°</translation>
    </message>
    <message>
        <source>视频编码</source>
        <translation>Video codec</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Frame rate</translation>
    </message>
    <message>
        <source>像素格式</source>
        <translation>Pixel format</translation>
    </message>
    <message>
        <source>色彩空间</source>
        <translation>Colour space</translation>
    </message>
    <message>
        <source>视频码率</source>
        <translation>Video bitrate</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>音频流</source>
        <translation>Audio stream</translation>
    </message>
    <message>
        <source>无音频流</source>
        <translation>No audio stream</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>音频编码</source>
        <translation>Audio codec</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>音频码率</source>
        <translation>Audio bitrate</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>附件</source>
        <translation>Attachment</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>封面图</source>
        <translation>Cover picture</translation>
    </message>
    <message>
        <source>「</source>
        <translation>&quot;</translation>
    </message>
    <message>
        <source>」</source>
        <translation>&quot;</translation>
    </message>
    <message>
        <source>保留（按预设压缩）</source>
        <translation>kept (compressed with the preset)</translation>
    </message>
    <message>
        <source>保留（原样复制）</source>
        <translation>kept (copied as is)</translation>
    </message>
    <message>
        <source>保留（转为 </source>
        <translation>kept (converted to </translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>去掉（静音）</source>
        <translation>dropped (mute)</translation>
    </message>
    <message>
        <source>去掉（只保留第一路画面）</source>
        <translation>dropped (only the first picture is kept)</translation>
    </message>
    <message>
        <source>去掉</source>
        <translation>dropped</translation>
    </message>
    <message>
        <source>全部轨道</source>
        <translation>All tracks</translation>
    </message>
    <message>
        <source> → 保留（随剪切平移）</source>
        <translation> → kept (shifted with the cut)</translation>
    </message>
    <message>
        <source> → 去掉（AVI 不能带章节）</source>
        <translation> → dropped (AVI cannot carry chapters)</translation>
    </message>
    <message>
        <source>章节</source>
        <translation>Chapters</translation>
    </message>
    <message>
        <source>本文件去掉了中段片头：字幕和附件的时间对不上，已去掉</source>
        <translation>An opening in the middle of this file is cut: the subtitles and attachments would be out of time, so they are dropped</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>失败原因</source>
        <translation>Reason for the failure</translation>
    </message>
    <message>
        <source>ffmpeg 输出</source>
        <translation>ffmpeg output</translation>
    </message>
    <message>
        <source>压缩预估</source>
        <translation>Estimate</translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>当前档位</source>
        <translation>Current level</translation>
    </message>
    <message>
        <source>实际 CRF</source>
        <translation>Actual CRF</translation>
    </message>
    <message>
        <source>预估输出</source>
        <translation>Est. output</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>极速剪切（不重新编码）</source>
        <translation>Fast cut (no re-encode)</translation>
    </message>
    <message>
        <source>未开启压缩</source>
        <translation>Compression off</translation>
    </message>
    <message>
        <source>输出体积</source>
        <translation>Output size</translation>
    </message>
    <message>
        <source>—（未勾选去片头片尾，不会处理文件）</source>
        <translation>— (&quot;Cut opening/ending&quot; unchecked: the file is not processed)</translation>
    </message>
    <message>
        <source>实际输出</source>
        <translation>Actual output</translation>
    </message>
    <message>
        <source>（已删除）</source>
        <translation> (deleted)</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>实际节省</source>
        <translation>Actually saved</translation>
    </message>
    <message>
        <source>预估节省</source>
        <translation>Est. saving</translation>
    </message>
    <message>
        <source>输出路径</source>
        <translation>Output path</translation>
    </message>
    <message>
        <source>输出说明</source>
        <translation>About the output</translation>
    </message>
    <message>
        <source>（%1:%2）</source>
        <translation> (%1:%2)</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>stereo</translation>
    </message>
    <message>
        <source>5.1 声道</source>
        <translation>5.1</translation>
    </message>
    <message>
        <source>7.1 声道</source>
        <translation>7.1</translation>
    </message>
    <message>
        <source> 声道</source>
        <translation> channels</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>修改时间</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>完整路径</source>
        <translation>Full path</translation>
    </message>
    <message>
        <source>片头片尾</source>
        <translation>Opening and ending</translation>
    </message>
    <message>
        <source>本文件的片头片尾</source>
        <translation>This file&apos;s opening and ending</translation>
    </message>
    <message>
        <source>文件信息 · </source>
        <translation>File information · </translation>
    </message>
    <message>
        <source>导出时间：</source>
        <translation>Exported: </translation>
    </message>
    <message>
        <source>工具：</source>
        <translation>Tool: </translation>
    </message>
    <message>
        <source>【</source>
        <translation>[</translation>
    </message>
    <message>
        <source>】</source>
        <translation>]</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>%1（SVT-AV1 CRF %2）</source>
        <translation>%1 (SVT-AV1 CRF %2)</translation>
    </message>
</context>
<context>
    <name>torvix::BoundaryPictures</name>
    <message>
        <source>没有得到画面</source>
        <translation>No picture</translation>
    </message>
</context>
<context>
    <name>torvix::ForceUpdateOverlay</name>
    <message>
        <source>需要更新</source>
        <translation>Update required</translation>
    </message>
    <message>
        <source>需要更新到 v%1</source>
        <translation>Update to v%1 required</translation>
    </message>
    <message>
        <source>最新版</source>
        <translation>the latest version</translation>
    </message>
    <message>
        <source>我们发布了重要更新，请升级后继续使用。</source>
        <translation>An important update has been released; please upgrade to continue.</translation>
    </message>
    <message>
        <source>退出软件</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>立即升级</source>
        <translation>Upgrade now</translation>
    </message>
    <message>
        <source>正在升级…</source>
        <translation>Upgrading…</translation>
    </message>
</context>
<context>
    <name>torvix::MainWindow</name>
    <message>
        <source>➕  添加文件</source>
        <translation>➕  Add files</translation>
    </message>
    <message>
        <source>📁  添加文件夹</source>
        <translation>📁  Add folder</translation>
    </message>
    <message>
        <source>📂  打开目录</source>
        <translation>📂  Open folder</translation>
    </message>
    <message>
        <source>🔄  重新列队</source>
        <translation>🔄  Requeue</translation>
    </message>
    <message>
        <source>🗑  清空</source>
        <translation>🗑  Clear</translation>
    </message>
    <message>
        <source>把任务恢复为「排队」状态，便于调整参数后重新压缩。
选中若干行 → 只重置选中的；未选中 → 重置全部。</source>
        <translation>Put tasks back to &quot;Queued&quot; so they can be compressed again with other settings.
Rows selected → only those are reset; nothing selected → all are reset.</translation>
    </message>
    <message>
        <source>单击列表中的某个文件后再点这里：
  · 该文件为「排队 / 压缩中 / 失败」→ 打开并定位它的源文件
  · 该文件为「完成」→ 打开并定位压缩好的成品
未选中任何文件时，直接打开输出目录。</source>
        <translation>Click a file in the list, then here:
  · the file is &quot;Queued / Compressing / Failed&quot; → shows its source file
  · the file is &quot;Done&quot; → shows the compressed result
With no file selected, opens the output folder.</translation>
    </message>
    <message>
        <source>选择视频文件</source>
        <translation>Choose video files</translation>
    </message>
    <message>
        <source>视频文件 (%1);;所有文件 (*.*)</source>
        <translation>Video files (%1);;All files (*.*)</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>正在压缩，结束后再检测片头片尾</source>
        <translation>Compressing; detect openings and endings when it is done</translation>
    </message>
    <message>
        <source>正在检测片头片尾…</source>
        <translation>Detecting openings and endings…</translation>
    </message>
    <message>
        <source>没有可检测的文件（需要已读出时长、尚未完成的文件）</source>
        <translation>No files to detect (it needs unfinished files whose duration is known)</translation>
    </message>
    <message>
        <source>未找到 ffmpeg，无法检测片头片尾</source>
        <translation>ffmpeg not found; openings and endings cannot be detected</translation>
    </message>
    <message>
        <source>正在检测片头片尾… %1/%2</source>
        <translation>Detecting openings and endings… %1/%2</translation>
    </message>
    <message>
        <source>正在检测片头片尾… 0/%1</source>
        <translation>Detecting openings and endings… 0/%1</translation>
    </message>
    <message>
        <source>检测结束，列表里的文件已变动</source>
        <translation>Detection finished, but the files in the list have changed</translation>
    </message>
    <message>
        <source>任务列表文件已损坏，已从空列表开始；原文件已另存为 queue.json.bad</source>
        <translation>The task list file was damaged, so the list starts empty; the file is kept as queue.json.bad</translation>
    </message>
    <message>
        <source>被压缩文件不存在</source>
        <translation>The compressed file does not exist</translation>
    </message>
    <message>
        <source>当前为「源目录」模式：结果保存在各自源文件旁边</source>
        <translation>&quot;Source folder&quot; mode: each result is saved beside its source</translation>
    </message>
    <message>
        <source>暂无可打开的输出目录</source>
        <translation>No output folder to open yet</translation>
    </message>
    <message>
        <source>打开目录失败：</source>
        <translation>Could not open the folder: </translation>
    </message>
    <message>
        <source>打开失败：</source>
        <translation>Could not open: </translation>
    </message>
    <message>
        <source>开始压缩，片头片尾检测已停止</source>
        <translation>Compression started; the opening/ending detection was stopped</translation>
    </message>
    <message numerus="yes">
        <source>检测完成：%n 个文件中 %1 个找到片头或片尾</source>
        <translation>
            <numerusform>Detection done: an opening or ending found in %1 of %n file</numerusform>
            <numerusform>Detection done: an opening or ending found in %1 of %n files</numerusform>
        </translation>
    </message>
    <message>
        <source>界面语言将在下次启动时生效</source>
        <translation>The language changes at the next start</translation>
    </message>
</context>
<context>
    <name>torvix::RunHabits</name>
    <message>
        <source>本轮压缩完成</source>
        <translation>Batch finished</translation>
    </message>
    <message>
        <source>本轮压缩结束</source>
        <translation>Batch ended</translation>
    </message>
    <message>
        <source>节省 </source>
        <translation>saved </translation>
    </message>
    <message>
        <source>体积增加 </source>
        <translation>size increased by </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message numerus="yes">
        <source>%n 个完成</source>
        <translation>
            <numerusform>%n done</numerusform>
            <numerusform>%n done</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个跳过（压缩后更大）</source>
        <translation>
            <numerusform>%n skipped (larger after compression)</numerusform>
            <numerusform>%n skipped (larger after compression)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个失败</source>
        <translation>
            <numerusform>%n failed</numerusform>
            <numerusform>%n failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个取消</source>
        <translation>
            <numerusform>%n cancelled</numerusform>
            <numerusform>%n cancelled</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::SegmentReviewDialog</name>
    <message>
        <source>可信度高</source>
        <translation>high confidence</translation>
    </message>
    <message>
        <source>可信度低</source>
        <translation>low confidence</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>自动检测片头片尾</source>
        <translation>Detect openings and endings</translation>
    </message>
    <message>
        <source>勾选要去掉的片头和片尾，可修改时间；只有可信度高的结果默认勾选。</source>
        <translation>Check the openings and endings to cut; the times can be edited. Only high-confidence results start checked.</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>片头</source>
        <translation>Opening</translation>
    </message>
    <message>
        <source>片尾</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>起</source>
        <translation>from</translation>
    </message>
    <message>
        <source>无画面</source>
        <translation>No picture</translation>
    </message>
    <message numerus="yes">
        <source>（片尾后还有 %n 秒内容，应用会一并删除）</source>
        <translation>
            <numerusform> (%n second follows the ending; applying deletes it too)</numerusform>
            <numerusform> (%n seconds follow the ending; applying deletes them too)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::SettingsPanel</name>
    <message>
        <source>每个文件输出到它自己的源文件旁边</source>
        <translation>Each file is written beside its own source</translation>
    </message>
    <message>
        <source>输出目录：</source>
        <translation>Output folder: </translation>
    </message>
    <message>
        <source>参考：</source>
        <translation>Note: </translation>
    </message>
    <message>
        <source>短边缩到 %1，长边按比例：横拍 %2×%1，竖拍 %1×%2。短边不到 %1 的视频保持原样，不会放大。</source>
        <translation>The short side becomes %1, the long side follows: landscape %2×%1, portrait %1×%2. Videos whose short side is below %1 stay as they are; nothing is enlarged.</translation>
    </message>
    <message>
        <source>固定宽度</source>
        <translation>Fixed width</translation>
    </message>
    <message>
        <source>宽度固定为你输入的像素值，高度按每个视频的宽高比自动计算（编码时取偶数对齐）。允许放大。</source>
        <translation>The width is the pixel value you enter; the height follows each video&apos;s aspect ratio (rounded to even). May enlarge.</translation>
    </message>
    <message>
        <source>固定高度</source>
        <translation>Fixed height</translation>
    </message>
    <message>
        <source>高度固定为你输入的像素值，宽度按每个视频的宽高比自动计算（编码时取偶数对齐）。允许放大。例如竖版视频输入 1080，2160×3840 会输出 608×1080。</source>
        <translation>The height is the pixel value you enter; the width follows each video&apos;s aspect ratio (rounded to even). May enlarge. For example 1080 turns a 2160×3840 portrait video into 608×1080.</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>输出目录已恢复为默认（桌面）</source>
        <translation>Output folder set back to the default (desktop)</translation>
    </message>
    <message>
        <source>
快速剪切时不按智能画质</source>
        <translation>
A fast cut does not use Smart quality</translation>
    </message>
    <message>
        <source>
快速剪切时不按目标体积</source>
        <translation>
A fast cut does not use the target size</translation>
    </message>
    <message>
        <source>关闭智能画质，按质量预设压缩</source>
        <translation>Turn Smart quality off and compress with the quality preset</translation>
    </message>
    <message>
        <source>关闭目标体积，按质量预设压缩</source>
        <translation>Turn the target size off and compress with the quality preset</translation>
    </message>
    <message>
        <source>极速剪切已就绪：不重新编码、秒级完成；切点在关键帧，时间有误差。（分辨率 / 画质 / 预设 已停用）</source>
        <translation>Fast cut ready: no re-encode, done in seconds; cuts fall on keyframes, so times are approximate. (Resolution / quality / preset are off)</translation>
    </message>
    <message>
        <source>极速剪切当前不可用：webm 需重新编码，请改选 mp4 / mkv，或开启「压缩」。</source>
        <translation>Fast cut unavailable: webm must be re-encoded; choose mp4 / mkv, or turn on &quot;Compress&quot;.</translation>
    </message>
    <message>
        <source>极速剪切未就绪：请勾选「去片头」或「去片尾」并填入大于 0 的时长，或开启「压缩」。</source>
        <translation>Fast cut not ready: check &quot;Cut opening&quot; or &quot;Cut ending&quot; with a length above 0, or turn on &quot;Compress&quot;.</translation>
    </message>
    <message>
        <source>▶ 继续</source>
        <translation>▶ Resume</translation>
    </message>
    <message>
        <source>⏸ 暂停</source>
        <translation>⏸ Pause</translation>
    </message>
    <message>
        <source>▶  压缩中…</source>
        <translation>▶  Running…</translation>
    </message>
    <message>
        <source>▶  极速剪切</source>
        <translation>▶  Fast cut</translation>
    </message>
    <message>
        <source>▶  开始压缩</source>
        <translation>▶  Start</translation>
    </message>
    <message>
        <source>自定义：输出到上面的文件夹（「默认」改回桌面）</source>
        <translation>Custom: output to the folder above (&quot;Default&quot; goes back to the desktop)</translation>
    </message>
    <message>
        <source>默认：桌面（自动识别本机路径）</source>
        <translation>Default: the desktop (found automatically)</translation>
    </message>
    <message>
        <source>源目录模式：结果放在源文件旁，文件名加 ~1（不会覆盖源文件）</source>
        <translation>Source folder mode: results beside their sources, named with ~1 (sources are never overwritten)</translation>
    </message>
    <message>
        <source>· 保留原目录结构</source>
        <translation>· keeps the folder structure</translation>
    </message>
    <message>
        <source>输出设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>✨ AI 智能压缩</source>
        <translation>✨ AI compression</translation>
    </message>
    <message>
        <source>AI 智能压缩
智能推荐压缩参数（说目标体积，自动算码率）</source>
        <translation>AI compression
Suggests the settings for you (give a target size, the bitrate is worked out)</translation>
    </message>
    <message>
        <source>对整批生效</source>
        <translation>all files</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>压缩</source>
        <translation>Compress</translation>
    </message>
    <message>
        <source>质量预设</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>画质</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>去片头片尾</source>
        <translation>Cut opening/ending</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>保留原音轨</source>
        <translation>Keep original audio</translation>
    </message>
    <message>
        <source>音轨的编码本来就适合输出格式时（如 MP4 里的 AAC、WebM/MKV 里的 Opus）原样复制，不重新编码，音质不损失；其余音轨照常转换。「目标体积」和中段剪切时不适用</source>
        <translation>Audio tracks whose codec already suits the output format (AAC in MP4, Opus in WebM/MKV) are copied as they are, without re-encoding or loss; other tracks are converted as usual. Not used with &quot;Target size&quot; or a cut in the middle</translation>
    </message>
    <message>
        <source>完成后自动关机</source>
        <translation>Shut down when done</translation>
    </message>
    <message>
        <source>GPU/多线程加速</source>
        <translation>GPU / multi-thread</translation>
    </message>
    <message>
        <source>用显卡硬件编码（NVIDIA/Intel/AMD），速度可达 CPU 数倍；
显卡不支持时自动回退 CPU 编码。仅 H.264/H.265 输出生效（WebM 恒用 CPU）。</source>
        <translation>Encode on the graphics card (NVIDIA/Intel/AMD), several times faster than the CPU;
falls back to the CPU when the card cannot. Only for H.264/H.265 output (WebM always uses the CPU).</translation>
    </message>
    <message>
        <source>输出文件夹</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>源目录</source>
        <translation>Source folder</translation>
    </message>
    <message>
        <source>勾选后：结果直接输出到源文件所在目录，文件名加 ~1（不会覆盖源文件）</source>
        <translation>When checked: results go to each source&apos;s own folder, named with ~1 (sources are never overwritten)</translation>
    </message>
    <message>
        <source>默认输出到「桌面」（自动识别本机桌面路径）</source>
        <translation>Output goes to the &quot;Desktop&quot; by default (found automatically)</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>保存目录结构</source>
        <translation>Keep folder structure</translation>
    </message>
    <message>
        <source>拖入文件夹时，在输出目录中保持原有的子目录结构，避免文件全部散落在一处</source>
        <translation>When a folder is dropped, its subfolders are kept in the output folder instead of putting every file in one place</translation>
    </message>
    <message>
        <source>输出更大时保留原文件</source>
        <translation>Keep the source if larger</translation>
    </message>
    <message>
        <source>压缩后的文件比源文件还大时，删除压缩结果、保留原文件，
该行显示「已跳过」；不勾选时照常保留压缩结果</source>
        <translation>When the compressed file is larger than its source, the result is deleted and the source kept,
and the row shows &quot;Skipped&quot;; unchecked, the result is kept as usual</translation>
    </message>
    <message>
        <source>加入时跳过本程序的压缩结果</source>
        <translation>Skip own outputs when adding</translation>
    </message>
    <message>
        <source>勾选后：再次加入文件夹或文件时，源文件旁的「原名~1」等压缩结果不会被当作新视频加入；
不勾选时照常加入，可以再压一次</source>
        <translation>When checked: adding a folder or files again leaves out the results lying beside their sources (&quot;name~1&quot; and so on);
unchecked, they are added like any video and can be compressed again</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Output format</translation>
    </message>
    <message>
        <source>暂停整批压缩：正在压的文件原地停住，不会开始新的文件；点「▶ 继续」接着压</source>
        <translation>Pause the batch: the file being compressed holds where it is and no new file starts; click &quot;▶ Resume&quot; to go on</translation>
    </message>
    <message>
        <source>■  停止</source>
        <translation>■  Stop</translation>
    </message>
    <message>
        <source>停止当前整批压缩；未完成文件的临时产物会被删除</source>
        <translation>Stop the whole batch; the temporary files of unfinished files are deleted</translation>
    </message>
    <message>
        <source>开始压缩列表中的文件（F5）</source>
        <translation>Compress the files in the list (F5)</translation>
    </message>
    <message>
        <source>（F6）</source>
        <translation> (F6)</translation>
    </message>
    <message>
        <source>（Shift+F5）</source>
        <translation> (Shift+F5)</translation>
    </message>
    <message>
        <source>默认输出到桌面 · H.264 全设备可播</source>
        <translation>Output to the desktop · H.264 plays everywhere</translation>
    </message>
    <message>
        <source>画质 CRF</source>
        <translation>Quality CRF</translation>
    </message>
    <message>
        <source>数字越小越清晰、体积越大（18–34）</source>
        <translation>Lower is sharper and larger (18–34)</translation>
    </message>
    <message>
        <source>去片头</source>
        <translation>Cut opening</translation>
    </message>
    <message>
        <source>勾选后才会去掉片头；不勾选则保留片头（时长值保留，随时可再勾上）</source>
        <translation>The opening is cut only when checked; unchecked it is kept (the length stays, ready to check again)</translation>
    </message>
    <message>
        <source>去片尾</source>
        <translation>Cut ending</translation>
    </message>
    <message>
        <source>勾选后才会去掉片尾；不勾选则保留片尾（时长值保留，随时可再勾上）</source>
        <translation>The ending is cut only when checked; unchecked it is kept (the length stays, ready to check again)</translation>
    </message>
    <message>
        <source>时间码 分:秒:毫秒，例 00:01:500 = 1.5 秒；最大 </source>
        <translation>Timecode min:sec:ms, e.g. 00:01:500 = 1.5 s; at most </translation>
    </message>
    <message>
        <source>（99 分钟）</source>
        <translation> (99 minutes)</translation>
    </message>
    <message>
        <source>倒计时（秒）</source>
        <translation>Countdown (s)</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>倒计时内可点「取消」放弃关机</source>
        <translation>Click &quot;Cancel&quot; during the countdown to call the shutdown off</translation>
    </message>
    <message>
        <source>界面语言 / Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>重新启动本程序后生效</source>
        <translation>Takes effect when the program is started again</translation>
    </message>
    <message>
        <source>AV1 不能放入 %1，请选 mp4 / mkv / webm</source>
        <translation>AV1 cannot go into %1; choose mp4 / mkv / webm</translation>
    </message>
    <message>
        <source>AV1 不能放入 %1，输出格式已改为 %2</source>
        <translation>AV1 cannot go into %1; the output format is now %2</translation>
    </message>
    <message>
        <source>webm 会自动改用 VP9 + Opus 编码（容器要求）；avi 改用老播放器能读的 MPEG-4（Xvid）+ MP3（多声道为 AC-3）；其余格式统一 H.264 + AAC，兼容性最好。AV1 预设只能输出 mp4 / mkv / webm（webm 为 AV1 + Opus）</source>
        <translation>webm uses VP9 + Opus (the container needs them); avi uses MPEG-4 (Xvid) + MP3 (AC-3 for multichannel) that old players read; every other format uses H.264 + AAC, the most compatible. The AV1 preset outputs only mp4 / mkv / webm (webm as AV1 + Opus)</translation>
    </message>
</context>
<context>
    <name>torvix::ShutdownCountdown</name>
    <message>
        <source>自动关机</source>
        <translation>Automatic shutdown</translation>
    </message>
    <message>
        <source>⏻  即将自动关机
</source>
        <translation>⏻  Shutting down soon
</translation>
    </message>
    <message>
        <source>立即关机</source>
        <translation>Shut down now</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>全部任务已完成。如无需关机，请点击取消。</source>
        <translation>All tasks are done. If you do not want to shut down, click Cancel.</translation>
    </message>
</context>
<context>
    <name>torvix::SmartDialog</name>
    <message>
        <source>AI 智能压缩</source>
        <translation>AI compression</translation>
    </message>
    <message>
        <source>目标体积</source>
        <translation>Target size</translation>
    </message>
    <message>
        <source>说出每个文件最大多大，自动算码率，两遍编码后不超过它。</source>
        <translation>Say how large each file may be; the bitrate is worked out and two-pass encoding stays under it.</translation>
    </message>
    <message>
        <source>每个文件 ≤</source>
        <translation>Each file ≤</translation>
    </message>
    <message>
        <source>每个文件 ≤ 源文件的</source>
        <translation>Each file ≤ this share of its source</translation>
    </message>
    <message>
        <source>智能画质</source>
        <translation>Smart quality</translation>
    </message>
    <message>
        <source>选一个画质档位，逐个文件试压缩几个片段、与原片比对，自动选出达到该画质的最小体积 CRF。</source>
        <translation>Pick a quality level: a few pieces of each file are test-encoded and compared with the original to choose the smallest CRF that reaches it.</translation>
    </message>
    <message>
        <source>画质接近原片，体积较大（不超过「高清」预设，也不会比源文件大）</source>
        <translation>Close to the original, larger files (never beyond the &quot;HD&quot; preset, never larger than the source)</translation>
    </message>
    <message>
        <source>肉眼难辨差别，体积适中（推荐；不超过默认的「小体积（推荐）」）</source>
        <translation>Differences hard to see, medium files (recommended; never beyond the default &quot;Small (recommended)&quot;)</translation>
    </message>
    <message>
        <source>细节略有损失，体积更小（不超过「极限压缩」预设）</source>
        <translation>Some detail lost, smaller files (never beyond the &quot;Maximum compression&quot; preset)</translation>
    </message>
    <message>
        <source>自动检测片头片尾</source>
        <translation>Detect openings and endings</translation>
    </message>
    <message>
        <source>比对同一文件夹里各集的声音，找出每个文件自己的片头和片尾（单个文件看章节和黑场静音），列出结果供确认。</source>
        <translation>Compares the sound of the episodes in one folder to find each file&apos;s own opening and ending (a single file by its chapters, black frames and silence), and lists the results for you to confirm.</translation>
    </message>
    <message>
        <source>开始检测列表中的文件</source>
        <translation>Detect the files in the list</translation>
    </message>
    <message>
        <source>在后台检测，压缩开始时停止；确定或取消本窗口的其他选择照常生效</source>
        <translation>Runs in the background and stops when compression starts; OK or Cancel applies this window&apos;s other choices as usual</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>torvix::SplashScreen</name>
    <message>
        <source>正在加载…</source>
        <translation>Loading…</translation>
    </message>
</context>
<context>
    <name>torvix::StatusBar</name>
    <message>
        <source>%1 分 %2 秒</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 时 %2 分</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>总进度 0.00%</source>
        <translation>Total 0.00%</translation>
    </message>
    <message>
        <source>速度：—</source>
        <translation>Speed: —</translation>
    </message>
    <message>
        <source>剩余：—</source>
        <translation>Left: —</translation>
    </message>
    <message>
        <source>总用时：—</source>
        <translation>Elapsed: —</translation>
    </message>
    <message>
        <source>总剩余：—</source>
        <translation>Total left: —</translation>
    </message>
    <message>
        <source>CPU —%  GPU —%  内存 —%</source>
        <translation>CPU —%  GPU —%  RAM —%</translation>
    </message>
    <message>
        <source>状态：空闲</source>
        <translation>Status: idle</translation>
    </message>
    <message>
        <source>共 0 个</source>
        <translation>0 files</translation>
    </message>
    <message>
        <source>当前列表里的视频文件总数</source>
        <translation>The number of video files in the list</translation>
    </message>
    <message>
        <source>｜</source>
        <translation>|</translation>
    </message>
    <message>
        <source>状态：已暂停</source>
        <translation>Status: paused</translation>
    </message>
    <message>
        <source>状态：无响应</source>
        <translation>Status: not responding</translation>
    </message>
    <message>
        <source>状态：运行中</source>
        <translation>Status: running</translation>
    </message>
    <message>
        <source>状态：全部完成</source>
        <translation>Status: all done</translation>
    </message>
    <message>
        <source>状态：有任务失败</source>
        <translation>Status: some failed</translation>
    </message>
    <message>
        <source>总进度 %1%</source>
        <translation>Total %1%</translation>
    </message>
    <message>
        <source>速度：%1x</source>
        <translation>Speed: %1x</translation>
    </message>
    <message>
        <source>估算中…</source>
        <translation>estimating…</translation>
    </message>
    <message>
        <source>剩余：</source>
        <translation>Left: </translation>
    </message>
    <message>
        <source>总用时：</source>
        <translation>Elapsed: </translation>
    </message>
    <message>
        <source>总剩余：</source>
        <translation>Total left: </translation>
    </message>
    <message>
        <source>CPU %1  GPU %2  内存 %3</source>
        <translation>CPU %1  GPU %2  RAM %3</translation>
    </message>
    <message numerus="yes">
        <source>%n 秒</source>
        <translation>
            <numerusform>%n s</numerusform>
            <numerusform>%n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 个</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::TableController</name>
    <message>
        <source>该任务正在压缩中，请点行内的「取消」</source>
        <translation>This task is being compressed; use &quot;Cancel&quot; in its row</translation>
    </message>
    <message>
        <source>请先选中要删除的文件</source>
        <translation>Select the files to remove first</translation>
    </message>
    <message>
        <source>没有可移除的文件</source>
        <translation>Nothing to remove</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>正在压缩，暂不能修改片头片尾</source>
        <translation>Compressing; the opening and ending cannot be changed now</translation>
    </message>
    <message>
        <source>全选	Ctrl+A</source>
        <translation>Select all	Ctrl+A</translation>
    </message>
    <message>
        <source>反选	Ctrl+I</source>
        <translation>Invert selection	Ctrl+I</translation>
    </message>
    <message>
        <source>删除选中（不删文件）	Del</source>
        <translation>Remove selected (files kept)	Del</translation>
    </message>
    <message>
        <source>上移一行（提前压缩）</source>
        <translation>Move up (compress sooner)</translation>
    </message>
    <message>
        <source>下移一行（延后压缩）</source>
        <translation>Move down (compress later)</translation>
    </message>
    <message>
        <source>置顶</source>
        <translation>Move to top</translation>
    </message>
    <message>
        <source>置底</source>
        <translation>Move to bottom</translation>
    </message>
    <message>
        <source>按文件名排序</source>
        <translation>Sort by file name</translation>
    </message>
    <message>
        <source>按源大小排序（小 → 大）</source>
        <translation>Sort by source size (small → large)</translation>
    </message>
    <message>
        <source>按状态排序（排队在前）</source>
        <translation>Sort by status (queued first)</translation>
    </message>
    <message>
        <source>恢复添加顺序</source>
        <translation>Back to the order added</translation>
    </message>
    <message>
        <source>清除本文件的片头片尾</source>
        <translation>Clear this file&apos;s opening and ending</translation>
    </message>
    <message>
        <source>查看文件信息</source>
        <translation>File information</translation>
    </message>
    <message>
        <source>打开所在位置</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>含正在压缩的任务，请等它压完再调整顺序</source>
        <translation>A task is being compressed; wait for it to finish before reordering</translation>
    </message>
    <message>
        <source>已调整压缩顺序（下一条按新顺序压）</source>
        <translation>Order changed (the next file follows the new order)</translation>
    </message>
    <message>
        <source>请先选中要调整顺序的文件</source>
        <translation>Select the files to reorder first</translation>
    </message>
    <message>
        <source>已调整压缩顺序（压缩按列表自上而下进行）</source>
        <translation>Order changed (files are compressed from the top of the list down)</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>源大小</source>
        <translation>Source size</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>添加顺序</source>
        <translation>Order added</translation>
    </message>
    <message>
        <source>已按「</source>
        <translation>Sorted by &quot;</translation>
    </message>
    <message>
        <source>」排序（压缩按此顺序进行）</source>
        <translation>&quot; (files are compressed in this order)</translation>
    </message>
    <message>
        <source>该列暂不支持排序</source>
        <translation>This column cannot be sorted</translation>
    </message>
    <message>
        <source>」</source>
        <translation>&quot;</translation>
    </message>
    <message>
        <source>降序</source>
        <translation>descending</translation>
    </message>
    <message>
        <source>升序</source>
        <translation>ascending</translation>
    </message>
    <message>
        <source>排序（压缩按列表自上而下进行）</source>
        <translation>Sort (files are compressed from the top of the list down)</translation>
    </message>
    <message numerus="yes">
        <source>已从列表移除 %n 个（未删除磁盘文件）</source>
        <translation>
            <numerusform>Removed %n from the list (files on disk kept)</numerusform>
            <numerusform>Removed %n from the list (files on disk kept)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个正在压缩，已保留</source>
        <translation>
            <numerusform>%n being compressed, kept</numerusform>
            <numerusform>%n being compressed, kept</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已更新 %n 个文件的片头片尾</source>
        <translation>
            <numerusform>Updated the opening and ending of %n file</numerusform>
            <numerusform>Updated the openings and endings of %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（%n 个已完成或正在压缩，未修改）</source>
        <translation>
            <numerusform> (%n done or compressing, left as is)</numerusform>
            <numerusform> (%n done or compressing, left as they are)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>torvix::TaskDelegate</name>
    <message>
        <source>⬆ 插队</source>
        <translation>⬆ Next</translation>
    </message>
</context>
<context>
    <name>torvix::TaskInfoDialog</name>
    <message>
        <source>文件信息</source>
        <translation>File information</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>复制完整信息</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>输出路径</source>
        <translation>Output path</translation>
    </message>
    <message>
        <source>完整路径</source>
        <translation>Full path</translation>
    </message>
    <message>
        <source>完整信息已复制到剪贴板</source>
        <translation>All information copied to the clipboard</translation>
    </message>
    <message>
        <source>被压缩文件不存在</source>
        <translation>The compressed file does not exist</translation>
    </message>
    <message>
        <source>打开失败：</source>
        <translation>Could not open: </translation>
    </message>
</context>
<context>
    <name>torvix::TaskTable</name>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>源大小</source>
        <translation>Source size</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>节省</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>📥  把视频拖到这里，或点击「添加文件 / 添加文件夹」
支持 mp4 / mkv / mov / avi / webm / flv / wmv / rmvb 等常见格式
列表文件支持拖拽排序、Del 删除、Ctrl+A 全选等操作</source>
        <translation>📥  Drag videos here, or click &quot;Add files / Add folder&quot;
mp4 / mkv / mov / avi / webm / flv / wmv / rmvb and other common formats
In the list: drag to reorder, Del to remove, Ctrl+A to select all</translation>
    </message>
</context>
<context>
    <name>torvix::TaskTableModel</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>torvix::TimeCodeSpin</name>
    <message>
        <source>时间码 分:秒:毫秒（例 01:30:500 = 1 分 30.5 秒），最大 </source>
        <translation>Timecode min:sec:ms (e.g. 01:30:500 = 1 min 30.5 s), at most </translation>
    </message>
    <message>
        <source>；点击输入框可放大输入，↑↓ 步进跟随光标所在字段</source>
        <translation>; click the box for a larger editor, ↑↓ step the field under the cursor</translation>
    </message>
    <message>
        <source>放大输入时间码</source>
        <translation>Larger timecode editor</translation>
    </message>
    <message>
        <source>时间码（分:秒:毫秒）</source>
        <translation>Timecode (min:sec:ms)</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>回车或点外面确认 · Esc 取消</source>
        <translation>Enter or click outside to confirm · Esc to cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>torvix::UpdateFlow</name>
    <message>
        <source>发现新版本 %1（当前 %2）</source>
        <translation>New version %1 available (this is %2)</translation>
    </message>
    <message>
        <source>安装包大小：</source>
        <translation>Package size: </translation>
    </message>
    <message>
        <source>更新内容：
</source>
        <translation>What is new:
</translation>
    </message>
    <message>
        <source>是否立即升级？</source>
        <translation>Upgrade now?</translation>
    </message>
    <message>
        <source>发现新版本</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>立即升级</source>
        <translation>Upgrade now</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>发现新版本 %1，正在后台下载升级包…</source>
        <translation>New version %1 found; downloading it in the background…</translation>
    </message>
    <message>
        <source>升级包地址缺失</source>
        <translation>The package address is missing</translation>
    </message>
    <message>
        <source>后台下载升级包失败，请稍后重试</source>
        <translation>The background download of the package failed; try again later</translation>
    </message>
    <message>
        <source>升级包校验失败，已拒绝安装</source>
        <translation>The package failed its check and was not installed</translation>
    </message>
    <message>
        <source>升级包已就绪</source>
        <translation>Update ready</translation>
    </message>
    <message>
        <source>新版本 %1 已下载完成，是否立即安装？</source>
        <translation>Version %1 has been downloaded. Install it now?</translation>
    </message>
    <message>
        <source>安装时程序会自动重启，你的设置会保留。</source>
        <translation>The program restarts during the installation; your settings are kept.</translation>
    </message>
    <message>
        <source>立即安装</source>
        <translation>Install now</translation>
    </message>
    <message>
        <source>开发模式不支持自动升级</source>
        <translation>A development run cannot upgrade itself</translation>
    </message>
    <message>
        <source>正在下载升级包… 0%</source>
        <translation>Downloading the update… 0%</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在升级</source>
        <translation>Upgrading</translation>
    </message>
    <message>
        <source>正在准备安装…</source>
        <translation>Preparing the installation…</translation>
    </message>
    <message>
        <source>正在下载升级包… %1%</source>
        <translation>Downloading the update… %1%</translation>
    </message>
    <message>
        <source>已取消升级</source>
        <translation>Upgrade cancelled</translation>
    </message>
    <message>
        <source>下载失败：</source>
        <translation>Download failed: </translation>
    </message>
    <message>
        <source>正在校验升级包…</source>
        <translation>Checking the package…</translation>
    </message>
    <message>
        <source>正在启动安装程序…</source>
        <translation>Starting the installer…</translation>
    </message>
    <message>
        <source>正在关闭并安装…</source>
        <translation>Closing and installing…</translation>
    </message>
    <message>
        <source>升级启动失败</source>
        <translation>The upgrade could not start</translation>
    </message>
    <message>
        <source>正在取消升级…</source>
        <translation>Cancelling the upgrade…</translation>
    </message>
</context>
</TS>
