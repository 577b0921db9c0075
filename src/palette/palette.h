#pragma once

// The program's colours, each written once. They are string-literal macros so that style sheets
// and colour constants stay compile-time literals: "color:" PAL_BRAND ";" is one literal.
//
// Names: PAL_BRAND is the brand's indigo; a hue with a number (PAL_SLATE_700) is that step of the
// common Tailwind scale the design was drawn with; a hue with L and a number (PAL_SLATE_L96) is a
// tint of that hue outside the scale, by its lightness in percent.

#define PAL_BRAND "#4f46e5"

#define PAL_WHITE "#ffffff"

#define PAL_SLATE_100 "#f1f5f9"
#define PAL_SLATE_200 "#e2e8f0"
#define PAL_SLATE_300 "#cbd5e1"
#define PAL_SLATE_400 "#94a3b8"
#define PAL_SLATE_500 "#64748b"
#define PAL_SLATE_600 "#475569"
#define PAL_SLATE_700 "#334155"
#define PAL_SLATE_800 "#1e293b"
#define PAL_SLATE_900 "#0f172a"
#define PAL_SLATE_L19 "#1e2a44"
#define PAL_SLATE_L35 "#4a5168"
#define PAL_SLATE_L40 "#5b6472"
#define PAL_SLATE_L54 "#7b8798"
#define PAL_SLATE_L60 "#8a93a6"
#define PAL_SLATE_L61 "#8a97ab"
#define PAL_SLATE_L66 "#9aa6b8"
#define PAL_SLATE_L70 "#a7b0c0"
#define PAL_SLATE_L76 "#a5a8e0"
#define PAL_SLATE_L76_2 "#b6bfcd"
#define PAL_SLATE_L80 "#c3cad6"
#define PAL_SLATE_L81 "#c4ccd8"
#define PAL_SLATE_L81_2 "#c3cbd9"
#define PAL_SLATE_L82 "#c8cfdb"
#define PAL_SLATE_L89 "#d9dfeb"
#define PAL_SLATE_L90 "#d9def0"
#define PAL_SLATE_L92 "#e5e9f2"
#define PAL_SLATE_L92_2 "#e3e8f0"
#define PAL_SLATE_L93 "#e6ebf3"
#define PAL_SLATE_L93_2 "#e6eaf3"
#define PAL_SLATE_L94 "#e8ecf5"
#define PAL_SLATE_L95 "#eef1f7"
#define PAL_SLATE_L95_2 "#eceff6"
#define PAL_SLATE_L96 "#f1f4fa"
#define PAL_SLATE_L96_2 "#f2f4f9"
#define PAL_SLATE_L96_3 "#f1f4f9"
#define PAL_SLATE_L96_4 "#f3f5f9"
#define PAL_SLATE_L97 "#f4f6fb"
#define PAL_SLATE_L98 "#f7f9fc"

#define PAL_GRAY_800 "#1f2937"
#define PAL_GRAY_900 "#111827"

#define PAL_GREY_L46 "#6b7480"

#define PAL_INDIGO_50 "#eef2ff"
#define PAL_INDIGO_200 "#c7d2fe"
#define PAL_INDIGO_500 "#6366f1"
#define PAL_INDIGO_700 "#4338ca"
#define PAL_INDIGO_800 "#3730a3"
#define PAL_INDIGO_950 "#1e1b4b"
#define PAL_INDIGO_L91 "#d6d9f8"
#define PAL_INDIGO_L95 "#e3e6ff"
#define PAL_INDIGO_L95_2 "#e8eafc"
#define PAL_INDIGO_L97 "#eef0ff"
#define PAL_INDIGO_L98 "#f5f7ff"
#define PAL_INDIGO_L99 "#fafbfe"
#define PAL_INDIGO_L99_2 "#f8f9ff"

#define PAL_BLUE_L98 "#f6f8fd"

#define PAL_CYAN_400 "#22d3ee"
#define PAL_CYAN_500 "#06b6d4"
#define PAL_CYAN_600 "#0891b2"

#define PAL_TEAL_600 "#0d9488"

#define PAL_EMERALD_500 "#10b981"

#define PAL_AMBER_100 "#fef3c7"
#define PAL_AMBER_200 "#fde68a"
#define PAL_AMBER_300 "#fcd34d"
#define PAL_AMBER_500 "#f59e0b"
#define PAL_AMBER_700 "#b45309"

#define PAL_ORANGE_500 "#f97316"

#define PAL_RED_50 "#fef2f2"
#define PAL_RED_100 "#fee2e2"
#define PAL_RED_200 "#fecaca"
#define PAL_RED_300 "#fca5a5"
#define PAL_RED_500 "#ef4444"
#define PAL_RED_600 "#dc2626"
#define PAL_RED_700 "#b91c1c"

#define PAL_ROSE_600 "#e11d48"

#define PAL_VIOLET_400 "#a78bfa"
#define PAL_VIOLET_500 "#8b5cf6"

#define PAL_PURPLE_500 "#a855f7"
#define PAL_PURPLE_600 "#9333ea"

// The small inline styles more than one screen uses.
//
// A note that something went wrong: dark red on a pale red card (the shape is the caller's).
#define PAL_ERROR_NOTE_QSS \
    "color:" PAL_RED_700 ";background:" PAL_RED_50 ";border:1px solid " PAL_RED_200 ";"
