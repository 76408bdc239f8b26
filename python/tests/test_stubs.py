"""zel.pyi names exactly what the module has, so editors show the real interface."""
import ast
import inspect
import pathlib

import zel

STUB = pathlib.Path(__file__).resolve().parents[1] / "zel.pyi"
ALIASES = {"Point2", "Area", "CellLike", "Run", "PathLike", "ShapeLike", "CellPairFunction", "CellValueFunction", "SectionResult", "TaskRunner"}


def stub_names():
    tree = ast.parse(STUB.read_text())
    top, members = set(), {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            top.add(node.name)
            names = set()
            for item in node.body:
                if isinstance(item, (ast.FunctionDef, ast.ClassDef)):
                    names.add(item.name)
                elif isinstance(item, ast.AnnAssign):
                    names.add(item.target.id)
                elif isinstance(item, ast.Assign):
                    names.update(t.id for t in item.targets)
            for base in node.bases:  # what the stub inherits, e.g. _CellMembers
                if isinstance(base, ast.Name):
                    names |= members.get(base.id, set())
            members[node.name] = names
        elif isinstance(node, ast.FunctionDef):
            top.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            top.add(node.target.id)
        elif isinstance(node, ast.Assign):
            top.update(t.id for t in node.targets)
    return top - ALIASES, members


def public(names):
    return {n for n in names if not n.startswith("_") or n == "__version__"}


# Present when the module is built with the nesting engine.
NEST = {"nest", "placed", "defaultInstance", "NestInputError", "NestProgress",
        "ShopInputError", "job_instance", "write_dxf", "write_svg"}


def test_stub_lists_every_module_name():
    top, members = stub_names()
    if not hasattr(zel, "nest"):
        top -= NEST
    # Submodules (zel.data, zel.batch once imported) are modules of their own.
    assert public(n for n in dir(zel) if not inspect.ismodule(getattr(zel, n))) == public(top)
    for name in public(top):
        obj = getattr(zel, name)
        if not inspect.isclass(obj) or name.startswith("_"):
            continue
        stubbed = set(members[name])
        for parent in obj.__mro__[1:]:
            if parent.__module__ == "zel":
                stubbed |= members.get(parent.__name__, set())
        if issubclass(obj, int):  # enums: their members
            assert public(obj.__members__) - {"None"} == public(stubbed), name
            continue
        own = {n for n in vars(obj) if not n.startswith("_")}
        assert own <= stubbed, (name, own - stubbed)


def test_docstrings_say_what_the_stub_says():
    for function in (zel.rasterisePolygon, zel.Occupancy.fitMap):
        assert function.__doc__.splitlines()[0].endswith("-> Optional[zel.Cellmap]"), function.__doc__
    assert "None for bad input" in zel.rasterisePolygon.__doc__
    for square in ("Round [X-1/2, X+1/2)", "Floor [X, X+1)", "Ceil (X-1, X]"):
        assert square in " ".join(zel.MapStrategy.__doc__.split())
