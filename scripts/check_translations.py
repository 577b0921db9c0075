#!/usr/bin/env python3
"""Fails when a text of the sources has no finished English translation.

lupdate reads the sources into a copy of the committed catalogue (the committed file is left as it
is), then every text still used is checked: a translation is there and finished, every plural form
is filled, the placeholders (%1 ... %9, %n) are the source's, and no Chinese is left in it. The
texts at fault are named with their context. `cmake --build <dir> --target update_translations`
adds new texts to translations/torvix_en.ts for a translator to fill in.

    check_translations.py --lupdate LUPDATE --ts TS --include DIR SOURCE...
    check_translations.py --lupdate LUPDATE --self-test
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(?:[1-9]|n)")
CHINESE = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")


def faults_in(ts_path):
    """(context, source, why) for every text that is not ready for an English user."""
    faults = []
    root = ET.parse(ts_path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else None
            if kind in ("obsolete", "vanished"):
                continue
            if translation is None or kind == "unfinished":
                faults.append((name, source, "no finished English"))
                continue
            if message.get("numerus") == "yes":
                forms = [f.text or "" for f in translation.iter("numerusform")]
            else:
                forms = [translation.text or ""]
            if not forms or any(not f.strip() for f in forms):
                faults.append((name, source, "an empty translation"))
                continue
            wanted = set(PLACEHOLDER.findall(source))
            for form in forms:
                got = set(PLACEHOLDER.findall(form))
                # A singular may spell the one out instead of writing %n.
                if got != wanted and not (got | {"%n"} == wanted and len(forms) > 1 and form is forms[0]):
                    faults.append((name, source, "placeholders %s, not %s: %r" %
                                   (sorted(got), sorted(wanted), form)))
                    break
                if CHINESE.search(form):
                    faults.append((name, source, "Chinese left in %r" % form))
                    break
    return faults


def read_sources(lupdate, ts, include, sources):
    """The committed catalogue brought up to date with the sources, in a temporary copy."""
    work = tempfile.mkdtemp(prefix="torvix_ts_")
    copy = os.path.join(work, os.path.basename(ts))
    if os.path.exists(ts):
        shutil.copyfile(ts, copy)
    cmd = [lupdate, "-silent", "-locations", "none", "-no-obsolete", "-source-language", "zh_CN",
           "-target-language", "en"]
    for d in include:
        cmd += ["-I", d]
    cmd += list(sources) + ["-ts", copy]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return work, copy


def check(lupdate, ts, include, sources):
    work, copy = read_sources(lupdate, ts, include, sources)
    try:
        faults = faults_in(copy)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for context, source, why in faults:
        print("%s: %r: %s" % (context, source, why))
    if faults:
        print("%d text(s) without English; run the update_translations target and translate them "
              "in %s" % (len(faults), ts))
    return faults


def self_test(lupdate):
    """The check on a source of its own: a translated text passes, the faults are named."""
    work = tempfile.mkdtemp(prefix="torvix_ts_self_")
    try:
        src = os.path.join(work, "panel.cpp")
        with open(src, "w", encoding="utf-8") as f:
            f.write('#include <QObject>\nclass Panel : public QObject {\n    Q_OBJECT\n'
                    '    void f() {\n        tr("已翻译");\n        tr("未翻译");\n'
                    '        tr("共 %n 个", nullptr, 2);\n        tr("完成：%1");\n'
                    '        tr("留有中文");\n    }\n};\n')
        ts = os.path.join(work, "en.ts")
        with open(ts, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n'
                    '<TS version="2.1" language="en" sourcelanguage="zh_CN">\n<context>\n'
                    '<name>Panel</name>\n'
                    '<message><source>已翻译</source><translation>translated</translation></message>\n'
                    '<message numerus="yes"><source>共 %n 个</source><translation>'
                    '<numerusform>one file</numerusform><numerusform></numerusform>'
                    '</translation></message>\n'
                    '<message><source>完成：%1</source><translation>Done</translation></message>\n'
                    '<message><source>留有中文</source><translation>Left 中文</translation></message>\n'
                    '</context>\n</TS>\n')
        got = {(s, why.split(" ")[0]) for _, s, why in check(lupdate, ts, [], [src])}
        want = {("未翻译", "no"), ("共 %n 个", "an"), ("完成：%1", "placeholders"),
                ("留有中文", "Chinese")}
        if got != want:
            print("self-test: the check named %s, expected %s" % (sorted(got), sorted(want)))
            return 1
        print("self-test: the check names exactly the untranslated, empty, misplaced and "
              "Chinese texts")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--lupdate", required=True)
    p.add_argument("--ts")
    p.add_argument("--include", action="append", default=[])
    p.add_argument("--self-test", action="store_true")
    p.add_argument("sources", nargs="*")
    a = p.parse_args()
    if a.self_test:
        return self_test(a.lupdate)
    return 1 if check(a.lupdate, a.ts, a.include, a.sources) else 0


if __name__ == "__main__":
    sys.exit(main())
