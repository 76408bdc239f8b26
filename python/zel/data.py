"""The benchmark instances that come with the package (the strip-packing
set of data/nesting/ in the source tree), found wherever the package is
installed, and the record densities published for them."""
import pathlib
import re

_FOLDER = pathlib.Path(__file__).resolve().parent / "instances"


def names():
    """The instances' names, sorted (for example "jakobs1")."""
    return sorted(p.stem for p in _FOLDER.glob("*.json"))


def path(name):
    """The JSON file of the instance called name, as a pathlib.Path; ValueError
    naming the known instances for any other name."""
    if not isinstance(name, str):
        raise TypeError(f"an instance name is a str, not {type(name).__name__}")
    if name not in names():
        raise ValueError(f"no instance {name!r} comes with zel (known: {', '.join(names())})")
    return _FOLDER / f"{name}.json"


def records():
    """{name: record density as a fraction} from the instances' README: the
    best published density of each instance that has one."""
    table = {}
    readme = _FOLDER / "README.md"
    if not readme.exists():
        return table
    row = re.compile(r"^\|\s*([\w-]+)\s*\|.*\|\s*([0-9.]+)\s*%\s*\|\s*$")
    for line in readme.read_text(encoding="utf-8").splitlines():
        found = row.match(line)
        if found:
            table[found.group(1)] = round(float(found.group(2)) / 100.0, 6)
    return table
