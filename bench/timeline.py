#!/usr/bin/env python3
"""Draws the timeline of one queries run, the Chrome trace events that a
build with TASKS_TRACE writes where QUERIES_TRACE says, as an SVG picture:
a row a thread, a bar a step, time across.

Usage: timeline.py TRACE.json PICTURE.svg [TITLE]
"""
import html
import json
import sys

COLOURS = {
    "read numbers": "#4e79a7",
    "read patterns": "#76b7b2",
    "copy buckets": "#9c755f",
    "sort buckets": "#edc948",
    "sort numbers": "#edc948",
    "sort keys": "#f28e2b",
    "deal keys": "#f28e2b",
    "index numbers": "#edc948",
    "count nodes": "#b07aa1",
    "make nodes": "#ff9da7",
    "fill": "#59a14f",
    "evaluate": "#e15759",
    "write answers": "#bab0ac",
    "count chunk": "#59a14f",
    "count small cases": "#59a14f",
    "write chunk": "#bab0ac",
    "read input": "#1f3f66",
    "read words": "#9ecae9",
    "format answers": "#d7d2ce",
    "wait": "#ffffff",
}


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        events = json.load(f)["traceEvents"]
    title = sys.argv[3] if len(sys.argv) == 4 else "queries: where each thread works and waits"
    # From the first step on.
    first = min(e["ts"] for e in events)
    for e in events:
        e["ts"] -= first
    threads = sorted({e["tid"] for e in events})
    end = max(e["ts"] + e["dur"] for e in events)
    left, top, row, width = 110, 50, 34, 900
    scale = width / end
    names = [n for n in COLOURS if any(e["name"] == n for e in events)]
    legend_rows = (len(names) + 4) // 5
    height = top + row * len(threads) + 40 + 20 * legend_rows
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + width + 30}" height="{height}" '
        'font-family="sans-serif" font-size="12">',
        f'<rect width="100%" height="100%" fill="white"/>',
        f'<text x="{left}" y="22" font-size="14">{html.escape(title)}</text>',
    ]
    for k, tid in enumerate(threads):
        y = top + k * row
        label = "calling thread" if k == 0 else f"worker {k}"
        out.append(f'<text x="{left - 8}" y="{y + row / 2 + 4}" text-anchor="end">{label}</text>')
        out.append(f'<line x1="{left}" y1="{y + row - 4}" x2="{left + width}" y2="{y + row - 4}" stroke="#ddd"/>')
        # Longer spans first, so that a step inside another stays visible.
        for e in sorted((e for e in events if e["tid"] == tid), key=lambda e: -e["dur"]):
            x = left + e["ts"] * scale
            w = max(e["dur"] * scale, 0.5)
            colour = COLOURS.get(e["name"], "#999")
            stroke = ' stroke="#888" stroke-dasharray="2,2"' if e["name"] == "wait" else ""
            out.append(
                f'<rect x="{x:.2f}" y="{y + 4}" width="{w:.2f}" height="{row - 12}" fill="{colour}"{stroke}>'
                f'<title>{html.escape(e["name"])}: {e["dur"] / 1000:.2f} ms</title></rect>'
            )
    axis = top + row * len(threads) + 4
    out.append(f'<line x1="{left}" y1="{axis}" x2="{left + width}" y2="{axis}" stroke="black"/>')
    step = 10 ** len(str(int(end / 1000 / 5))) / 10 * 1000 if end >= 5000 else 1000
    while end / step > 12:
        step *= 2
    t = 0
    while t <= end:
        x = left + t * scale
        out.append(f'<line x1="{x:.1f}" y1="{axis}" x2="{x:.1f}" y2="{axis + 5}" stroke="black"/>')
        out.append(f'<text x="{x:.1f}" y="{axis + 18}" text-anchor="middle">{t / 1000:g} ms</text>')
        t += step
    for i, name in enumerate(names):
        x = left + (i % 5) * 180
        y = axis + 36 + (i // 5) * 20
        stroke = ' stroke="#888" stroke-dasharray="2,2"' if name == "wait" else ""
        out.append(f'<rect x="{x}" y="{y - 10}" width="14" height="12" fill="{COLOURS[name]}"{stroke}/>')
        out.append(f'<text x="{x + 20}" y="{y}">{html.escape(name)}</text>')
    out.append("</svg>")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
