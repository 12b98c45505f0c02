#!/usr/bin/env python3
"""Writes bench/REPORT.md from the JSON files of one run of every benchmark program.

usage: bench_report.py RESULTS_FOLDER OUTPUT.md
"""
import datetime
import json
import pathlib
import subprocess
import sys


def load(folder):
    runs, context = {}, None
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        data = json.loads(path.read_text())
        context = context or data.get("context", {})
        runs[path.stem] = data.get("benchmarks", [])
    return runs, context or {}


def summary(benchmarks):
    """One row per benchmark: the median of its repetitions when there are any, else its single run."""
    rows = {}
    for b in benchmarks:
        if b.get("error_occurred"):
            rows[b["run_name"]] = dict(b, skipped=b.get("error_message", "error"))
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                rows[b["run_name"]] = b
        else:
            rows.setdefault(b["run_name"], b)
    return rows


def key(run_name):
    """A benchmark's name without Google Benchmark's own suffixes (iterations:, repeats:, manual_time)."""
    own = ("iterations:", "repeats:", "min_time:", "min_warmup_time:", "threads:")
    return "/".join(p for p in run_name.split("/")
                    if not p.startswith(own) and p not in ("manual_time", "real_time", "process_time"))


def fmt(value, digits=3):
    if value is None:
        return "-"
    if abs(value) >= 100:
        return f"{value:.0f}"
    return f"{value:.{digits}g}"


def ratio(a, b):
    return None if a is None or b in (None, 0) else a / b


def time_of(row):
    return None if row is None or "skipped" in row else row["real_time"]


def comparison_section(rows, conv_rows):
    out = ["## Convolution: the same work three ways, one run", "",
           "Mono, 48 kHz, an impulse as long as the embedded room (43797 samples) or hall (166797), one call "
           "per host block, paced at 8x real time (`bench/PacedRun.h`). Cost: CPU milliseconds of the whole "
           "process (audio thread and every worker thread) per second of audio; ratios are the other "
           "implementation's cost divided by ours, so above 1 means ours does the work for less. "
           "zita-convolver runs in its synchronous mode (it waits for late partitions, as ours waits for its "
           "worker); `juce::dsp::Convolution` is zero-latency non-uniform with the head equal to the block size."]
    if conv_rows:
        out += ["", "The ConvolverBench columns come from `bench/ConvolverBench.cpp` in the same run (the same "
                "hall-length impulse and pacing; it subtracts the idle loop's CPU and runs zita-convolver in its "
                "asynchronous mode): `convolverAtHostBlock` and `zitaConvolverAtHostBlock`, paced."]
    for impulse in ("room", "hall"):
        out += ["", f"### {impulse}", "",
                "| block | Nimbravox ms/s | audio thread ms/s | zita ms/s | JUCE ms/s | zita / ours | JUCE / ours |"
                + (" ConvolverBench ours ms/s | ConvolverBench zita ms/s |" if impulse == "hall" and conv_rows else ""),
                "|---:|---:|---:|---:|---:|---:|---:|" + ("---:|---:|" if impulse == "hall" and conv_rows else "")]
        for block in (64, 256, 1024):
            get = lambda impl: rows.get(f"Convolution/{impulse}/{block}/{impl}")
            ours, zita, juce_ = get("Nimbravox"), get("Zita"), get("JuceNonUniform")
            line = (f"| {block} | {fmt(time_of(ours))} | {fmt(ours and ours.get('audioMsPerSecond'))} | "
                    f"{fmt(time_of(zita))} | {fmt(time_of(juce_))} | "
                    f"{fmt(ratio(time_of(zita), time_of(ours)))} | {fmt(ratio(time_of(juce_), time_of(ours)))} |")
            if impulse == "hall" and conv_rows:
                line += (f" {fmt(time_of(conv_rows.get(f'convolverAtHostBlock/{block}/1')))} |"
                         f" {fmt(time_of(conv_rows.get(f'zitaConvolverAtHostBlock/{block}/1')))} |")
            out.append(line)
    return out


def plugin_section(plugin, chain, comparison):
    out = ["## The plug-in's share of one core at 48 kHz", "",
           "The whole processor, stereo, default settings, steady noise in, paced at 8x real time like the "
           "convolution table (`PluginBench`): CPU of the process (audio thread plus the four convolver "
           "workers) per second of audio, as a percentage of one core. HQ on runs both impulses and the "
           "pitch drift; off, only the selected (hall) impulse. `ChainBench` (every stage "
           "at work, 60 s of noise flat out, caches warm) is given beside it.", "",
           "| block | HQ on: core % | HQ on: audio thread % | HQ off: core % | HQ off: audio thread % | "
           "ChainBench HQ on % | ChainBench HQ off % | HQ off vs. zita, two hall channels | "
           "HQ off vs. JUCE, two hall channels |",
           "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for block in (64, 256, 1024):
        hq, plain = plugin.get(f"PluginCpu/{block}/hq"), plugin.get(f"PluginCpu/{block}/plain")
        flat = lambda on: (chain.get(f"runChain/rate:48000/block:{block}/hq:{on}/paced:0") or {}).get("cpu_ms_per_s")
        zita = time_of(comparison.get(f"Convolution/hall/{block}/Zita"))
        juce_ = time_of(comparison.get(f"Convolution/hall/{block}/JuceNonUniform"))
        pct = lambda r, k: fmt(r and r.get(k))
        share = lambda ms: None if ms is None else ms / 10.0
        out.append(f"| {block} | {pct(hq, 'coreSharePercent')} | {pct(hq, 'audioThreadPercent')} | "
                   f"{pct(plain, 'coreSharePercent')} | {pct(plain, 'audioThreadPercent')} | "
                   f"{fmt(share(flat(1)))} | {fmt(share(flat(0)))} | "
                   f"{fmt(ratio(2 * zita if zita else None, time_of(plain)))} | "
                   f"{fmt(ratio(2 * juce_ if juce_ else None, time_of(plain)))} |")
    paced = [chain.get(f"runChain/rate:48000/block:256/hq:{on}/paced:1") for on in (1, 0)]
    if all(paced):
        out += ["", f"`ChainBench` paced at real time, block 256: HQ on {fmt(paced[0]['cpu_ms_per_s'] / 10)} %, "
                f"HQ off {fmt(paced[1]['cpu_ms_per_s'] / 10)} % (the caches go cold between blocks, as in a host)."]
    out += ["", "The last two columns divide the cost of the bare convolution of two channels with the hall by "
            "zita-convolver or JUCE (from the table above) by the cost of our whole chain with HQ off, which "
            "convolves the same two channels and adds the filters, the mix, the noise bed and the limiter: "
            "above 1, our whole chain costs less than their convolution alone."]
    return out


def peer_section(rows):
    out = ["## Beside LSP Impulse Reverb, one run", "",
           "The built `Nimbravox.so` and Debian's LSP Impulse Reverb (`lsp-plugins-vst`), both loaded through "
           "the raw VST2 ABI (`PeerPluginBench`): stereo, 48 kHz, flat out, the embedded hall (166797 samples "
           "at 44.1 kHz) in both, the peer's convolvers set to left-to-left and right-to-right as ours "
           "convolve. Cost: CPU ms of the whole process per second of audio, less the loaded plug-in's idle "
           "cost over the same time; ratios are ours divided by the peer's (below 1: ours costs less).", "",
           "| block | HQ on ms/s | HQ off ms/s | LSP ms/s | HQ on / LSP | HQ off / LSP | "
           "audio thread: HQ on | HQ off | LSP |",
           "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    any_row = False
    for block in (64, 256, 1024):
        get = lambda name: rows.get(f"PeerPlugin/{block}/{name}")
        on, off, lsp = get("Nimbravox"), get("NimbravoxHqOff"), get("Lsp")
        any_row = any_row or any(r is not None for r in (on, off, lsp))
        thread = lambda r: fmt(r and "skipped" not in r and r.get("audioThreadMsPerSecond") or None)
        out.append(f"| {block} | {fmt(time_of(on))} | {fmt(time_of(off))} | {fmt(time_of(lsp))} | "
                   f"{fmt(ratio(time_of(on), time_of(lsp)))} | {fmt(ratio(time_of(off), time_of(lsp)))} | "
                   f"{thread(on)} | {thread(off)} | {thread(lsp)} |")
    return out if any_row else out[:1] + ["", "(not measured in this run)"]


def block_pattern_section(rows):
    out = ["## Block patterns: what hosts send against what they announced", "",
           "The whole processor, HQ on, paced at 8x real time (`BlockPatternBench`), fed call lengths other than "
           "the announced one. Cost: CPU ms of the process per second of audio; the ratio divides it by the "
           "cost of the same audio in blocks of the announced size; call p99.9 / max: one call's wall time as "
           "a fraction of its audio's duration.", "",
           "| announced / sent | ms/s | x real time | vs. announced blocks | call p99.9 | call max |",
           "|---|---:|---:|---:|---:|---:|"]
    patterns = [key(n)[len("BlockPattern/"):] for n in rows if n.startswith("BlockPattern/")]
    for pattern in patterns:
        row = rows.get("BlockPattern/" + pattern)
        announced = pattern.split("/")[0]
        base = rows.get(f"BlockPattern/{announced}/Sent{announced[len('Announced'):]}")
        out.append(f"| {pattern} | {fmt(time_of(row))} | {fmt(row and row.get('realTimeFactor'))} | "
                   f"{fmt(ratio(time_of(row), time_of(base)))} | {fmt(row and row.get('callP999'))} | "
                   f"{fmt(row and row.get('callMax'))} |")
    return out if patterns else out[:1] + ["", "(not measured in this run)"]


def denormal_section(rows):
    row = rows.get("Denormals/AfterLoudInput")
    out = ["## Denormals: the cost of a dying tail", ""]
    if row is None or "skipped" in row:
        return out + ["(not measured in this run)"]
    windows = [("0 to 4 s", "tail0to4s"), ("4 to 8 s", "tail4to8s"), ("8 to 20 s", "tail8to20s"),
               ("20 to 40 s", "tail20to40s")]
    worst = row.get("worstTailRatio")
    out += ["Block 256, HQ on, noise bed off (so that nothing keeps the states away from denormal numbers): "
            f"4 s of loud noise ({fmt(row.get('loudCorePercent'))} % of a core), then silence. "
            "Cost of each window of silence as a multiple of the loud blocks' cost (whole process):", "",
            "| after the input stopped | cost / loud cost |", "|---|---:|"]
    out += [f"| {label} | {fmt(row.get(k))} |" for label, k in windows]
    out += ["", f"Worst: {fmt(worst)} (whole process), {fmt(row.get('worstTailRatioAudioThread'))} (audio thread "
            f"alone); the limit is 1.5: {'met' if worst is not None and worst <= 1.5 else 'NOT met'}. "
            "The audio thread runs the chain with denormals flushed to zero (`FlushDenormalsScope` in "
            "`processBlock`, which gives the host its own register back), and the convolvers' workers set the same flags for themselves (`dsp/Convolver.cpp`)."]
    return out


def raw_section(runs):
    out = ["## Every benchmark of this run", "",
           "Medians where a benchmark repeats. Time is per iteration (for the paced ones: CPU ms per second of "
           "audio); counters as each program defines them (see the comment at the top of its source)."]
    for program, benchmarks in runs.items():
        rows = summary(benchmarks)
        out += ["", f"### {program}", "", "| benchmark | time | unit | items/s | counters |", "|---|---:|---|---:|---|"]
        for name, row in rows.items():
            if "skipped" in row:
                out.append(f"| {key(name)} | - | - | - | skipped: {row['skipped']} |")
                continue
            skip = {"name", "run_name", "run_type", "aggregate_name", "aggregate_unit", "family_index",
                    "per_family_instance_index", "repetitions", "repetition_index", "threads", "iterations",
                    "real_time", "cpu_time", "time_unit", "items_per_second", "bytes_per_second", "label"}
            counters = ", ".join(f"{k}={fmt(v)}" for k, v in row.items() if k not in skip and isinstance(v, (int, float)))
            out.append(f"| {key(name)} | {fmt(row['real_time'])} | {row['time_unit']} | "
                       f"{fmt(row.get('items_per_second'))} | {counters} |")
    return out


def main():
    folder, output = sys.argv[1], sys.argv[2]
    runs, context = load(folder)
    named = {program: {key(n): r for n, r in summary(b).items()} for program, b in runs.items()}
    comparison = named.get("nimbravox_bench_ConvolutionComparisonBench", {})
    chain = named.get("nimbravox_bench_ChainBench", {})
    plugin = named.get("nimbravox_bench_PluginBench", {})
    conv = named.get("nimbravox_bench_ConvolverBench", {})
    peer = named.get("nimbravox_bench_PeerPluginBench", {})
    patterns = named.get("nimbravox_bench_BlockPatternBench", {})

    try:
        commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    except OSError:
        commit = "?"
    caches = ", ".join(f"L{c['level']} {c['size'] // 1024} KiB" for c in context.get("caches", []) if c.get("type") != "Instruction")
    lines = ["# Nimbravox performance report", "",
             "Generated by `make bench-report` (Release build, every program in `bench/` run once, one after "
             "the other); do not edit by hand.", "",
             f"- Date: {context.get('date', datetime.datetime.now().isoformat())}, commit {commit}",
             f"- Machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz ({caches}); "
             f"load average at the start {', '.join(fmt(x, 2) for x in context.get('load_avg', []))}",
             "- Shared machines make the figures vary by some 10 %; the ratios within one table come from "
             "the same run and move together.", ""]
    lines += comparison_section(comparison, conv) + [""]
    lines += plugin_section(plugin, chain, comparison) + [""]
    lines += peer_section(peer) + [""]
    lines += block_pattern_section(patterns) + [""]
    lines += denormal_section(plugin) + [""]
    profile = pathlib.Path(__file__).resolve().parent.parent / "bench" / "PROFILE.md"
    if profile.exists():
        lines += profile.read_text().rstrip("\n").split("\n") + [""]
    lines += raw_section(runs) + [""]
    pathlib.Path(output).write_text("\n".join(lines))


if __name__ == "__main__":
    main()
