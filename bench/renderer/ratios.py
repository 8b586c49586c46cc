#!/usr/bin/env python3
"""Runs bench_renderer with interleaved repetitions and prints the blits'
medians side by side with their ratios to SDL2 and to the memcpy ceiling.

    bench/renderer/ratios.py build/bench/bench_renderer [repetitions]
"""
import collections
import json
import math
import statistics
import subprocess
import sys

binary = sys.argv[1]
reps = sys.argv[2] if len(sys.argv) > 2 else "15"
out = subprocess.run(
    [binary, "--benchmark_filter=BlitRle", "--benchmark_repetitions=" + reps,
     "--benchmark_enable_random_interleaving=true", "--benchmark_format=json",
     "--benchmark_min_time=0.05"],
    capture_output=True, text=True, check=True).stdout
times = collections.defaultdict(list)
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") == "iteration":
        times[b["run_name"]].append(b["real_time"])
med = {k: statistics.median(v) for k, v in times.items()}
spread = {k: (max(v) - min(v)) / statistics.median(v) for k, v in times.items()}

scenes = {0: "characters", 1: "full screen"}
edges = {0: "whole", 1: "left", 2: "right", 3: "top", 4: "bottom"}


def t(name, scene, edge):
    return med.get(f"{name}/scene:{scene}/edge:{edge}")


rows = []
print(f"{'case':24s} {'ours':>8s} {'sse2':>8s} {'sdl':>8s} {'memcpy/run':>10s} "
      f"{'ours/sdl':>8s} {'sse2/sdl':>8s} {'ours/mc':>8s} "
      f"{'half':>8s} {'tint':>8s} {'sdl a128':>8s} {'sdl/half':>8s} {'sdl/tint':>8s}")
for s in scenes:
    for e in edges:
        ours, sse2, sdl = t("BlitRle/ours", s, e), t("BlitRle/ours_sse2", s, e), t("BlitRle/sdl", s, e)
        mc = t("BlitRle/memcpy_per_run", s, e)
        half, tint = t("BlitRleHalf/ours", s, e), t("BlitRleTint/ours", s, e)
        alpha = t("BlitRleHalf/sdl_alpha128", s, e)
        rows.append((ours, sse2, sdl, half, tint, alpha))
        print(f"{scenes[s] + ', ' + edges[e]:24s} {ours/1e3:8.2f} {sse2/1e3:8.2f} {sdl/1e3:8.2f} "
              f"{mc/1e3:10.2f} {ours/sdl:8.2f} {sse2/sdl:8.2f} {ours/mc:8.2f} "
              f"{half/1e3:8.2f} {tint/1e3:8.2f} {alpha/1e3:8.2f} {alpha/half:8.1f} {alpha/tint:8.1f}")


def geo(xs):
    return math.exp(sum(math.log(x) for x in xs) / len(xs))


print(f"all cases: ours/sdl sum {sum(r[0] for r in rows) / sum(r[2] for r in rows):.3f}, "
      f"geometric mean {geo([r[0] / r[2] for r in rows]):.3f}, worst "
      f"{max(r[0] / r[2] for r in rows):.3f}; sse2/sdl sum "
      f"{sum(r[1] for r in rows) / sum(r[2] for r in rows):.3f}, worst "
      f"{max(r[1] / r[2] for r in rows):.3f}")
print(f"times in us; medians of {reps} interleaved repetitions; widest spread "
      f"(max - min) / median {max(spread.values()):.2f}")
