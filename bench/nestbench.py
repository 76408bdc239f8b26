"""What the engine's benchmark scripts share: the Release build of zel-nest and
the exact check, the measured commit, the record densities, one run of the
command with its peak memory, and NESTING.md's sections, each of which its own
script rewrites while the others stay as they are."""
import json
import os
import re
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "nesting")
DATA = os.path.join(ROOT, "data", "nesting")
NESTING_MD = os.path.join(ROOT, "bench", "NESTING.md")


def build():
    """Configures and builds zel-nest and zel_nest_check (Release); returns their paths."""
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DZEL_BUILD_NEST=ON",
                    "-DZEL_BUILD_TESTS=ON", "-DZEL_BUILD_EXAMPLES=OFF", "-DZEL_BUILD_BENCH=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j4", "--target", "zel-nest", "zel_nest_check"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "apps", "zel-nest"), os.path.join(BUILD, "tests", "nest", "zel_nest_check")


def commit():
    """The measured tree's commit, marked when it has changes not committed."""
    head = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
    if head.returncode != 0:
        return "unknown"
    dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True).stdout.strip()
    return head.stdout.strip() + (" with uncommitted changes" if dirty else "")


def records():
    """instance -> (pieces, record density) from the data README's table."""
    table = {}
    with open(os.path.join(DATA, "README.md")) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 6 and cells[1].isdigit():
                table[cells[0]] = (int(cells[1]), float(cells[5].rstrip(" %")) / 100.0)
    return table


PROGRESS = re.compile(r"^\s*([0-9.]+) s\s+best length\s+(\S+)\s+density\s+([0-9.]+) %")


def progress_lines(text):
    """[seconds, length, density] of each progress line zel-nest printed on stderr."""
    return [[float(m.group(1)), float(m.group(2)), float(m.group(3)) / 100.0]
            for m in map(PROGRESS.match, text.splitlines()) if m]


def nest(command, check, instance, out, args):
    """Runs zel-nest on an instance file with args, checks the solution exactly, and returns the solution
    with the wall time, the time to the first layout (from the summary), the progress lines (stderr, see
    progress_lines), the peak memory (MiB) and the check's verdict added."""
    os.makedirs(os.path.dirname(out), exist_ok=True)
    start = time.monotonic()
    with open(out + ".txt", "w") as summary, open(out + ".err", "w") as progress:
        child = subprocess.Popen([command, instance, "--out", out] + args, stdout=summary, stderr=progress)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    with open(out + ".txt") as f:
        found = re.search(r"first layout after ([0-9.]+) s", f.read())
    with open(out + ".err") as f:
        errors = f.read()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"zel-nest failed on {instance} with {args}:\n{errors}")
    with open(out) as f:
        solution = json.load(f)
    verdict = subprocess.run([check, instance, out], capture_output=True, text=True)
    solution.update(time=wall, peak_mib=usage.ru_maxrss / 1024.0, check=verdict.returncode == 0,
                    faults=verdict.stdout.strip(), first_layout=float(found.group(1)) if found else float("nan"),
                    progress=progress_lines(errors))
    return solution


def replace_section(name, text, path=NESTING_MD):
    """Puts text between the markers of section `name` in NESTING.md (appended when the file has none),
    leaving every other section as it is."""
    begin, end = f"<!-- section {name} -->", f"<!-- /section {name} -->"
    block = f"{begin}\n{text.rstrip()}\n{end}"
    old = open(path).read() if os.path.exists(path) else "# zel-nest on the strip-nesting benchmark\n"
    pattern = re.compile(re.escape(begin) + ".*?" + re.escape(end), re.S)
    new = pattern.sub(lambda _: block, old) if pattern.search(old) else old.rstrip() + "\n\n" + block + "\n"
    with open(path, "w") as f:
        f.write(new)
